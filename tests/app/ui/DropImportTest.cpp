/*
 * Feeds subtitle files to the main window through ImportDroppedFile and checks the rows, the
 * source and the status bar. The first test keeps one window for all its formats and encodings, so
 * each import must replace the one before. The second loads a good file and shows that refused
 * files leave it in place. Rows are compared right after the call, while the report is waited for,
 * and answers to the prompter are queued before the drop that needs them.
 */
#include <QLabel>
#include <QStatusBar>

#include "WindowTestSupport.h"
#include "app/ui/MainWindow.h"
#include "core/SubtitleList.h"
#include "support/Gbk.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

std::string Utf16Le(std::u16string_view text) {
    // Begins with the byte order mark, then writes each unit low byte first: 甲, U+7532, becomes 32
    // 75.
    std::string out = "\xFF\xFE";
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

QString StatusText(MainWindow& window) {
    // Reads the first label found in the status bar; front() needs at least one to be there.
    return window.statusBar()->findChildren<QLabel*>().front()->text();
}

// Subtitle files of other tools and encodings dropped on the list, each replacing the tracks:
// every cue arrives with the right characters, and the report names the encoding.
TEST(MainWindowDrop, SubtitleFilesOfEveryKindAndEncodingImport) {
    test::WindowFixture fixture;
    struct Case {
        const char* file;
        std::string bytes;
        std::string rows; // the list's snapshot after the drop
        const char* report;
    };
    // The rows show what the import drops or rewrites. In the SRT a dot before the milliseconds
    // becomes a comma and the X1 and X2 marks go. In the ASS the {\b1} tag and the Comment line
    // go, and \N becomes （hh）. An LRC line has no end of its own, so 一 ends at the next stamp, 2.5
    // seconds, and the empty stamp at 4 seconds only ends 二.
    const Case cases[] = {
        {"gbk.srt",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + TextToGbk("你好，世界") + "\r\n\r\n" +
             "2\r\n00:00:03.000 --> 00:00:04.000 X1:0 X2:0\r\n" + TextToGbk("第二句") + "\r\n",
         "00:00:01,000||00:00:02,000||你好，世界\r\n00:00:03,000||00:00:04,000||第二句",
         "文件：gbk  解析成功！(GBK)"},
        {"notepad.vtt",
         Utf16Le(u"WEBVTT\r\n\r\n00:01.000 --> 00:02.000 line:0\r\n<v 甲>说话</v>\r\n"),
         "00:00:01,000||00:00:02,000||说话", "文件：notepad  解析成功！(UTF-16LE)"},
        {"styled.ass",
         "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\b1}上\\N下\n"
         "Comment: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,注释\n",
         "00:00:01,000||00:00:02,000||上（hh）下", "文件：styled  解析成功！"},
        {"song.lrc", "[00:01.00]一\n[00:02.50]二\n[00:04.00]\n",
         "00:00:01,000||00:00:02,500||一\r\n00:00:02,500||00:00:04,000||二",
         "文件：song  解析成功！"},
    };
    MainWindow& window = fixture.Start();
    for (const auto& c : cases) {
        const std::string path = fixture / c.file;
        test::WriteAll(path, c.bytes);
        // One "no" for the question each file brings; the rows below show that it leads to
        // replacing, as no earlier cue is left.
        fixture.prompter().QueueYesNo(false);
        window.ImportDroppedFile(QString::fromStdString(path));
        EXPECT_EQ(window.session().list.RenderSnapshot(), c.rows) << c.file;
        EXPECT_EQ(window.session().source.sourcePrefix, "文件：") << c.file;
        EXPECT_TRUE(test::WaitFor([&] {
            return StatusText(window).contains(QString::fromUtf8(c.report));
        })) << c.file
            << ": " << StatusText(window).toStdString();
    }
    EXPECT_TRUE(fixture.prompter().unexpected().isEmpty());
}

// A file that gives no rows is refused before the question: the list and the source stay.
TEST(MainWindowDrop, AFileThatGivesNoRowsChangesNothing) {
    test::WindowFixture fixture;
    const std::string good = fixture / "good.srt";
    test::WriteAll(good, "1\n00:00:01,000 --> 00:00:02,000\nkept\n");
    MainWindow& window = fixture.Start();
    fixture.prompter().QueueYesNo(false);
    window.ImportDroppedFile(QString::fromStdString(good));
    // The later checks compare against this one row, so the test stops here if it is not in.
    ASSERT_EQ(window.session().list.RowCount(), 1);

    struct Case {
        const char* file;
        std::string bytes;
        const char* report;
    };
    // The byte FF is valid in neither UTF-8 nor GBK, so the first file fails at its encoding. The
    // second can be read as text but holds no time stamps.
    const Case cases[] = {
        {"junk.srt", "1\n00:00:01,000 --> 00:00:02,000\n\xFF\x81\n",
         "文件：junk  无法识别文件的文字编码，未导入！"},
        {"words.lrc", "no stamps here\n", "文件：words  未找到字幕，未导入！"},
    };
    for (const auto& c : cases) {
        test::WriteAll(fixture / c.file, c.bytes);
        // No answer is queued for these files, so a question here would show up among the
        // prompter's unexpected ones at the end.
        window.ImportDroppedFile(QString::fromStdString(fixture / c.file));
        EXPECT_TRUE(test::WaitFor([&] {
            return StatusText(window).contains(QString::fromUtf8(c.report));
        })) << c.file
            << ": " << StatusText(window).toStdString();
        EXPECT_EQ(window.session().list.RenderSnapshot(), "00:00:01,000||00:00:02,000||kept");
        EXPECT_EQ(window.session().source.currentDraftName, "good");
    }
    // This file was not written, so the failure comes from reading and has its own report.
    window.ImportDroppedFile(QString::fromStdString(fixture / "missing.ass"));
    EXPECT_TRUE(test::WaitFor([&] {
        return StatusText(window).contains(QStringLiteral("文件：missing  读取失败(文件不存在)！"));
    }));
    EXPECT_EQ(fixture.prompter().questions().size(), 1); // only the good file's
    EXPECT_TRUE(fixture.prompter().unexpected().isEmpty());
}

} // namespace
} // namespace vorlane
