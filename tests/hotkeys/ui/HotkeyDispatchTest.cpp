/*
 * Runs the real main window with a fake hotkey platform and checks the whole way from a key press
 * to its visible effect. The fixture installs a maker for the fake before the window starts, and
 * the window then registers its keys from the config file. Presses come from a separate thread and
 * are only handed over, so the tests wait for each result instead of expecting it at once. A last
 * test starts without the fake and expects the program to work on with no hotkeys.
 */
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <thread>

#include "WindowTestSupport.h"
#include "drafts/ui/ReadController.h"
#include "editing/EditHistory.h"
#include "editing/ui/BatchEditWindow.h"
#include "hotkeys/HotkeySettings.h"
#include "hotkeys/ui/HotkeyWindow.h"
#include "hotkeys/ui/SystemHotkeys.h"
#include "platform/fake/FakeHotkeyPlatform.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "ui/AppSession.h"
#include "ui/TrackSelector.h"

namespace vorlane {
namespace {

using test::Control;

// The real main window with a recording hotkey service in place of the system's.
class HotkeyDispatchTest : public ::testing::Test {
protected:
    // The maker has to be in place before StartRegistered creates the window, which is when the
    // platform is made.
    void SetUp() override {
        InstallHotkeyPlatformMaker([this] {
            auto made = std::make_unique<FakeHotkeyPlatform>();
            // Ownership goes to the caller of the maker; the test keeps a plain pointer for
            // pressing keys and reading results.
            platform = made.get();
            return made;
        });
    }
    // The installed maker captures this fixture, so it must be removed before the fixture is gone.
    void TearDown() override { InstallHotkeyPlatformMaker({}); }

    // Starts the window on a read draft of 2 tracks with 6 rows each, every hotkey registered.
    MainWindow& StartRegistered() {
        const std::string root = fixture.MakeDraftRoot(1, 2, 6);
        const std::string saveLine = "路径=" + (fixture / "out/");
        CreateFolderPath(fixture / "out");
        fixture.ConfigureRoot(
            root, {"[保存]", saveLine, "[快捷]", "打开后注册=真", "文本=1||Ctrl+ H||字幕（hh）"});
        MainWindow& window = fixture.Start();
        // Reading the draft goes on after Start returns. Both waits are needed so that the tests
        // begin with track 1 selected and no read still changing the list.
        EXPECT_TRUE(test::WaitFor([&] { return window.session().source.currentTrack == 1; }));
        EXPECT_TRUE(test::WaitFor([&] { return !window.reads().Busy(); }));
        return window;
    }

    int SlotId(MainWindow& window, int slot) {
        return window.hotkeyWindow()->settings().Slot(slot).registeredId;
    }

    // Presses the hotkey from a thread of its own, as the system's service does.
    void PressFromServiceThread(int id) {
        // Press returning true means the id was accepted, not that the command has run. Joining
        // ends the service thread before the caller checks anything.
        std::thread service([this, id] { EXPECT_TRUE(platform->Press(id)); });
        service.join();
    }

    test::WindowFixture fixture;
    FakeHotkeyPlatform* platform = nullptr;
};

TEST_F(HotkeyDispatchTest, EachSlotRunsItsCommandOnTheWindowThread) {
    MainWindow& window = StartRegistered();
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->activeCount(), 10u) << "nine slots and the row, registered at start";
    SubtitleList& list = window.session().list;
    ASSERT_EQ(list.RowCount(), 6);
    const std::string firstText = list.Cell(0, kColumnText);

    // Delete: the press is handed over, not run on the service's thread.
    PressFromServiceThread(SlotId(window, 3));
    // Checked after the join and before any wait: had the delete run directly on the service
    // thread, the count would already be 5.
    EXPECT_EQ(list.RowCount(), 6) << "ran outside the window thread";
    ASSERT_TRUE(test::WaitFor([&] { return list.RowCount() == 5; }));
    EXPECT_NE(list.Cell(0, kColumnText), firstText);
    EXPECT_TRUE(window.session().history().CanUndo());

    // The row count tells the commands apart: 6 becomes 5 by the delete, 4 by the merge and 5
    // again by the split.
    PressFromServiceThread(SlotId(window, 1)); // merge down
    ASSERT_TRUE(test::WaitFor([&] { return list.RowCount() == 4; }));
    PressFromServiceThread(SlotId(window, 2)); // split in half
    ASSERT_TRUE(test::WaitFor([&] { return list.RowCount() == 5; }));

    PressFromServiceThread(SlotId(window, 4)); // save
    ASSERT_TRUE(test::WaitFor([&] { return !ListFiles(fixture / "out", "*.srt").empty(); }));
    const std::string saveAs = fixture / "as.srt";
    // The answer is queued before the press, so it is ready when the command asks for a path.
    fixture.prompter().QueuePath(QString::fromStdString(saveAs));
    PressFromServiceThread(SlotId(window, 5)); // save as
    ASSERT_TRUE(test::WaitFor([&] { return IsFile(saveAs); }));

    ASSERT_FALSE(window.batchWindow()->isVisible());
    PressFromServiceThread(SlotId(window, 6)); // the batch rules window
    EXPECT_TRUE(test::WaitFor([&] { return window.batchWindow()->isVisible(); }));

    PressFromServiceThread(SlotId(window, 8)); // next track
    EXPECT_TRUE(test::WaitFor([&] { return window.session().source.currentTrack == 2; }));
    // Track 2 is the last. If this press moved past it, the following step back would not arrive
    // at track 1.
    PressFromServiceThread(SlotId(window, 8)); // the last track stays
    PressFromServiceThread(SlotId(window, 9)); // previous track
    EXPECT_TRUE(test::WaitFor([&] { return window.session().source.currentTrack == 1; }));

    ASSERT_FALSE(window.hotkeyWindow()->isVisible());
    PressFromServiceThread(SlotId(window, 7));
    EXPECT_TRUE(test::WaitFor([&] { return window.hotkeyWindow()->isVisible(); }));

    platform->SetWindowUnderPointer(4242);
    const int rowId = window.hotkeyWindow()->settings().TextRows().at(0).id;
    // The row's id comes from the same platform as the slot ids, but it leads to typing into
    // window 4242 rather than to a command.
    PressFromServiceThread(rowId);
    ASSERT_TRUE(test::WaitFor([&] { return !platform->typed().empty(); }));
    EXPECT_EQ(platform->typed().front().window, 4242u);
    EXPECT_EQ(platform->typed().front().text, "字幕（hh）");
    EXPECT_TRUE(fixture.prompter().unexpected().isEmpty());
}

TEST_F(HotkeyDispatchTest, TheButtonShowsTheWindowAndClosingTheProgramFreesEveryKey) {
    MainWindow& window = StartRegistered();
    // The button is looked up by a name that differs from the text it shows, which is checked
    // separately.
    auto* button = Control<QPushButton>(&window, "快捷键设置");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("快捷键"));
    button->click();
    EXPECT_TRUE(window.hotkeyWindow()->isVisible());
    ASSERT_EQ(platform->activeCount(), 10u);

    // Closing releases the nine slots and the text row, but the fake platform still exists and can
    // be asked afterwards.
    window.close();
    EXPECT_EQ(platform->activeCount(), 0u);
    // A press still on its way when the window closed does nothing.
    EXPECT_FALSE(platform->Press(SlotId(window, 3)));
}

// No maker is installed here, so although the config asks for registration at start, each slot
// keeps id 0 and the reason goes to the run log.
TEST(HotkeysWithoutASession, TheProgramSaysWhyAndWorksOn) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(1, 1, 3);
    fixture.ConfigureRoot(root, {"[快捷]", "打开后注册=真"});
    MainWindow& window = fixture.Start(); // windows drawn off screen: no system hotkeys
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(test::WaitFor([&] { return window.session().list.RowCount() == 3; }));
    EXPECT_NE(test::RunLogText(window).find("全局热键需要X11会话"), std::string::npos);
    for (int slot = 1; slot <= 9; ++slot) {
        EXPECT_EQ(window.hotkeyWindow()->settings().Slot(slot).registeredId, 0) << slot;
    }
}

} // namespace
} // namespace vorlane
