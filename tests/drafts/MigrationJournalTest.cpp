/*
 * Cuts migrations off partway and checks how the journal left behind is used to put the root
 * right. The kill is an exception thrown by the document writer, so the path at which it strikes
 * chooses how far the run got. A run cut before its catalogs is rolled back, and one cut while
 * writing them is completed. The repair is made by RecoverInterruptedMigration or by the next
 * RunMigration, and neither may touch a root that is locked or whose journal does not read.
 */
#include "drafts/MigrationJournal.h"
#include "MigrationFixture.h"
#include "drafts/Migration.h"
#include "support/Folders.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using test::MigrationFixture;
using test::RecordingSink;

// Stands for the process being killed: the run stops where it is, nothing after it runs.
struct Killed : std::runtime_error {
    // A type of its own lets KillRun tell the planned cut from any other exception.
    Killed() : std::runtime_error("killed") {}
};

// Writes documents until the first one whose path `cut` accepts, and dies there. `cut` sees the
// path with "/" between its parts, as the fixture spells its folders.
DocumentWriter KilledAt(std::function<bool(std::string_view)> cut) {
    // The throw comes before the write, so the document at which the run dies keeps its old bytes.
    return [cut](std::string_view path, std::string_view bytes) {
        if (cut(test::Slashed(path))) {
            throw Killed();
        }
        return WriteFileAtomic(path, bytes);
    };
}

MigrationRequest Migrate(const MigrationFixture& f) {
    MigrationRequest request;
    request.draftRoot = f.root;
    request.migrateTarget = f.target;
    return request;
}

// The fixture does not make the "import" folder; the test has to fill it first.
MigrationRequest Import(const MigrationFixture& f) {
    MigrationRequest request;
    request.importMode = true;
    request.draftRoot = f.root;
    request.importFolder = f.dir / "import";
    request.importTarget = f.target;
    return request;
}

void KillRun(const MigrationRequest& request, const DocumentWriter& writer) {
    RecordingSink sink;
    MigrationOptions options;
    options.writeDocument = writer;
    // Also fails when the run finishes, so a `cut` that matches no path is noticed.
    EXPECT_THROW(RunMigration(request, sink, options), Killed);
}

// Every draft of the fixture in the target root, both catalogs pointing there.
void ExpectAllMoved(const MigrationFixture& f, bool oldCatalog) {
    // The shared check is content with a draft in either folder; the loop at the end is what pins
    // each one to the target root.
    test::ExpectWholeAndLinked(f);
    if (oldCatalog) {
        test::ExpectWholeAndLinked(f, "root_draft_meta_info.json");
    }
    for (const auto& d : f.drafts) {
        EXPECT_EQ(test::EntryOf(f.Catalog(), d.name).folder, f.target + "/" + d.name);
    }
}

TEST(MigrationJournal, ARunKilledBeforeItsCatalogsIsRolledBackByTheNextStart) {
    MigrationFixture f;
    const test::Tree before = test::ReadTree(f.dir.path());
    const std::string second = f.target + "/" + f.drafts[1].name;
    // Two drafts moved, the meta document of the second not yet rewritten.
    KillRun(Migrate(f), KilledAt([&](std::string_view path) { return path.starts_with(second); }));
    EXPECT_TRUE(IsFile(MigrationJournalPath(f.root)));
    // Shows that the cut came after the second folder had moved, so recovery really has a move to
    // undo.
    EXPECT_TRUE(fs::exists(second));

    RecordingSink sink;
    EXPECT_EQ(RecoverInterruptedMigration(f.root, sink), RecoveryOutcome::RolledBack);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"上次迁移中断，已还原所有草稿"});
    EXPECT_EQ(test::ReadTree(f.dir.path()), before); // meta documents byte for byte as well
    // A second call finds nothing, so a finished recovery is not repeated at each start.
    EXPECT_EQ(RecoverInterruptedMigration(f.root, sink), RecoveryOutcome::NothingToDo);
}

// With one catalog, none has been written when the kill comes, and the run is still completed.
// Having reached the catalogs is what decides, not having written one.
TEST(MigrationJournal, ARunKilledWhileWritingItsCatalogsIsCompleted) {
    for (const bool oldCatalog : {false, true}) {
        SCOPED_TRACE(oldCatalog ? "two catalogs, killed before the second" : "one catalog");
        gen::RootSpec shape = test::SmallRoot();
        shape.oldCatalog = oldCatalog;
        MigrationFixture f(shape);
        // The old catalog is written first: with both, the kill comes between the two.
        const std::string catalog = test::Slashed(f.Catalog());
        KillRun(Migrate(f), KilledAt([&](std::string_view path) { return path == catalog; }));
        RecordingSink sink;
        EXPECT_EQ(RecoverInterruptedMigration(f.root, sink), RecoveryOutcome::Completed);
        EXPECT_EQ(sink.lines, std::vector<std::string>{"上次迁移中断，已完成迁移"});
        ExpectAllMoved(f, oldCatalog);
        EXPECT_FALSE(IsFile(MigrationJournalPath(f.root)));
    }
}

// No separate recovery here: the run itself must first roll back the old one, report that as its
// first line, and then move all drafts.
TEST(MigrationJournal, TheNextRunPutsRightTheOneCutOffFirst) {
    MigrationFixture f;
    const std::string first = f.target + "/" + f.drafts[0].name;
    KillRun(Migrate(f), KilledAt([&](std::string_view path) { return path.starts_with(first); }));
    RecordingSink sink;
    const MigrationSummary summary = RunMigration(Migrate(f), sink);
    EXPECT_EQ(summary.failed, 0);
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines.front(), "上次迁移中断，已还原所有草稿");
    ExpectAllMoved(f, false);
}

TEST(MigrationJournal, AnImportKilledMidwayIsRolledBack) {
    MigrationFixture f(test::SmallRoot(1));
    gen::GenerateDraftRoot(f.dir / "import", test::SmallRoot(3));
    // Leaves a plain folder of drafts to import, without a catalog of its own.
    fs::remove(f.dir / "import/root_meta_info.json");
    const test::Tree before = test::ReadTree(f.dir.path());
    KillRun(Import(f), KilledAt([&](std::string_view path) {
                // Strikes at the first imported draft's meta document in the target root, when
                // that draft has already moved.
                return path.starts_with(f.target) && path.ends_with("draft_meta_info.json");
            }));
    RecordingSink sink;
    EXPECT_EQ(RecoverInterruptedMigration(f.root, sink), RecoveryOutcome::RolledBack);
    EXPECT_EQ(test::ReadTree(f.dir.path()), before);
}

TEST(MigrationJournal, ARootHeldByALiveRunIsLeftAlone) {
    MigrationFixture f;
    const std::string second = f.target + "/" + f.drafts[1].name;
    KillRun(Migrate(f), KilledAt([&](std::string_view path) { return path.starts_with(second); }));
    const test::Tree cut = test::ReadTree(f.dir.path());
    {
        const MigrationRootLock live(f.root);
        ASSERT_TRUE(live.held());
        RecordingSink sink;
        EXPECT_EQ(RecoverInterruptedMigration(f.root, sink), RecoveryOutcome::Busy);
        EXPECT_EQ(RunMigration(Migrate(f), sink).failed, 1);
        EXPECT_EQ(sink.lines.back(), "草稿：" + f.root + "  迁移失败！(另一迁移正在进行)");
        EXPECT_EQ(test::ReadTree(f.dir.path()), cut);
    }
    RecordingSink sink;
    EXPECT_EQ(RecoverInterruptedMigration(f.root, sink), RecoveryOutcome::RolledBack);
}

TEST(MigrationJournal, AJournalThatDoesNotReadIsKeptAndReported) {
    MigrationFixture f;
    // The text breaks off in the middle of a word, like a journal cut short.
    test::WriteAll(MigrationJournalPath(f.root), "vorlane migration journal 1\n7\nmov");
    const test::Tree before = test::ReadTree(f.dir.path());
    RecordingSink sink;
    EXPECT_EQ(RecoverInterruptedMigration(f.root, sink), RecoveryOutcome::Failed);
    // The run must refuse as well, since new moves would mix with those the unread journal may
    // stand for.
    EXPECT_EQ(RunMigration(Migrate(f), sink).failed, 1); // nothing moves on top of it
    EXPECT_EQ(test::ReadTree(f.dir.path()), before);
}

} // namespace
} // namespace vorlane
