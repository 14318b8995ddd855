#include "drafts/Backup.h"
#include "drafts/Overwrite.h"

#include "OverwriteFixture.h"
#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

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

// The backup may be the draft's own old file under a second name rather than a copy: nothing
// done to the draft's name afterwards may reach it.
TEST_F(BackupTest, TheBackupStaysTheStateThatWasOverwritten) {
    {
        SCOPED_TRACE("draft written in place after the overwrite");
        Overwrite(a_, "one");
        test::WriteAll(a_.path, "{\"changed\":1}"); // truncates and writes the same file
        EXPECT_EQ(test::ReadAll(BackupPath(backups_)), a_.original);
    }
    {
        SCOPED_TRACE("draft reached through a symbolic link");
        const std::string real = dir_ / "elsewhere.json";
        test::WriteAll(real, a_.original);
        std::filesystem::remove(a_.path);
        std::filesystem::create_symlink(real, a_.path);
        Overwrite(a_, "two");
        EXPECT_NE(test::ReadAll(a_.path), a_.original);
        EXPECT_FALSE(std::filesystem::is_symlink(BackupPath(backups_)));
        EXPECT_EQ(test::ReadAll(BackupPath(backups_)), a_.original);
        EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::Restored);
        EXPECT_EQ(test::ReadAll(a_.path), a_.original);
    }
    {
        SCOPED_TRACE("a stage left by a run that stopped halfway");
        test::WriteAll(BackupPath(backups_) + ".new", "{\"stale\":1}");
        Overwrite(b_, "three");
        EXPECT_EQ(test::ReadAll(BackupPath(backups_)), b_.original);
        EXPECT_FALSE(IsFile(BackupPath(backups_) + ".new"));
    }
    {
        SCOPED_TRACE("the last write failed: slot and draft are one file");
        // A backup slot that already is the draft's file, as a failed write leaves it.
        test::WriteAll(b_.path, b_.original);
        std::filesystem::remove(BackupPath(backups_));
        std::filesystem::create_hard_link(b_.path, BackupPath(backups_));
        Overwrite(b_, "four");
        EXPECT_EQ(test::ReadAll(BackupPath(backups_)), b_.original);
        EXPECT_FALSE(IsFile(BackupPath(backups_) + ".new"));
    }
}

// Where the backup folder is on another volume than the draft, the backup is a copy.
TEST(BackupOnAnotherVolume, IsACopyOfTheDraft) {
    test::TempDir dir;
    const std::string draft = dir / "D/draft_content.json";
    const std::string original = gen::GenerateDraftJson(gen::DraftSpec{});
    test::WriteAll(draft, original);
    // Shared memory is a volume of its own on most systems.
    const std::string backups = "/dev/shm/vorlane-backup-test-" + std::to_string(::getpid());
    struct stat draftStat {};
    struct stat shmStat {};
    if (::stat("/dev/shm", &shmStat) != 0 || ::stat(draft.c_str(), &draftStat) != 0 ||
        shmStat.st_dev == draftStat.st_dev || !std::filesystem::create_directories(backups)) {
        GTEST_SKIP() << "no writable /dev/shm on a volume of its own here";
    }
    TrackStore store;
    store.Insert(1, "00:00:01,000||00:00:02,000||x");
    RecordingSink sink;
    RestoreRecord record;
    EXPECT_EQ(OverwriteDraft("D", draft, store, backups, sink, record), OverwriteOutcome::Written);
    EXPECT_EQ(test::ReadAll(BackupPath(backups)), original);
    EXPECT_EQ(RestoreDraft(record, backups, sink), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(draft), original);
    std::filesystem::remove_all(backups);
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
