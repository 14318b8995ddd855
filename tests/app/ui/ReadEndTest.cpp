// Every way a read can end reaches every listener: the list and the draft table's grid are
// enabled again, and a batch goes on past a draft it could not read.
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include <stdexcept>

#include "WindowTestSupport.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/DraftTableModel.h"
#include "drafts/ui/DraftTableWindow.h"
#include "drafts/ui/ReadController.h"
#include "drafts/ui/ReadPage.h"
#include "editing/EditHistory.h"
#include "editing/RowOperations.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// Stands in for the real reader: it reports one line built from the head it is given and returns
// Damaged with an empty result. The path is ignored, so the file on disk stays a good draft.
DraftReadResult Damaged(const std::string&, const std::string& head, ReportSink& reports) {
    reports.Report(head + "  草稿已损坏");
    return DraftReadResult{ReadOutcome::Damaged, {}};
}

// Gives back no result at all, so a read that uses it can reach its end only through the handling
// of the exception. The tests expect the same end as for Damaged.
DraftReadResult Throws(const std::string&, const std::string&, ReportSink&) {
    throw std::runtime_error("boom");
}

// A window whose list holds the newest of three drafts, in read mode `mode`; the timer is
// stopped so that only the reads of the test run.
struct ReadEndFixture {
    // Builds the root and its configuration before Start, so the window finds both. In mode 1 the
    // read is asked for here; in mode 0 the wait is met by a read the window begins by itself.
    explicit ReadEndFixture(int mode) {
        const std::string root = fixture.MakeDraftRoot(3, 1, 4);
        fixture.ConfigureRoot(root, {mode == 1 ? "模式=1" : "模式=0"});
        catalog = ReadCatalog(root);
        window = &fixture.Start();
        if (mode == 1) {
            window->StartRead(SourceKind::Draft, catalog[0].document, catalog[0].name, false);
        }
        // A gtest ASSERT cannot stand in a constructor because it returns from the function, so a
        // timeout is recorded here and the test body still runs.
        EXPECT_TRUE(test::WaitFor(
            [&] { return window->session().source.currentTrack == 1 && !window->reads().Busy(); }));
        window->readPage()->timer()->stop();
    }

    test::WindowFixture fixture;
    DraftCatalog catalog;
    // Borrowed from the fixture, whose Start returns it by reference; nothing here deletes it.
    MainWindow* window = nullptr;
};

// Runs five cases in each of two modes, with a new window for each of the ten runs, so no reader,
// edit or cancel carries over into the next case.
TEST(ReadEnd, EveryOutcomeEnablesTheListAndTheDraftTableInBothModes) {
    struct Case {
        const char* name;
        ReadController::DocumentReader reader; // empty: the real one
        bool editFirst;                        // unsaved edits before the read
        bool byTimer;
        bool cancel; // the window's close drops reads not begun
        ReadEndKind ends;
    };
    // Only the held row has both an edit and a timer read. A damaged draft and a thrown exception
    // share one kind, Failed.
    const Case cases[] = {
        {"success", {}, false, false, false, ReadEndKind::Replaced},
        {"failed", Damaged, false, false, false, ReadEndKind::Failed},
        {"thrown", Throws, false, false, false, ReadEndKind::Failed},
        {"held by unsaved edits", {}, true, true, false, ReadEndKind::Held},
        {"cancelled", {}, false, false, true, ReadEndKind::Cancelled},
    };
    for (const int mode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            ReadEndFixture f(mode);
            MainWindow& window = *f.window;
            window.reads().SetDocumentReader(c.reader);
            if (c.editFirst) {
                ASSERT_TRUE(CommitCell(window.session().list, 0, kColumnText, "改过",
                                       &window.session().history()));
            }
            if (c.cancel) {
                // Comes before the read is asked for, and that read must still end as Cancelled:
                // the cancel also covers a read requested after it.
                window.reads().CancelPending();
            }
            // Attached after the fixture's own read has ended, so the count of one below belongs
            // to the read started next.
            QSignalSpy ends(&window.reads(), &ReadController::readEnded);
            window.StartRead(SourceKind::Draft, f.catalog[1].document, f.catalog[1].name,
                             c.byTimer);
            test::WaitForReads(window);
            ASSERT_EQ(ends.size(), 1);
            const ReadEnd end = ends.at(0).at(0).value<ReadEnd>();
            EXPECT_EQ(end.kind, c.ends);
            // The end carries the name of the draft that was asked for, even when the list went on
            // showing another one.
            EXPECT_EQ(end.name, f.catalog[1].name);
            EXPECT_TRUE(Control<QTableView>(&window, "列表框")->isEnabled());
            // Shown in mode 1, hidden in mode 0 until the mode changes: enabled either way.
            EXPECT_TRUE(window.draftTable()->grid()->isEnabled());
            // The fixture loaded catalog[0] and the read asks for catalog[1]. Only Replaced moves
            // the source name and the label on to catalog[1]; the other four cases must leave
            // catalog[0] in both.
            const std::string shown =
                c.ends == ReadEndKind::Replaced ? f.catalog[1].name : f.catalog[0].name;
            EXPECT_EQ(window.session().source.currentDraftName, shown);
            EXPECT_EQ(Control<QLabel>(&window, "列表来源")->text().toStdString(),
                      "列表：草稿：" + shown);
        }
    }
}

TEST(ReadEnd, ABatchReportsTheDraftItCouldNotReadAndGoesOn) {
    for (const auto& [name, failing] :
         {std::pair<const char*, ReadController::DocumentReader>{"failed", Damaged},
          {"thrown", Throws}}) {
        SCOPED_TRACE(name);
        ReadEndFixture f(1);
        MainWindow& window = *f.window;
        DraftTableWindow& table = *window.draftTable();
        ASSERT_TRUE(
            test::WaitFor([&] { return !table.Refreshing() && table.model()->rowCount() == 3; }));
        // The middle draft of the table cannot be read.
        const std::string bad = table.model()->Row(1).document;
        // The path and the failing reader are captured by value, because the controller keeps this
        // function and calls it later, during the batch. Other paths go to the real reader, so the
        // two successes are real reads.
        window.reads().SetDocumentReader(
            [bad, failing](const std::string& path, const std::string& head, ReportSink& reports) {
                return path == bad ? failing(path, head, reports)
                                   : ReadDraftFile(path, head, reports);
            });
        table.ReadAllRows();
        // Both conditions are needed: the table's batch and the controller's reads are tracked
        // separately, and the checks below need both to be at rest.
        ASSERT_TRUE(
            test::WaitFor([&] { return !table.BatchRunning() && !window.reads().Busy(); }, 20000));
        EXPECT_TRUE(table.grid()->isEnabled());
        EXPECT_TRUE(Control<QTableView>(&window, "列表框")->isEnabled());
        // Row 2 comes after the bad row 1, so finding it in the list shows that the batch did not
        // stop at the failure.
        EXPECT_EQ(window.session().source.currentDraftName, table.model()->Row(2).name);
        EXPECT_FALSE(Control<QLabel>(&window, "批量进度")->isVisible());
        const std::string report =
            "批量解析完成：共3个草稿，成功2个，失败1个（" + table.model()->Row(1).name + "）";
        EXPECT_NE(test::RunLogText(window).find(report), std::string::npos) << report;
    }
}

} // namespace
} // namespace vorlane
