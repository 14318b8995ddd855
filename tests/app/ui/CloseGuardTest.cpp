// Closing the program with anything unsaved asks 保存 / 不保存 / 取消; with nothing unsaved, or
// what the close writes anyway, it asks nothing.
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

#include "WindowTestSupport.h"
#include "app/ui/CloseGuard.h"
#include "core/SubtitleList.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/ReadController.h"
#include "drafts/ui/ReadPage.h"
#include "editing/BatchRules.h"
#include "editing/EditHistory.h"
#include "editing/RowOperations.h"
#include "editing/ui/BatchEditWindow.h"
#include "hotkeys/HotkeySettings.h"
#include "hotkeys/ui/HotkeyWindow.h"
#include "settings/SettingsFile.h"
#include "subtitles/AssStyleList.h"
#include "subtitles/ui/AssSettingsWindow.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

// The key code OnSlotKey takes for F10; HotkeysStored looks for the same key by its name.
constexpr int kF10 = 121;
constexpr const char* kStyle =
    "Style: Mine,黑体,40,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100.0,100.0,0.0,"
    "0.0,1,2,0,2,10,10,10,1";

// One row of the table: the settings written before the program starts, a change made in it, and a
// check on disk after the close. asks is false where the close stores the change unasked or has
// nothing to store.
struct Change {
    const char* name;
    const char* autoSave;  // 自保
    const char* hotkeyAsk; // 快捷/无提示窗口: 假 makes the hotkey window ask on close
    const char* assAsk;    // ASS/无提示窗口
    std::function<void(MainWindow&)> make;
    // Whether the change reached its file (or the list its save) after the close.
    std::function<bool(test::WindowFixture&, MainWindow&)> written;
    bool asks; // the close asks about it
};

// The file is named after the current draft, so this gives the right path only once a draft has
// been read.
std::string SrtOf(test::WindowFixture& fixture, MainWindow& window) {
    return fixture / ("out/" + window.session().source.currentDraftName + ".srt");
}

void EditList(MainWindow& window) {
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(
        CommitCell(window.session().list, 0, kColumnText, "改过", &window.session().history()));
}

void EditHotkeys(MainWindow& window) {
    window.ShowHotkeyWindow();
    // The key goes into the settings the window holds, which leaves them unsaved until the window
    // or the close stores them.
    window.hotkeyWindow()->settings().OnSlotKey(1, kF10, 0);
}

void EditAssStyles(MainWindow& window) {
    window.ShowAssSettingsWindow();
    window.assSettingsWindow()
        ->findChild<QLineEdit*>(QStringLiteral("编辑框"))
        ->setText(QString::fromUtf8(kStyle));
    // Import takes the style line from the edit box, so the text has to be set first.
    window.assSettingsWindow()->Import();
}

bool ListSaved(test::WindowFixture& fixture, MainWindow& window) {
    return IsFile(SrtOf(fixture, window));
}

bool HotkeysStored(test::WindowFixture& fixture, MainWindow&) {
    // rfind from position 0 is a test for how the value starts; what follows the key name does not
    // matter.
    return ReadSetting(fixture / "config", "快捷", "其他", "").rfind("F10|", 0) == 0;
}

bool AssStored(test::WindowFixture& fixture, MainWindow&) {
    // The count is three only when the imported style was stored, as the same check must fail
    // after Discard and Cancel.
    return LoadAssStyles(fixture / "config").Count() == 3;
}

// Each run starts a fresh program, makes one change, closes the window and looks at the files. The
// four rows that ask run once for each answer and the five others once, 17 closes in all.
TEST(CloseGuard, AsksAboutEverythingUnsavedAndOnlyThen) {
    // In the first row the check is turned round: it holds when no subtitle file appeared. That
    // lets one rule, written is true, serve all rows that ask nothing.
    const Change changes[] = {
        {"nothing unsaved", "0", "假", "假", [](MainWindow&) {},
         [](test::WindowFixture& f, MainWindow& w) { return !ListSaved(f, w); }, false},
        {"list", "0", "真", "真", EditList, ListSaved, true},
        {"list, timed save (edits since the last tick)", "2", "真", "真", EditList, ListSaved,
         true},
        {"list, saved by the close anyway", "4", "真", "真", EditList, ListSaved, false},
        {"hotkey window that asks on close", "0", "假", "真", EditHotkeys, HotkeysStored, true},
        {"hotkey window that saves on close", "0", "真", "真", EditHotkeys, HotkeysStored, false},
        {"ASS window that asks on close", "0", "真", "假", EditAssStyles, AssStored, true},
        {"ASS window that saves on close", "0", "真", "真", EditAssStyles, AssStored, false},
        {"batch rules (always stored by the close)", "0", "假", "假",
         [](MainWindow& w) {
             w.ShowBatchWindow();
             w.batchWindow()->rules().Rules() = RuleList::FromText("1||那个||");
         },
         [](test::WindowFixture& f, MainWindow&) {
             return ReadSetting(f / "config", "修改", "默认", "") == "1||那个||";
         },
         false},
    };
    for (const Change& change : changes) {
        const std::optional<SaveChoice> answers[] = {SaveChoice::Save, SaveChoice::Discard,
                                                     SaveChoice::Cancel};
        for (const std::optional<SaveChoice>& answer : answers) {
            if (!change.asks && answer != SaveChoice::Save) {
                continue; // no question: one run says it all
            }
            SCOPED_TRACE(std::string(change.name) + ", answer " +
                         std::to_string(static_cast<int>(*answer)));
            // A new fixture for each run keeps stored settings and files of one answer from
            // passing the check of the next.
            test::WindowFixture fixture;
            const std::string root = fixture.MakeDraftRoot(1, 1, 3);
            CreateFolderPath(fixture / "out");
            // The slash operator binds tighter than the plus, so the fixture's path is joined
            // first and the key is put before it.
            const std::string folder = "路径=" + fixture / "out/";
            const std::string mode = std::string("自保=") + change.autoSave;
            const std::string hotkeyAsk = std::string("无提示窗口=") + change.hotkeyAsk;
            const std::string assAsk = std::string("无提示窗口=") + change.assAsk;
            // These are lines of a settings file: a key belongs to the section above it. 无提示窗口
            // stands under both [快捷] and [ASS], so the order of the lines matters.
            fixture.ConfigureRoot(root, {"[赞助我]", "首次打开=假", "[保存]", folder, mode,
                                         "自保时隔=1000", "提醒=假", "[快捷]", hotkeyAsk, "[ASS]",
                                         assAsk});
            MainWindow& window = fixture.Start();
            // The change needs a loaded list. The read page's timer is then stopped so that it
            // sets off nothing between the change and the close.
            ASSERT_TRUE(test::WaitFor([&] {
                return window.session().source.currentTrack == 1 && !window.reads().Busy();
            }));
            window.readPage()->timer()->stop();
            change.make(window);
            if (change.asks) {
                // Queued before the close, which asks its question while it runs.
                fixture.prompter().QueueChoice(*answer);
            }
            window.close();
            // Only Cancel keeps the window open; Discard closes it too, without writing.
            const bool closes = !change.asks || answer != SaveChoice::Cancel;
            if (closes) {
                // The shutdown may go on after close() returns, so the files are checked only once
                // it is done.
                ASSERT_TRUE(test::WaitFor([&] { return window.ShutDownDone(); }));
            } else {
                // A close that was called off gives no signal to wait for, so a short pause lets a
                // wrong shutdown show itself.
                QTest::qWait(50);
                EXPECT_FALSE(window.ShutDownDone());
                EXPECT_TRUE(window.isVisible());
            }
            // For a row that asks, Discard and Cancel both expect nothing on disk; a row that does
            // not ask expects its check to hold.
            const bool expectWritten = change.asks ? answer == SaveChoice::Save : true;
            EXPECT_EQ(change.written(fixture, window), expectWritten);
            EXPECT_EQ(fixture.prompter().questions().size(), change.asks ? 1 : 0);
            EXPECT_TRUE(fixture.prompter().unexpected().isEmpty());
        }
    }
}

TEST(CloseGuard, TheQuestionNamesWhatIsUnsaved) {
    // The first argument names the draft with list edits and is empty when there are none; the
    // flags stand for hotkeys and ASS styles. Here two of the three are unsaved, so two bullet
    // lines appear, the list first.
    EXPECT_EQ(CloseGuard::Question("草稿：片头", true, false),
              "以下内容还没有保存：\n· 列表中的修改（草稿：片头）\n· 快捷键设置\n关闭前保存吗？");
    EXPECT_EQ(CloseGuard::Question("", false, true),
              "以下内容还没有保存：\n· ASS样式\n关闭前保存吗？");
}

} // namespace
} // namespace vorlane
