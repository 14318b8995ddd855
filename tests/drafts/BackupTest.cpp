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

    // The newest state of a draft's history, empty when it has none.
    std::string Latest(const Draft& draft) const {
        const auto latest = LatestBackup(backups_, draft.path);
        return latest ? test::ReadAll(*latest) : std::string();
    }

    test::TempDir dir_;
    std::string backups_ = dir_ / "program";
    Draft a_{"A", dir_ / "A/draft_content.json", {}};
    Draft b_{"B", dir_ / "B/draft_info.json", {}};
    RecordingSink sink_;
    RestoreRecord record_;
};

TEST_F(BackupTest, RestoreStepsBackOneOverwriteAtATime) {
    std::vector<std::string> states = {a_.original};
    for (const char* text : {"one", "two", "three"}) {
        Overwrite(a_, text);
        states.push_back(test::ReadAll(a_.path));
    }
    EXPECT_EQ(record_.Get().path, a_.path);
    ASSERT_EQ(ListBackups(backups_, a_.path).size(), 3u);
    for (int back = 2; back >= 0; --back) {
        EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::Restored) << back;
        EXPECT_EQ(test::ReadAll(a_.path), states[static_cast<std::size_t>(back)]) << back;
        EXPECT_EQ(sink_.outcomes.back(), "草稿：A  恢复成功(仅写入)！");
    }
    // Back at the original the history is used up: nothing more, and nothing said.
    EXPECT_TRUE(record_.Empty());
    const std::size_t reports = sink_.outcomes.size();
    EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::NoBackup);
    EXPECT_EQ(sink_.outcomes.size(), reports);

    // A restore is undone the same way: the next overwrite keeps what it put back.
    Overwrite(a_, "four");
    EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(a_.path), a_.original);
}

TEST_F(BackupTest, EachDraftHasAHistoryOfItsOwn) {
    Overwrite(a_, "one");
    const std::string aOverwritten = test::ReadAll(a_.path);
    Overwrite(b_, "two");
    EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(b_.path), b_.original);
    EXPECT_EQ(test::ReadAll(a_.path), aOverwritten);
    EXPECT_EQ(ListBackups(backups_, a_.path).size(), 1u);
    EXPECT_NE(BackupHistoryFolder(backups_, a_.path), BackupHistoryFolder(backups_, b_.path));
}

// However many overwrites follow, the draft as it was before the first of this run survives
// beside the ten newest states.
TEST_F(BackupTest, TheHistoryKeepsTheTenNewestAndTheFirstOfTheRun) {
    for (int i = 1; i <= 14; ++i) {
        Overwrite(a_, "pass " + std::to_string(i));
    }
    const std::vector<BackupState> states = ListBackups(backups_, a_.path);
    ASSERT_EQ(states.size(), 11u);
    EXPECT_EQ(states.front().number, 14u);
    EXPECT_EQ(states[9].number, 5u);
    EXPECT_TRUE(states.back().firstOfRun);
    EXPECT_EQ(test::ReadAll(states.back().path), a_.original);
    for (int i = 0; i < 11; ++i) {
        ASSERT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::Restored) << i;
    }
    EXPECT_EQ(test::ReadAll(a_.path), a_.original);
}

TEST(BackupHistory, StaysWithinItsByteLimitButKeepsTheNewestAndTheFirst) {
    test::TempDir dir;
    const std::string backups = dir / "program";
    std::filesystem::create_directories(backups);
    const std::string draft = dir / "D/draft_content.json";
    const BackupLimits limits{10, 250};
    std::lock_guard slot(BackupSlotLock());
    for (int i = 0; i < 6; ++i) {
        // 100 bytes each: only two fit, and the first and newest always stay.
        ASSERT_TRUE(WriteVerifiedBackup(backups, draft, std::string(100, 'a' + i), limits));
    }
    const std::vector<BackupState> states = ListBackups(backups, draft);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(test::ReadAll(states[0].path), std::string(100, 'f'));
    EXPECT_EQ(test::ReadAll(states[1].path), std::string(100, 'a'));
    EXPECT_TRUE(states[1].firstOfRun);
}

TEST_F(BackupTest, NothingHappensWithoutARecordOrWhenTheCopyFails) {
    RecordingSink quiet;
    // Right after start: no record, so no draft to restore, whatever histories there are.
    Overwrite(a_, "one");
    RestoreRecord none;
    EXPECT_EQ(RestoreDraft(none, backups_, quiet), RestoreOutcome::NoBackup);
    EXPECT_EQ(ListBackups(backups_, a_.path).size(), 1u);

    // The draft's folder is gone: the copy fails and the history stays for another try.
    std::filesystem::rename(dir_ / "A", dir_ / "A moved");
    EXPECT_EQ(RestoreDraft(record_, backups_, quiet), RestoreOutcome::CopyFailed);
    EXPECT_EQ(test::ReadAll(*LatestBackup(backups_, a_.path)), a_.original);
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
        EXPECT_EQ(Latest(a_), a_.original);
    }
    {
        SCOPED_TRACE("draft reached through a symbolic link");
        const std::string real = dir_ / "elsewhere.json";
        test::WriteAll(real, a_.original);
        std::filesystem::remove(a_.path);
        std::filesystem::create_symlink(real, a_.path);
        Overwrite(a_, "two");
        EXPECT_NE(test::ReadAll(a_.path), a_.original);
        EXPECT_FALSE(std::filesystem::is_symlink(*LatestBackup(backups_, a_.path)));
        EXPECT_EQ(Latest(a_), a_.original);
        EXPECT_EQ(RestoreDraft(record_, backups_, sink_), RestoreOutcome::Restored);
        EXPECT_EQ(test::ReadAll(a_.path), a_.original);
    }
    {
        SCOPED_TRACE("a stage left by a run that stopped halfway");
        const std::string stage = BackupHistoryFolder(backups_, b_.path) + "/stage.new";
        test::WriteAll(stage, "{\"stale\":1}");
        Overwrite(b_, "three");
        EXPECT_EQ(Latest(b_), b_.original);
        EXPECT_FALSE(IsFile(stage));
    }
    {
        SCOPED_TRACE("the last write failed: the newest state and the draft are one file");
        test::WriteAll(b_.path, b_.original);
        const std::string newest = *LatestBackup(backups_, b_.path);
        std::filesystem::remove(newest);
        std::filesystem::create_hard_link(b_.path, newest);
        Overwrite(b_, "four");
        EXPECT_EQ(Latest(b_), b_.original);
        EXPECT_EQ(test::ReadAll(newest), b_.original);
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
    EXPECT_EQ(test::ReadAll(*LatestBackup(backups, draft)), original);
    EXPECT_EQ(RestoreDraft(record, backups, sink), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(draft), original);
    std::filesystem::remove_all(backups);
}

} // namespace
} // namespace vorlane
