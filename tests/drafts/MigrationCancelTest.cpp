// A migration or import cancelled between drafts: every draft stays whole in one place, and
// every catalog lists each draft where it is.
#include "MigrationFixture.h"
#include "drafts/Migration.h"
#include "drafts/MigrationJournal.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using test::MigrationFixture;
using test::RecordingSink;

// Cancels before the draft after the first `moves` ones and records the progress.
struct Stopper {
    // Both callbacks capture this, so a Stopper has to stay where it was built and outlive the run
    // that uses its control.
    explicit Stopper(int moves) : moves(moves) {
        // The old value of asked is compared. With moves = 1 the first question sees 0 >= 1 and
        // lets a draft through, the second sees 1 >= 1 and cancels; with moves = 0 the first
        // question already cancels.
        control.cancelled = [this] { return asked++ >= this->moves; };
        control.progress = [this](int number, int count, const std::string& name) {
            progress.push_back(std::to_string(number) + "/" + std::to_string(count) + " " + name);
        };
    }
    int moves;
    // Counts questions, which equals drafts begun only while the run asks once before each draft.
    int asked = 0;
    MigrationControl control;
    std::vector<std::string> progress;
};

TEST(MigrationCancel, EveryDraftBoundaryLeavesEachDraftWholeAndListedWhereItIs) {
    // The value 3 is the control case: with three drafts the fourth question, the first to say
    // yes, must not be asked, so the run counts as finished.
    for (int moves = 0; moves <= 3; ++moves) {
        SCOPED_TRACE("cancelled after " + std::to_string(moves) + " drafts");
        gen::RootSpec shape = test::SmallRoot(3);
        shape.oldCatalog = true; // every draft listed in both catalog files
        MigrationFixture f(shape);
        MigrationRequest request;
        request.draftRoot = f.root;
        request.migrateTarget = f.target;
        RecordingSink sink;
        Stopper stop(moves);
        const MigrationSummary summary = RunMigration(request, sink, {}, stop.control);

        EXPECT_EQ(summary.cancelled, moves < 3);
        EXPECT_EQ(summary.succeeded, moves);
        EXPECT_EQ(summary.skipped, 3 - moves);
        EXPECT_EQ(summary.failed, 0);
        std::vector<std::string> expected;
        // Progress counts from 1 and keeps the full total after a cancel: moves = 2 gives "1/3"
        // and "2/3", and nothing for the draft not begun.
        for (int i = 0; i < moves; ++i) {
            expected.push_back(std::to_string(i + 1) + "/3 " + f.drafts[i].name);
        }
        EXPECT_EQ(stop.progress, expected);
        test::ExpectWholeAndLinked(f, "root_meta_info.json");
        test::ExpectWholeAndLinked(f, "root_draft_meta_info.json");
        // Drafts go in catalog order, so those with an index below moves are at the target and the
        // rest are still in their old folders.
        for (int i = 0; i < 3; ++i) {
            const auto& d = f.drafts[i];
            const std::string where = i < moves ? f.target + "/" + d.name : d.folder;
            EXPECT_EQ(test::EntryOf(f.Catalog("root_meta_info.json"), d.name).folder, where);
            EXPECT_EQ(test::EntryOf(f.Catalog("root_draft_meta_info.json"), d.name).folder, where);
        }
        // A cancel is an orderly end, so no journal may remain that would make the next start undo
        // the drafts already moved.
        EXPECT_FALSE(fs::exists(MigrationJournalPath(f.root)));
    }
}

TEST(MigrationCancel, ACancelledImportRegistersOnlyTheFoldersItMoved) {
    MigrationFixture f(test::SmallRoot(1));
    const std::string importFolder = f.dir / "import";
    const auto imported = gen::GenerateDraftRoot(importFolder, test::SmallRoot(2));
    ASSERT_EQ(imported.size(), 2u);
    MigrationRequest request;
    request.importMode = true;
    request.draftRoot = f.root;
    request.importFolder = importFolder;
    request.importTarget = f.target;
    RecordingSink sink;
    Stopper stop(1);
    const MigrationSummary summary = RunMigration(request, sink, {}, stop.control);

    // The branch below reads progress[0], so an empty list has to end the test here.
    ASSERT_EQ(stop.progress.size(), 1u);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.succeeded, 1);
    EXPECT_EQ(summary.skipped, 1);
    for (const auto& d : imported) {
        SCOPED_TRACE(d.name);
        const test::CatalogEntry entry = test::EntryOf(f.Catalog(), d.name);
        // The order in which an import visits its folders is not assumed; the progress line tells
        // which of the two was moved.
        if (stop.progress[0] == "1/2 " + d.name) {
            EXPECT_EQ(entry.folder, f.target + "/" + d.name);
            EXPECT_FALSE(fs::exists(d.folder));
        } else {
            // The folder not reached must be absent from the catalog and from the target, and
            // still hold its meta document at the source.
            EXPECT_FALSE(entry.found);
            EXPECT_TRUE(fs::exists(d.folder + "/draft_meta_info.json"));
            EXPECT_FALSE(fs::exists(f.target + "/" + d.name));
        }
    }
    EXPECT_EQ(MigrationSummaryText(true, false, summary),
              "导入已取消：1个草稿导入成功，1个草稿未导入（留在原处）（详见运行日志）");
}

} // namespace
} // namespace vorlane
