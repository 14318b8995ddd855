#include "drafts/Backup.h"
#include "drafts/Overwrite.h"

#include "OverwriteFixture.h"
#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"
#include "support/Files.h"
#include "support/System.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace vorlane {
namespace {

using RecordingSink = test::OverwriteReports;

} // namespace

namespace test {
namespace {

// The name earlier versions gave a history: FNV-1a of the path's bytes as typed, 16 hex digits.
std::string EarlierHistoryKey(std::string_view typed) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : typed) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char key[17] = {};
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

// Makes a folder the working folder while it lives.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(FsPath(folder));
    }
    ~WorkingFolder() { std::filesystem::current_path(before_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path before_;
};

} // namespace
} // namespace test

namespace {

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
    // Each restore says which state it put back and how many are left.
    const char* reports[] = {
        "草稿：A  恢复成功(仅写入)！(第3号备份，还可恢复2次)",
        "草稿：A  恢复成功(仅写入)！(第2号备份，还可恢复1次)",
        "草稿：A  恢复成功(仅写入)！(第1号备份，已无更早的备份)",
    };
    for (int back = 2; back >= 0; --back) {
        EXPECT_EQ(RestoreDraft(record_.Get(), backups_, sink_), RestoreOutcome::Restored) << back;
        EXPECT_EQ(test::ReadAll(a_.path), states[static_cast<std::size_t>(back)]) << back;
        EXPECT_EQ(sink_.outcomes.back(), reports[2 - back]);
    }
    // Back at the original the history is used up: nothing more is done, and that is said.
    EXPECT_EQ(RestoreDraft(record_.Get(), backups_, sink_), RestoreOutcome::NoBackup);
    EXPECT_EQ(sink_.outcomes.back(), "草稿：A  没有可恢复的备份！");
    EXPECT_EQ(test::ReadAll(a_.path), a_.original);

    // A restore is undone the same way: the next overwrite keeps what it put back.
    Overwrite(a_, "four");
    EXPECT_EQ(RestoreDraft(record_.Get(), backups_, sink_), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(a_.path), a_.original);
}

TEST_F(BackupTest, EachDraftHasAHistoryOfItsOwn) {
    Overwrite(a_, "one");
    const std::string aOverwritten = test::ReadAll(a_.path);
    Overwrite(b_, "two");
    EXPECT_EQ(RestoreDraft(record_.Get(), backups_, sink_), RestoreOutcome::Restored);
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
        ASSERT_EQ(RestoreDraft(record_.Get(), backups_, sink_), RestoreOutcome::Restored) << i;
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

TEST_F(BackupTest, ARestoreThatCannotBeDoneSaysWhyAndKeepsTheHistory) {
    RecordingSink quiet;
    Overwrite(a_, "one");
    // No draft named (nothing chosen): nothing to restore, and it is said.
    EXPECT_EQ(RestoreDraft({}, backups_, quiet), RestoreOutcome::NoBackup);
    EXPECT_EQ(ListBackups(backups_, a_.path).size(), 1u);

    // The draft's folder is gone: nothing is written, the history stays for another try.
    std::filesystem::rename(dir_ / "A", dir_ / "A moved");
    EXPECT_EQ(RestoreDraft({"A", a_.path}, backups_, quiet), RestoreOutcome::CopyFailed);
    EXPECT_EQ(test::ReadAll(*LatestBackup(backups_, a_.path)), a_.original);
    EXPECT_FALSE(IsFile(a_.path));
    std::filesystem::rename(dir_ / "A moved", dir_ / "A");
    EXPECT_EQ(RestoreDraft({"A", a_.path}, backups_, quiet), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(a_.path), a_.original);
    EXPECT_EQ(quiet.outcomes, (std::vector<std::string>{
                                  "草稿：  没有可恢复的备份！",
                                  "草稿：A  恢复失败(草稿文件不存在)！备份仍保留",
                                  "草稿：A  恢复成功(仅写入)！(第1号备份，已无更早的备份)",
                              }));
}

// A history belongs to the draft's file, however its path was typed; histories that earlier
// versions named after the typed path are taken in, older than the canonical history's states.
TEST_F(BackupTest, OneHistoryPerDraftFileHoweverItsPathIsTyped) {
    const std::string dotted = dir_ / "A/../A/./draft_content.json";
    EXPECT_EQ(BackupHistoryFolder(backups_, dotted), BackupHistoryFolder(backups_, a_.path));
    Overwrite(a_, "one");
    {
        const test::WorkingFolder here(dir_.path());
        EXPECT_EQ(ListBackups(backups_, "A/draft_content.json").size(), 1u);
    }

    // What an earlier version left: a history keyed by the path as typed, with its note.
    const auto plantEarlier = [&](const std::string& typed, const std::string& state) {
        const std::string folder = backups_ + "/backups/" + test::EarlierHistoryKey(typed);
        test::WriteAll(folder + "/00000001-first.json", state);
        test::WriteAll(folder + "/draft.txt", typed);
        return folder;
    };
    const std::string byDots = plantEarlier(dotted, "{\"earlier\":1}");
    EXPECT_EQ(AdoptEarlierHistories(backups_, a_.path), 0); // swept once per run already
    const std::vector<BackupState> before = ListBackups(backups_, a_.path);
    ASSERT_EQ(before.size(), 1u);

    // The once-per-run sweep ran at the first overwrite; a history typed relative to the
    // working folder is found when the same path is typed again.
    const test::WorkingFolder here(dir_.path());
    const std::string byRelative = plantEarlier("A/draft_content.json", "{\"relative\":1}");
    const std::vector<BackupState> states = ListBackups(backups_, "A/draft_content.json");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(test::ReadAll(states[0].path), a_.original); // the canonical history's own, newest
    EXPECT_EQ(test::ReadAll(states[1].path), "{\"relative\":1}");
    EXPECT_FALSE(std::filesystem::exists(byRelative));
    EXPECT_TRUE(std::filesystem::exists(byDots)); // found by the next run's sweep
}

TEST(BackupHistories, AFreshBackupFolderTakesInHistoriesNamedAfterAbsolutePaths) {
    test::TempDir dir;
    const std::string backups = dir / "program";
    const std::string draft = dir / "D/draft_content.json";
    test::WriteAll(draft, "{}");
    const std::string typed = dir / "D/../D/draft_content.json";
    const std::string earlier = backups + "/backups/" + test::EarlierHistoryKey(typed);
    test::WriteAll(earlier + "/00000004.json", "{\"four\":4}");
    test::WriteAll(earlier + "/00000003-first.json", "{\"three\":3}");
    test::WriteAll(earlier + "/draft.txt", typed);
    EXPECT_EQ(AdoptEarlierHistories(backups, draft), 1);
    const std::vector<BackupState> states = ListBackups(backups, draft);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(test::ReadAll(states[0].path), "{\"four\":4}");
    EXPECT_TRUE(states[1].firstOfRun);
    EXPECT_FALSE(std::filesystem::exists(earlier));
    EXPECT_EQ(test::ReadAll(BackupHistoryFolder(backups, draft) + "/draft.txt"),
              CanonicalPath(draft));
}

// All histories together stay within their total: other drafts' plain states go first, oldest
// first; then this draft's older states; the states before each draft's first overwrite last.
TEST(BackupHistories, StayWithinTheirTotalOtherDraftsFirstFirstStatesLast) {
    test::TempDir dir;
    const std::string backups = dir / "program";
    std::filesystem::create_directories(backups);
    const std::string x = dir / "X/draft_content.json";
    const std::string y = dir / "Y/draft_content.json";
    std::lock_guard slot(BackupSlotLock());
    const BackupLimits roomy{10, 10000, 10000};
    // X: a first state and two more; 100 bytes each.
    for (const char c : {'a', 'b', 'c'}) {
        ASSERT_TRUE(WriteVerifiedBackup(backups, x, std::string(100, c), roomy));
    }
    const auto contents = [&](const std::string& draft) {
        std::vector<std::string> out;
        for (const BackupState& state : ListBackups(backups, draft)) {
            out.push_back(test::ReadAll(state.path).substr(0, 1));
        }
        return out;
    };
    struct Step {
        const char* name;
        std::string draft;
        char bytes;
        std::uint64_t total;
        std::vector<std::string> x, y;
    };
    const Step steps[] = {
        // Y's first state: X's oldest plain state goes (its first state stays).
        {"X plain first", y, 'p', 300, {"c", "a"}, {"p"}},
        // Y again: X's other plain state, then its first state is all of X left.
        {"X's first last", y, 'q', 300, {"a"}, {"q", "p"}},
        // Y's older state before X's first state; Y's newest always stays.
        {"own older ones", y, 'r', 300, {"a"}, {"r", "p"}},
        {"others' first states", y, 's', 200, {}, {"s", "p"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(WriteVerifiedBackup(backups, step.draft, std::string(100, step.bytes),
                                        BackupLimits{10, 10000, step.total}));
        EXPECT_EQ(contents(x), step.x);
        EXPECT_EQ(contents(y), step.y);
    }
}

TEST(BackupFolder, AMissingOneIsMade) {
    test::TempDir dir;
    const std::string draft = dir / "D/draft_content.json";
    test::WriteAll(draft, gen::GenerateDraftJson(gen::DraftSpec{}));
    TrackStore store;
    store.Insert(1, "00:00:01,000||00:00:02,000||x");
    RecordingSink sink;
    RestoreRecord record;
    const std::string made = dir / "new/backups here";
    EXPECT_EQ(OverwriteDraft("D", draft, store, made, sink, record), OverwriteOutcome::Written);
    EXPECT_EQ(ListBackups(made, draft).size(), 1u);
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
    // Making a symbolic link needs a privilege on Windows, which the engine never asks for.
    const std::string probe = dir_ / "probe-link";
    if (sys::MakeLink("elsewhere.json", probe) && sys::RemoveFile(probe)) {
        SCOPED_TRACE("draft reached through a symbolic link");
        const std::string real = dir_ / "elsewhere.json";
        test::WriteAll(real, a_.original);
        sys::RemoveFile(a_.path);
        ASSERT_TRUE(sys::MakeLink(real, a_.path));
        Overwrite(a_, "two");
        EXPECT_NE(test::ReadAll(a_.path), a_.original);
        EXPECT_FALSE(std::filesystem::is_symlink(*LatestBackup(backups_, a_.path)));
        EXPECT_EQ(Latest(a_), a_.original);
        EXPECT_EQ(RestoreDraft(record_.Get(), backups_, sink_), RestoreOutcome::Restored);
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
        ASSERT_TRUE(sys::RemoveFile(newest));
        ASSERT_TRUE(sys::HardLink(b_.path, newest));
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
    const std::string backups =
        "/dev/shm/vorlane-backup-test-" + std::to_string(sys::CurrentProcessId());
    const auto shm = sys::StatusOf("/dev/shm");
    const auto draftStatus = sys::StatusOf(draft);
    if (!shm || shm->kind != sys::EntryKind::Folder || !draftStatus ||
        shm->device == draftStatus->device || !sys::MakeFolder(backups, 0700)) {
        GTEST_SKIP() << "no writable /dev/shm on a volume of its own here";
    }
    TrackStore store;
    store.Insert(1, "00:00:01,000||00:00:02,000||x");
    RecordingSink sink;
    RestoreRecord record;
    EXPECT_EQ(OverwriteDraft("D", draft, store, backups, sink, record), OverwriteOutcome::Written);
    EXPECT_EQ(test::ReadAll(*LatestBackup(backups, draft)), original);
    EXPECT_EQ(RestoreDraft(record.Get(), backups, sink), RestoreOutcome::Restored);
    EXPECT_EQ(test::ReadAll(draft), original);
    std::filesystem::remove_all(backups);
}

} // namespace
} // namespace vorlane
