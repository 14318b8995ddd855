#include "drafts/Backup.h"
#include "drafts/Overwrite.h"

#include "OverwriteFixture.h"
#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorlane {
namespace {

using RecordingSink = test::OverwriteReports;

// Two drafts A and B, a backup folder, and the window's record of the last overwrite.
class BackupTest : public ::testing::Test {
protected:
    BackupTest() {
        gen::DraftSpec shape;
        shape.segmentsPerTrack = 3;
        for (auto* draft : {&a_, &b_}) {
            shape.seed += 1;
            draft->original = gen::GenerateDraftJson(shape);
            test::WriteAll(draft->path, draft->original);
        }
        std::filesystem::create_directories(backups_);
    }

    struct Draft {
        std::string name;
        std::string path;
        std::string original;
    };

    void Overwrite(const Draft& draft, const std::string& text) {
        TrackStore store;
        store.Insert(1, "00:00:01,000||00:00:02,000||" + text);
        ASSERT_EQ(OverwriteDraft(draft.name, draft.path, store, backups_, sink_, record_),
                  OverwriteOutcome::Written);
    }

    test::TempDir dir_;
    std::string backups_ = dir_ / "program";
    Draft a_{"A", dir_ / "A/draft_content.json", {}};
    Draft b_{"B", dir_ / "B/draft_info.json", {}};
    RecordingSink sink_;
    RestoreRecord record_;
};

TEST_F(BackupTest, RestorePutsBackTheDraftAsItWasBeforeTheLastOverwrite) {
    Overwrite(a_, "one");
    EXPECT_EQ(record_.Get().path, a_.path);
    EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(a_.path), a_.original);
    EXPECT_FALSE(IsFile(BackupPath(backups_)));
    EXPECT_TRUE(record_.Empty());
    EXPECT_EQ(sink_.outcomes.back(), "草稿：A  恢复成功(仅写入)！");

    // The backup is consumed: a second restore finds nothing and says nothing.
    const std::size_t reports = sink_.outcomes.size();
    EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::NoBackup);
    EXPECT_EQ(sink_.outcomes.size(), reports);
}

TEST_F(BackupTest, OneSlotHoldsTheStateBeforeTheLastOverwriteOnly) {
    // A, A: the restore returns A to its state before the second overwrite.
    Overwrite(a_, "one");
    const std::string afterFirst = test::ReadAll(a_.path);
    Overwrite(a_, "two");
    EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(a_.path), afterFirst);

    // A, B: B is restored; A keeps its overwritten state.
    Overwrite(a_, "three");
    const std::string aOverwritten = test::ReadAll(a_.path);
    Overwrite(b_, "four");
    EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(b_.path), b_.original);
    EXPECT_EQ(test::ReadAll(a_.path), aOverwritten);
}

TEST_F(BackupTest, NothingHappensWithoutARecordOrWhenTheCopyFails) {
    RecordingSink quiet;
    // Right after start: no backup.
    EXPECT_EQ(RestoreDraft(record_, backups_, quiet), RestoreOutcome::NoBackup);
    // A backup left by a run that did not close normally belongs to no draft.
    test::WriteAll(BackupPath(backups_), "{\"stale\":1}");
    EXPECT_EQ(RestoreDraft(record_, backups_, quiet), RestoreOutcome::CopyFailed);
    EXPECT_TRUE(IsFile(BackupPath(backups_)));

    // The draft's folder is gone: the copy fails and the backup stays for another try.
    Overwrite(a_, "one");
    std::filesystem::rename(dir_ / "A", dir_ / "A moved");
    EXPECT_EQ(RestoreDraft(record_, backups_, quiet), RestoreOutcome::CopyFailed);
    EXPECT_EQ(test::ReadAll(BackupPath(backups_)), a_.original);
    EXPECT_FALSE(record_.Empty());
    std::filesystem::rename(dir_ / "A moved", dir_ / "A");
    EXPECT_EQ(RestoreDraft(record_, backups_, quiet), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(a_.path), a_.original);
    EXPECT_EQ(quiet.outcomes, (std::vector<std::string>{"草稿：A  恢复成功(仅写入)！"}));
}

TEST_F(BackupTest, ClosingDropsTheBackup) {
    DropBackup(backups_); // none yet: nothing happens
    Overwrite(a_, "one");
    ASSERT_TRUE(IsFile(BackupPath(backups_)));
    DropBackup(backups_);
    EXPECT_FALSE(IsFile(BackupPath(backups_)));
    EXPECT_EQ(BackupPath(backups_), backups_ + "/draft_content.json");
}

} // namespace
} // namespace vorlane
