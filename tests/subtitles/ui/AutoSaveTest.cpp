/*
 * Runs the automatic saving inside a real main window and watches its results from outside: the
 * files in the output folder, the status text and the run log. Mode 1 saves when a read has
 * finished, mode 2 saves on a timer, and mode 3 writes the rows back into the draft's own document
 * on a timer. StartAndRead writes the config, starts the window and returns once the first draft
 * is loaded. Timer results are awaited with WaitFor, while tests that need an exact moment call
 * Tick themselves.
 */
#include <QRegularExpression>

#include "WindowTestSupport.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/ReadController.h"
#include "subtitles/ui/SavePage.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/Gbk.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

// A window on a generated root of two drafts whose newest draft has been read, saving into
// `out/`, with the given lines of section "保存".
class AutoSave : public ::testing::Test {
protected:
    // The order is fixed: drafts and config must be on disk and the output folder must exist
    // before the window starts, because the first read, and in mode 1 the first save, follow from
    // Start without further action.
    MainWindow& StartAndRead(std::initializer_list<std::string_view> saveLines) {
        root_ = fixture_.MakeDraftRoot(2, 1, 5);
        const std::string folderLine = "路径=" + out_;
        std::vector<std::string> lines{"[保存]", folderLine};
        lines.insert(lines.end(), saveLines.begin(), saveLines.end());
        std::string config = "[读取]\r\n锁定=假\r\n路径=" + root_ + "\r\n读取时隔=0.05\r\n";
        for (const auto& line : lines) {
            config.append(line).append("\r\n");
        }
        // The config is stored in GBK, so its Chinese section names and keys are converted before
        // writing.
        test::WriteAll(fixture_ / "config", TextToGbk(config));
        CreateFolderPath(out_);
        MainWindow& window = fixture_.Start();
        // Waits for both a shown track and an idle reader, since either alone can hold while the
        // window is still busy. It is an EXPECT because ASSERT does not compile in a function that
        // returns a value.
        EXPECT_TRUE(test::WaitFor(
            [&] { return window.session().source.currentTrack == 1 && !window.reads().Busy(); }));
        // The newest draft comes first in the catalog, which is the one the window has read.
        draft_ = ReadCatalog(root_).front();
        return window;
    }

    test::WindowFixture fixture_;
    // Built from fixture_, so it must stay declared after it.
    std::string out_ = fixture_ / "out/";
    std::string root_;
    DraftEntry draft_;
};

TEST_F(AutoSave, ModeOneSavesAfterEveryRead) {
    MainWindow& window = StartAndRead({"自保=1", "样式=4"});
    const std::string file = out_ + draft_.name + ".txt";
    // No waiting is needed: by the time the reader is idle, the save of mode 1 has been done.
    ASSERT_TRUE(IsFile(file));
    EXPECT_FALSE(test::ReadAll(file).empty());
    const std::string report = "草稿：" + draft_.name + ".txt  首次保存成功！";
    EXPECT_TRUE(
        test::WaitFor([&] { return test::StatusText(window).toStdString() == " " + report; }));
    EXPECT_NE(test::RunLogText(window).find(report), std::string::npos);

    // A read that shows no track saves nothing.
    DeleteFileAt(file);
    const std::string empty = fixture_ / "空.json";
    test::WriteAll(empty, R"({"tracks":[],"materials":{"texts":[]}})");
    window.ImportDroppedFile(QString::fromStdString(empty));
    ASSERT_TRUE(test::WaitFor([&] { return !window.reads().Busy(); }));
    EXPECT_FALSE(IsFile(out_ + "空.txt"));
}

TEST_F(AutoSave, ModeTwoSavesOnTheTimerWithTheDateTime) {
    MainWindow& window = StartAndRead({"自保=2", "自保时隔=0.05"});
    const std::string file = out_ + draft_.name + ".srt";
    ASSERT_TRUE(test::WaitFor([&] { return IsFile(file); }));
    // The clock is real, so the test matches a pattern; month to second may have one digit, as
    // they are not padded. The draft name is escaped so that its characters are not read as
    // pattern signs.
    const QRegularExpression report(
        QStringLiteral(
            "^ 草稿：%1\\.srt定时保存成功！\\d{4}年\\d{1,2}月\\d{1,2}日\\d{1,2}时\\d{1,2}分"
            "\\d{1,2}秒$")
            .arg(QRegularExpression::escape(QString::fromStdString(draft_.name))));
    EXPECT_TRUE(test::WaitFor([&] { return report.match(test::StatusText(window)).hasMatch(); }))
        << test::StatusText(window).toStdString();
}

TEST_F(AutoSave, ModeThreeOverwritesTheDraftLastReadOnTheTimer) {
    MainWindow& window = StartAndRead({"自保=3", "自覆时隔=0.05"});
    // Changes the row in memory only. The new text can reach the document in no other way than
    // through the timed overwrite.
    window.session().list.SetText(0, "定时覆写的字");
    ASSERT_TRUE(test::WaitFor(
        [&] { return test::ReadAll(draft_.document).find("定时覆写的字") != std::string::npos; }));
    EXPECT_TRUE(test::WaitFor(
        [&] { return test::StatusText(window).endsWith(QStringLiteral("  覆写成功(仅写入)！")); }));
    EXPECT_TRUE(ListFiles(out_, "*").empty()); // an overwrite, not a save
}

TEST_F(AutoSave, TheTimerWaitsForARunningReadAndLeavesAnOpenEditAlone) {
    // The interval is long enough that the timer stays out of the way, and each tick below is made
    // by hand.
    MainWindow& window = StartAndRead({"自保=2", "自保时隔=1000"});
    SavePage& page = *window.savePage();
    const std::string file = out_ + draft_.name + ".srt";

    // While a read runs the name may already be the next draft's and the rows the last one's.
    window.reads().StartRead(SourceKind::Draft, draft_.document, draft_.name);
    // Called straight after StartRead, while the reader is still busy, so this tick has to be
    // skipped.
    page.Tick();
    EXPECT_FALSE(IsFile(file));
    ASSERT_TRUE(test::WaitFor([&] { return !window.reads().Busy(); }));

    // The tick saves the rows as they stand and leaves an open edit open.
    int commits = 0;
    window.SetCommitOpenEdit([&] { ++commits; });
    page.Tick();
    // The file is there as soon as Tick returns. The zero count below shows that the rows were
    // saved without first closing an edit.
    EXPECT_TRUE(IsFile(file));
    EXPECT_EQ(commits, 0);
    window.SetCommitOpenEdit({}); // the close commits the open edit; `commits` is gone by then
}

// A timed save needs a draft that has been read. Rows from a dropped file are not enough, even
// with the mode, the interval and the folder all set.
TEST(AutoSaveWithoutDraft, TheTimerDoesNothingAfterOnlyADroppedFile) {
    test::WindowFixture fixture;
    const std::string out = fixture / "out/";
    const std::string folderLine = "路径=" + out;
    test::WriteConfig(fixture.programFolder(),
                      {"[读取]", "模式=1", "[保存]", folderLine, "自保=2", "自保时隔=0.05"});
    CreateFolderPath(out);
    MainWindow& window = fixture.Start();
    const std::string srt = fixture / "clip.srt";
    test::WriteAll(srt, "1\r\n00:00:01,000 --> 00:00:02,000\r\n甲\r\n");
    // Queued before the import, so a yes/no question that comes up during it is answered with No.
    fixture.prompter().QueueYesNo(false);
    window.ImportDroppedFile(QString::fromStdString(srt));
    // The row did arrive, so an empty list cannot be the reason why nothing is saved.
    ASSERT_EQ(window.session().list.RowCount(), 1);
    // The condition never holds, so this just keeps the event loop running for 300 ms and gives
    // the timer its chance to fire.
    test::WaitFor([] { return false; }, 300); // several periods of the timer
    // One more tick by hand, so the result does not depend on whether the timer fired in time.
    window.savePage()->Tick();
    EXPECT_TRUE(ListFiles(out, "*").empty());
}

} // namespace
} // namespace vorlane
