// Every path that replaces the list goes through one gate: with unsaved edits it asks first
// (the timer's paths keep the edits and announce the newer version instead).
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "WindowTestSupport.h"
#include "core/JianYingFiles.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/DraftTableModel.h"
#include "drafts/ui/DraftTableWindow.h"
#include "drafts/ui/ReadController.h"
#include "drafts/ui/ReadPage.h"
#include "editing/EditHistory.h"
#include "editing/RowOperations.h"
#include "support/Files.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// Drives a table of eight ways to replace the list through three list states, with a new window
// and new drafts for each of the 24 runs. A row may first arrange the window; then the list is
// edited, an answer is queued, and the row's action runs and returns the name of the source it
// tried to load. That name, the first text cell and the count of questions then show whether the
// list was replaced. The edit has to come after the arranging reads, which would otherwise meet
// unsaved edits themselves, and the answer has to be queued before the action that asks.
constexpr const char* kEdit = "我的修改";

// Both unsaved states make the same edit and differ only in the answer queued. Rows marked as
// timer paths queue no answer, so there the two run alike and both expect the edit to be kept.
enum class State { Clean, UnsavedYes, UnsavedNo };

// A window in read mode 1 (no timer reads) whose list holds the second of three drafts, so
// that every path below brings another source.
class Gate {
public:
    Gate() {
        root_ = fixture_.MakeDraftRoot(3, 1, 4);
        fixture_.ConfigureRoot(root_, {"模式=1"});
        // This snapshot is taken before any stamp is changed and is not read again, so index 0
        // stays the draft that was newest at the start, even after Touch has moved another one
        // ahead.
        catalog_ = ReadCatalog(root_);
        window_ = &fixture_.Start();
        // EXPECT is used because the ASSERT macros return from the enclosing function and cannot
        // stand in a constructor.
        EXPECT_TRUE(test::WaitFor(
            [&] { return !table().Refreshing() && table().model()->rowCount() == 3; }));
        window_->StartRead(SourceKind::Draft, catalog_[1].document, catalog_[1].name, false);
        Settle();
    }

    MainWindow& window() { return *window_; }
    AppSession& session() { return window_->session(); }
    DraftTableWindow& table() { return *window_->draftTable(); }
    test::WindowFixture& fixture() { return fixture_; }
    const DraftCatalog& catalog() const { return catalog_; }
    const std::string& root() const { return root_; }

    // The waits use ASSERT, so a timeout ends only this function: the caller runs on with the
    // failure recorded.
    void Settle() {
        ASSERT_TRUE(test::WaitFor([&] { return !window_->reads().Busy(); }));
        ASSERT_TRUE(test::WaitFor([&] { return !table().BatchRunning(); }));
        test::WaitForReads(*window_);
    }

    // The user picks an item of 读取模式; the tests tick by hand.
    void ChooseMode(int index) {
        auto* mode = Control<QComboBox>(window_, "读取模式");
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // signal is emitted by hand. The timer is stopped last, so that one started by the handler
        // is stopped too.
        mode->setCurrentIndex(index);
        emit mode->activated(index);
        window_->readPage()->timer()->stop();
    }

    void Tick() {
        window_->readPage()->Tick();
        Settle();
    }

    // JianYing saved the draft: its stamp in the catalog of `root` moves past every other.
    static void Touch(const std::string& root, const DraftEntry& draft, std::int64_t newest) {
        const std::string path = JoinPath(root, kNewCatalogFile);
        std::string text = test::ReadAll(path);
        const std::string stamp = std::to_string(draft.modified);
        // The stamp is searched as plain digits and only its first occurrence is replaced, so the
        // entry passed in must still carry the stamp that is in the file. Passing the newest stamp
        // as the base puts the result 5'000'000 above it, and so ahead of every other draft.
        const auto at = text.find(stamp);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, stamp.size(), std::to_string(newest + 5'000'000));
        test::WriteAll(path, text);
    }

private:
    test::WindowFixture fixture_;
    std::string root_;
    DraftCatalog catalog_;
    // Set from the reference that fixture_.Start() returns; this class never deletes it.
    MainWindow* window_ = nullptr;
};

// Rows are filled in by position. An empty arrange is allowed, since the loop tests it before the
// call; act is called untested and has to be set.
struct PathCase {
    const char* name;
    // Runs before the list is edited (puts the window where the path starts).
    std::function<void(Gate&)> arrange;
    // Takes the path; gives the name of the source that replaces the list.
    std::function<std::string(Gate&)> act;
    bool timer;       // kept and announced instead of asked
    int ownQuestions; // questions the path asks whatever the list holds
    // What the status bar says of the version left waiting when the list is kept (null: no
    // version waits).
    const char* heldSays;
};

TEST(ListReplaceGate, EveryPathAsksBeforeReplacingUnsavedEdits) {
    const PathCase paths[] = {
        {"读取模式 back to 读取最新修改",
         {},
         [](Gate& g) {
             g.ChooseMode(0);
             g.Tick();
             return g.catalog()[0].name;
         },
         false,
         0,
         "是最新修改的草稿，列表有未保存的修改，未读取(F5读取)"},
        {"F5 on a newer version",
         {},
         [](Gate& g) {
             // The waiting version is set directly, without touching the catalog file, so that F5
             // alone decides whether it is read.
             g.window().readPage()->HoldNewerVersion(g.catalog()[2].document, g.catalog()[2].name);
             QTest::keyClick(&g.window(), Qt::Key_F5);
             g.Settle();
             return g.catalog()[2].name;
         },
         false,
         0,
         "已在剪映中更改"},
        {"double-click in the draft table",
         {},
         [](Gate& g) {
             QTableView* grid = g.table().grid();
             const QRect cell =
                 grid->visualRect(g.table().model()->index(0, DraftTableModel::kNameColumn));
             // visualRect gives viewport coordinates, so the clicks go to the viewport and not to
             // the grid around it.
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
             QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
             g.Settle();
             return g.table().model()->Row(0).name;
         },
         false,
         0,
         nullptr},
        {"batch read 全解析",
         {},
         [](Gate& g) {
             g.table().ReadAllRows();
             g.Settle();
             // Row 2 is the last of the three, and its draft is the one left in the list after the
             // batch. The gate asks once for the whole batch, not once per row.
             return g.table().model()->Row(2).name;
         },
         false,
         0,
         nullptr},
        {"drop of a JSON file",
         {},
         [](Gate& g) {
             const std::string json = g.fixture() / "导出.json";
             test::WriteAll(json, test::ReadAll(g.catalog()[0].document));
             g.window().ImportDroppedFile(QString::fromStdString(json));
             g.Settle();
             return std::string("导出");
         },
         false,
         0,
         nullptr},
        {"drop of an SRT file, not added behind",
         [](Gate& g) { g.fixture().prompter().QueueYesNo(false); },
         [](Gate& g) {
             // The "no" queued in arrange lies ahead of the loop's answer, so the question about
             // adding behind takes it and the gate's question takes the next one.
             const std::string srt = g.fixture() / "clip.srt";
             test::WriteAll(srt, "1\r\n00:00:01,000 --> 00:00:02,000\r\n甲\r\n");
             g.window().ImportDroppedFile(QString::fromStdString(srt));
             g.Settle();
             return std::string("clip");
         },
         false, 1, nullptr},
        {"poll tick",
         [](Gate& g) {
             g.ChooseMode(0);
             g.Tick();
             // The tick before has loaded draft 0. Moving draft 2 ahead of it only now gives the
             // next tick a change to find.
             Gate::Touch(g.root(), g.catalog()[2], g.catalog()[0].modified);
         },
         [](Gate& g) {
             g.Tick();
             return g.catalog()[2].name;
         },
         true, 0, "已在剪映中更改"},
        {"root change",
         [](Gate& g) {
             g.ChooseMode(0);
             g.Tick();
             const std::string other = g.fixture() / "other/com.lveditor.draft";
             std::filesystem::create_directories(other);
             std::filesystem::copy(g.root(), other, std::filesystem::copy_options::recursive);
             // Only the copy is touched: draft 2 is the newest under the new root, while the old
             // root still has draft 0 in front.
             Gate::Touch(other, g.catalog()[2], g.catalog()[0].modified);
         },
         [](Gate& g) {
             Control<QLineEdit>(&g.window(), "草稿路径")
                 ->setText(QString::fromStdString(g.fixture() / "other/com.lveditor.draft"));
             g.Tick();
             return g.catalog()[2].name;
         },
         true, 0, "已在剪映中更改"},
    };
    for (const PathCase& path : paths) {
        for (const State state : {State::Clean, State::UnsavedYes, State::UnsavedNo}) {
            SCOPED_TRACE(std::string(path.name) + (state == State::Clean        ? ", clean"
                                                   : state == State::UnsavedYes ? ", yes"
                                                                                : ", no"));
            Gate g;
            if (path.arrange) {
                path.arrange(g);
            }
            // Read after arrange, because the timer rows have by then moved from draft 1 to draft
            // 0.
            const std::string before = g.session().source.currentDraftName;
            const bool unsaved = state != State::Clean;
            if (unsaved) {
                ASSERT_TRUE(
                    CommitCell(g.session().list, 0, kColumnText, kEdit, &g.session().history()));
                if (!path.timer) {
                    g.fixture().prompter().QueueYesNo(state == State::UnsavedYes);
                }
            }
            // Questions asked while arranging are left out of the count by this starting value.
            const int asked = static_cast<int>(g.fixture().prompter().questions().size());
            const std::string replacement = path.act(g);

            // A clean list is always replaced. With edits, only a "yes" on a path that asks
            // replaces it; a timer path keeps them in both unsaved states.
            const bool replaced = !unsaved || (state == State::UnsavedYes && !path.timer);
            EXPECT_EQ(g.session().source.currentDraftName, replaced ? replacement : before);
            if (replaced) {
                EXPECT_NE(g.session().list.Cell(0, kColumnText), kEdit);
            } else {
                EXPECT_EQ(g.session().list.Cell(0, kColumnText), kEdit);
                EXPECT_TRUE(g.session().history().CanUndo());
            }
            const int questions =
                static_cast<int>(g.fixture().prompter().questions().size()) - asked;
            // For the SRT drop this gives 1 + 0 = 1 question on a clean list and 1 + 1 = 2 on an
            // edited one; for the poll tick it is 0 in all three states.
            EXPECT_EQ(questions, path.ownQuestions + (unsaved && !path.timer ? 1 : 0));
            if (!replaced && path.heldSays) {
                EXPECT_TRUE(Control<QPushButton>(&g.window(), "读取新版本")->isVisible());
                EXPECT_TRUE(test::WaitFor([&] {
                    return test::StatusText(g.window()).contains(QString::fromUtf8(path.heldSays));
                })) << test::StatusText(g.window()).toStdString();
            }
            EXPECT_TRUE(g.fixture().prompter().unexpected().isEmpty());
        }
    }
}

} // namespace
} // namespace vorlane
