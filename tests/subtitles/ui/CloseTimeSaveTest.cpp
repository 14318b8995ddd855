#include "WindowTestSupport.h"
#include "drafts/Backup.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/ReadController.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/Gbk.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

struct CloseCase {
    const char* name;
    const char* mode;   // 自保
    const char* remind; // 提醒
    int answer;         // -1: no question may come; else asked once, answered 1 Yes / 0 No
    bool saved;
};

// Closing after a draft was read: the window saves, asks or neither, by the mode.
TEST(CloseTimeSave, EachModeSavesAsksOrDoesNothing) {
    const CloseCase cases[] = {
        {"save on close, without asking", "4", "真", -1, true},
        {"no auto-save, reminder: Yes saves", "0", "真", 1, true},
        {"no auto-save, reminder: No saves nothing", "0", "真", 0, false},
        {"timed save, reminder: asks once", "2", "真", 1, true},
        {"no auto-save, no reminder", "0", "假", -1, false},
        {"save after read, no reminder", "1", "假", -1, false},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowFixture fixture;
        const std::string root = fixture.MakeDraftRoot(1, 1, 3);
        const std::string out = fixture / "out/";
        CreateFolderPath(out);
        const std::string config =
            "[读取]\r\n锁定=假\r\n路径=" + root + "\r\n读取时隔=0.05\r\n[保存]\r\n路径=" + out +
            "\r\n自保时隔=1000\r\n自保=" + c.mode + "\r\n提醒=" + c.remind + "\r\n";
        test::WriteAll(fixture / "config", TextToGbk(config));
        MainWindow& window = fixture.Start();
        ASSERT_TRUE(test::WaitFor(
            [&] { return window.session().source.currentTrack == 1 && !window.reads().Busy(); }));
        const std::string name = window.session().source.currentDraftName;
        // Mode 1 saved after the read; only the close counts here.
        DeleteFileAt(out + name + ".srt");
        if (c.answer >= 0) {
            fixture.prompter().QueueYesNo(c.answer == 1);
        }
        window.close();
        EXPECT_EQ(IsFile(out + name + ".srt"), c.saved);
        if (c.answer >= 0) {
            EXPECT_EQ(fixture.prompter().questions(),
                      QStringList{QStringLiteral("是否保存") + QString::fromStdString(name)});
        } else {
            EXPECT_TRUE(fixture.prompter().questions().isEmpty());
        }
        EXPECT_TRUE(fixture.prompter().unexpected().isEmpty());
    }
}

TEST(CloseTimeSave, ModeFiveOverwritesTheDraftBeforeTheWindowIsGone) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(1, 1, 3);
    fixture.ConfigureRoot(root, {"[保存]", "自保=5", "提醒=真"});
    MainWindow& window = fixture.Start();
    ASSERT_TRUE(test::WaitFor(
        [&] { return window.session().source.currentTrack == 1 && !window.reads().Busy(); }));
    const std::string document = ReadCatalog(root).front().document;
    window.session().list.SetText(1, "关闭时写入");
    window.close();
    // The window stays until the overwrite it started is done, and only then goes.
    ASSERT_TRUE(test::WaitFor([&] { return window.ShutDownDone(); }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(test::ReadAll(document).find("关闭时写入"), std::string::npos);
    EXPECT_TRUE(fixture.prompter().questions().isEmpty());
    // The close keeps the draft's state before that overwrite in its backup history.
    EXPECT_EQ(ListBackups(window.session().programFolder(), document).size(), 1u);
}

TEST(CloseTimeSave, NothingReadNothingAskedOrSaved) {
    for (const char* mode : {"0", "4", "5"}) {
        SCOPED_TRACE(mode);
        test::WindowFixture fixture;
        const std::string modeLine = std::string("自保=") + mode;
        test::WriteConfig(fixture.programFolder(),
                          {"[读取]", "模式=1", "[保存]", modeLine, "提醒=真"});
        MainWindow& window = fixture.Start();
        // A dropped file fills the list but is no draft read.
        const std::string srt = fixture / "clip.srt";
        test::WriteAll(srt, "1\r\n00:00:01,000 --> 00:00:02,000\r\n甲\r\n");
        fixture.prompter().QueueYesNo(false);
        window.ImportDroppedFile(QString::fromStdString(srt));
        window.close();
        EXPECT_EQ(fixture.prompter().questions().size(), 1); // the drop's own question only
        EXPECT_TRUE(ListFiles(fixture / "字幕保存", "*").empty());
    }
}

} // namespace
} // namespace vorlane
