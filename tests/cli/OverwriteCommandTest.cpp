/*
 * Runs overwrite, restore and read on temporary drafts and follows the backup history they share.
 * An overwrite saves the previous draft as the newest backup; a restore puts a backup back and
 * removes it from the history together with the newer ones. CliFixture supplies the files and the
 * two command strings, and the tests check exit codes, messages, the draft's bytes and ListBackups
 * after each run. The later tests hold a folder lock or start two commands at once to check that
 * runs on one draft exclude each other.
 */
#include "TestSupport.h"
#include "core/TextCut.h"
#include "draftgen/DraftGenerator.h"
#include "drafts/Backup.h"
#include "drafts/DraftLock.h"
#include "support/System.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace vorlane {
namespace {

using test::RunCli;
using test::ShellQuote;

// Combines a byte order mark, CRLF line ends, a cue of two lines, a backslash and quotes. The
// literal is split after the mark because a hex escape takes in every hex digit that follows: the
// cue number 1 would otherwise become part of \xBF.
constexpr char kSrtA[] = "\xEF\xBB\xBF"
                         "1\r\n00:00:01,500 --> 00:00:03,000\r\n第一行\r\n第二行\r\n\r\n"
                         "2\r\n00:00:04,000 --> 00:00:05,000\r\nC:\\new \"quoted\"\r\n";
// Uses bare LF line ends and starts at one minute, so its row cannot be mistaken for one from
// kSrtA.
constexpr char kSrtB[] = "1\n00:01:00,000 --> 00:01:02,000\nsecond track\n";

// A draft folder, two SRT files and a backup folder.
struct CliFixture {
    // Has to stay the first member: members are initialized in the order of declaration, and the
    // paths below are built from it.
    test::TempDir dir;
    std::string draft = dir / "My Draft/draft_content.json";
    std::string backups = dir / "backups";
    std::string srtA = dir / "a.srt";
    std::string srtB = dir / "b.srt";

    explicit CliFixture(const std::string& document) {
        test::WriteAll(draft, document);
        test::WriteAll(srtA, kSrtA);
        test::WriteAll(srtB, kSrtB);
        std::filesystem::create_directories(backups);
    }
    // The order of the two --srt options matters, since ExpectRoundTrip expects the first file on
    // track 1 and the second on track 2. The draft's path contains a space, so it needs quoting.
    std::string Overwrite() const {
        return "overwrite " + ShellQuote(draft) + " --srt " + ShellQuote(srtA) + " --srt " +
               ShellQuote(srtB) + " --backup-dir " + ShellQuote(backups);
    }
    // Without further options this takes the newest backup. Tests append --list or --to N to the
    // string.
    std::string Restore() const {
        return "restore " + ShellQuote(draft) + " --backup-dir " + ShellQuote(backups);
    }
};

// Overwrites, reads back, restores, and then restores once more to see the empty history refused.
// A failing ASSERT leaves only this helper, not the calling test, so a loop over several drafts
// goes on to the next one.
void ExpectRoundTrip(const std::string& original) {
    CliFixture f(original);
    std::string out, err;
    ASSERT_EQ(RunCli(f.Overwrite(), &out, &err), 0) << err;
    EXPECT_EQ(err, "草稿：My Draft  覆写成功(仅写入)！\n");
    ASSERT_TRUE(LatestBackup(f.backups, f.draft));
    // The backup is a byte copy of the draft, not a rewritten document.
    EXPECT_EQ(test::ReadAll(*LatestBackup(f.backups, f.draft)), original);

    ASSERT_EQ(RunCli("read --all " + ShellQuote(f.draft), &out), 0);
    const auto lines = CutTextCopy(out, "\n");
    // Two headers and three rows make five lines; the guard keeps the indexes below in range.
    ASSERT_GE(lines.size(), 5u);
    // The first 11 characters are "== track 1/". The total after the slash is left unchecked.
    EXPECT_EQ(lines[0].substr(0, 11), "== track 1/");
    // The cue's two lines come back joined by （hh）, which keeps one subtitle on one output line.
    EXPECT_EQ(lines[1], "00:00:01,500||00:00:03,000||第一行（hh）第二行");
    // The backslash before "new" has to survive as a character. If escaping went wrong on the way
    // into the JSON or back, a line break could appear here.
    EXPECT_EQ(lines[2], "00:00:04,000||00:00:05,000||C:\\new \"quoted\"");
    EXPECT_EQ(lines[3].substr(0, 11), "== track 2/");
    EXPECT_EQ(lines[4], "00:01:00,000||00:01:02,000||second track");

    ASSERT_EQ(RunCli(f.Restore(), &out, &err), 0) << err;
    EXPECT_EQ(err, "草稿：My Draft  恢复成功(仅写入)！(第1号备份，已无更早的备份)\n");
    EXPECT_EQ(test::ReadAll(f.draft), original);
    // The restore used up the only backup, which is why the next one exits with 1.
    EXPECT_TRUE(ListBackups(f.backups, f.draft).empty());
    EXPECT_EQ(RunCli(f.Restore(), &out, &err), 1);
    EXPECT_NE(err.find("no backup"), std::string::npos);
}

TEST(CliOverwrite, OverwriteReadRestoreLeavesTheDraftByteIdentical) {
    gen::DraftSpec shape;
    shape.textTracks = 3;
    shape.segmentsPerTrack = 4;
    shape.fullStyles = true;
    ExpectRoundTrip(gen::GenerateDraftJson(shape));
}

TEST(CliOverwrite, RoundTripsTheRealDrafts) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    for (const char* name : {"jianying-5.4.5-mac-zh-subtitles.draft_info.json",
                             "capcut-6.2.0-win-en-texts.draft_content.json",
                             "capcut-2.2.0-mac-markup.draft_info.json"}) {
        SCOPED_TRACE(name);
        ExpectRoundTrip(test::ReadAll(test::RealFixturesDir() + "/" + name));
    }
}

TEST(CliOverwrite, RefusesLockedEncryptedAndUnreadableTargets) {
    gen::DraftSpec shape;
    const std::string original = gen::GenerateDraftJson(shape);
    std::string err;
    {
        CliFixture f(original);
        // The presence of this file beside the draft is what makes the overwrite refuse, before
        // any backup is made.
        test::WriteAll(f.dir / "My Draft/.locked", "");
        EXPECT_EQ(RunCli(f.Overwrite(), nullptr, &err), 1);
        EXPECT_EQ(err, "草稿：My Draft  覆写失败(请先退出创作模式)！\n");
        EXPECT_EQ(test::ReadAll(f.draft), original);
        EXPECT_TRUE(ListBackups(f.backups, f.draft).empty());
    }
    {
        CliFixture f("h4g8XOe61B0b");
        EXPECT_EQ(RunCli(f.Overwrite(), nullptr, &err), 1);
        // The overwrite's outcome, then why, in the words a read of the same file uses.
        EXPECT_EQ(err, "草稿：My Draft  覆写失败(草稿无法解析)！\n"
                       "草稿：My Draft  不是剪映草稿，无法读取\n");
        EXPECT_EQ(test::ReadAll(f.draft), "h4g8XOe61B0b");
        EXPECT_TRUE(ListBackups(f.backups, f.draft).empty());
    }
    {
        CliFixture f(original);
        // One file without subtitles fails the whole command although the other is good, and the
        // draft stays as it was. The message names the file without folder or extension.
        test::WriteAll(f.srtB, "not subtitles\n");
        EXPECT_EQ(RunCli(f.Overwrite(), nullptr, &err), 1);
        EXPECT_EQ(err, "文件：b  未找到字幕，未导入！\n");
        // A subtitle file that does not exist is a failure of the run and gives 1. The commands
        // below lack a required argument and give 2.
        EXPECT_EQ(
            RunCli("overwrite " + ShellQuote(f.draft) + " --srt " + ShellQuote(f.dir / "none.srt"),
                   nullptr, &err),
            1);
        EXPECT_EQ(test::ReadAll(f.draft), original);
        EXPECT_EQ(RunCli("overwrite " + ShellQuote(f.draft), nullptr, &err), 2);
        EXPECT_EQ(RunCli("overwrite --srt " + ShellQuote(f.srtA), nullptr, &err), 2);
        EXPECT_EQ(RunCli("restore", nullptr, &err), 2);
    }
}

// One draft, one history: a path typed relative to the working folder finds what an absolute
// one made. A backup folder that does not exist yet is made.
TEST(CliRestore, ARelativePathSeesTheHistoryOfTheAbsoluteOne) {
    CliFixture f(gen::GenerateDraftJson(gen::DraftSpec{}));
    const std::string original = test::ReadAll(f.draft);
    const std::string newBackups = f.dir / "made/by overwrite";
    std::string err;
    ASSERT_EQ(RunCli("overwrite " + ShellQuote(f.draft) + " --srt " + ShellQuote(f.srtA) +
                         " --backup-dir " + ShellQuote(newBackups),
                     nullptr, &err),
              0)
        << err;
    const std::string relative = "restore " + ShellQuote("My Draft/draft_content.json") +
                                 " --backup-dir " + ShellQuote(newBackups);
    std::string out;
    // The last argument is the working folder, from which the relative draft path leads to the
    // same file as f.draft.
    ASSERT_EQ(RunCli(relative + " --list", &out, &err, f.dir.path()), 0) << err;
    EXPECT_NE(out.find("1\t"), std::string::npos) << out;
    // Also shows that --list took nothing from the history, since the backup is still there to
    // restore.
    ASSERT_EQ(RunCli(relative, &out, &err, f.dir.path()), 0) << err;
    EXPECT_EQ(test::ReadAll(f.draft), original);
}

TEST(CliRestore, NeverCopiesAnotherDraftsBackup) {
    gen::DraftSpec shape;
    CliFixture first(gen::GenerateDraftJson(shape));
    // Only the seed changes, so the second draft has the same shape as the first but is a
    // different one.
    shape.seed = 2;
    const std::string other = gen::GenerateDraftJson(shape);
    const std::string otherPath = first.dir / "Other/draft_content.json";
    test::WriteAll(otherPath, other);
    std::string err;
    ASSERT_EQ(RunCli(first.Overwrite(), nullptr, &err), 0) << err;
    // Another draft has no history of its own.
    EXPECT_EQ(
        RunCli("restore " + ShellQuote(otherPath) + " --backup-dir " + ShellQuote(first.backups),
               nullptr, &err),
        1);
    EXPECT_NE(err.find("no backup"), std::string::npos);
    EXPECT_EQ(test::ReadAll(otherPath), other);
    // Another draft has taken the first one's place since its overwrite.
    test::WriteAll(first.draft, other);
    EXPECT_EQ(RunCli(first.Restore(), nullptr, &err), 1);
    EXPECT_NE(err.find("belongs to another draft"), std::string::npos);
    EXPECT_EQ(test::ReadAll(first.draft), other);
    // A refused restore must not use up the backup: it is still there for the draft it belongs to.
    EXPECT_EQ(ListBackups(first.backups, first.draft).size(), 1u);
}

// Every overwrite (each its own run here) adds a state; --list shows them newest first and
// --to goes back several at once.
TEST(CliRestore, ListsTheHistoryAndGoesBackToAnyState) {
    const std::string original = gen::GenerateDraftJson(gen::DraftSpec{});
    CliFixture f(original);
    std::string out, err;
    // states[i] is the draft after i overwrites. After three of them the draft is states[3] and
    // backup n is states[3 - n], so backup 1 is states[2] and backup 3 is the original.
    std::vector<std::string> states = {original};
    for (int i = 0; i < 3; ++i) {
        // The changing text makes each pass leave a different draft; with equal states a restore
        // to the wrong one would go unnoticed.
        test::WriteAll(f.srtB,
                       "1\n00:01:00,000 --> 00:01:02,000\npass " + std::to_string(i) + "\n");
        ASSERT_EQ(RunCli(f.Overwrite(), &out, &err), 0) << err;
        states.push_back(test::ReadAll(f.draft));
    }
    ASSERT_EQ(RunCli(f.Restore() + " --list", &out, &err), 0) << err;
    const auto lines = CutTextCopy(out, "\n");
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_TRUE(lines[0].starts_with("1\t" + std::to_string(states[2].size()) + " bytes"))
        << lines[0];
    EXPECT_TRUE(lines[2].starts_with("3\t" + std::to_string(original.size()) + " bytes"))
        << lines[2];

    // Number 4 could exist in a longer history, so asking for it among three backups is a failure
    // with 1. Number 0 can never exist, so it is a usage error with 2.
    EXPECT_EQ(RunCli(f.Restore() + " --to 4", nullptr, &err), 1);
    EXPECT_EQ(test::ReadAll(f.draft), states[3]);
    EXPECT_EQ(RunCli(f.Restore() + " --to 0", nullptr, &err), 2);
    // Going back to backup 2 drops backups 1 and 2. One is left, as the message says, and it holds
    // the original for the plain restore that follows.
    ASSERT_EQ(RunCli(f.Restore() + " --to 2", nullptr, &err), 0) << err;
    EXPECT_EQ(err, "草稿：My Draft  恢复成功(仅写入)！(第2号备份，还可恢复1次)\n");
    EXPECT_EQ(test::ReadAll(f.draft), states[1]);
    ASSERT_EQ(RunCli(f.Restore(), nullptr, &err), 0) << err;
    EXPECT_EQ(test::ReadAll(f.draft), original);
    EXPECT_TRUE(ListBackups(f.backups, f.draft).empty());
}

// Another Vorlane (played by this test, holding the lock a running overwrite holds) keeps the
// draft's folder or the backup folder: the command waits a moment, then refuses, touching
// neither the draft nor its history.
TEST(CliOverwrite, ADraftKeptByAnotherProcessIsRefusedAfterAWait) {
    struct Case {
        const char* name;
        const char* heldFolder; // relative to the fixture's folder
        bool restore;
        const char* report;
    };
    const Case cases[] = {
        {"overwrite, draft held", "My Draft", false,
         "草稿：My Draft  覆写失败(草稿正在被另一个 Vorlane 使用)！\n"},
        {"overwrite, backups held", "backups", false,
         "草稿：My Draft  覆写失败(草稿正在被另一个 Vorlane 使用)！\n"},
        {"restore, draft held", "My Draft", true,
         "草稿：My Draft  恢复失败(草稿正在被另一个 Vorlane 使用)！备份仍保留\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliFixture f(gen::GenerateDraftJson({}));
        std::string out, err;
        // A restore needs a backup to work on, and it must be made before the lock is taken, or
        // this overwrite would be refused itself.
        if (c.restore) {
            ASSERT_EQ(RunCli(f.Overwrite(), &out, &err), 0) << err;
        }
        // Held until the end of the pass. Being declared after the fixture, it is released before
        // the fixture is destroyed.
        const sys::FolderLock other(f.dir / c.heldFolder);
        ASSERT_TRUE(other.held());
        // Taken after the lock, which on Windows is a file in the folder.
        const std::string draft = test::ReadAll(f.draft);
        const auto backups = test::ReadTree(f.backups);
        // Read before the command starts, so the time measured below includes its whole wait. An
        // immediate refusal would stay under kDraftLockPatience and fail.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunCli(c.restore ? f.Restore() : f.Overwrite(), &out, &err), 1);
        EXPECT_GE(std::chrono::steady_clock::now() - start, kDraftLockPatience);
        EXPECT_EQ(err, c.report);
        EXPECT_EQ(test::ReadAll(f.draft), draft);
        EXPECT_EQ(test::ReadTree(f.backups), backups);
    }
}

TEST(CliOverwrite, WaitsForAnotherProcessToLetGoOfTheDraft) {
    CliFixture f(gen::GenerateDraftJson({}));
    const std::string original = test::ReadAll(f.draft);
    // The optional lets the test release the lock at a chosen moment through reset, while the
    // command is still running.
    std::optional<sys::FolderLock> other(std::in_place, f.dir / "My Draft");
    ASSERT_TRUE(other->held());
    int exit = -1;
    std::string err;
    // The thread writes exit and err, so they may be read only after the join.
    std::thread cli([&] { exit = RunCli(f.Overwrite(), nullptr, &err); });
    // Gives the command time to reach the lock. The release has to come before kDraftLockPatience
    // runs out, or the command would give up instead of going on.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(test::ReadAll(f.draft), original); // not while the other holds it
    other.reset();
    cli.join();
    EXPECT_EQ(exit, 0) << err;
    EXPECT_EQ(err, "草稿：My Draft  覆写成功(仅写入)！\n");
    // Waiting must not leave an extra state: one overwrite gives one backup, holding the draft
    // from before it.
    ASSERT_EQ(ListBackups(f.backups, f.draft).size(), 1u);
    EXPECT_EQ(test::ReadAll(ListBackups(f.backups, f.draft)[0].path), original);
}

// Two processes overwrite one draft at once, each with its own subtitles: they take turns (or
// the second is refused), so the history holds one whole state per overwrite that ran, in the
// order they ran, and restoring steps back through exactly those states to the original.
TEST(CliOverwrite, TwoProcessesOverwritingOneDraftTakeTurns) {
    gen::DraftSpec shape;
    shape.textTracks = 2;
    shape.segmentsPerTrack = 3000; // long enough for the two to meet
    CliFixture f(gen::GenerateDraftJson(shape));
    const std::string original = test::ReadAll(f.draft);
    const auto overwrite = [&](const std::string& srt) {
        return "overwrite " + ShellQuote(f.draft) + " --srt " + ShellQuote(srt) + " --backup-dir " +
               ShellQuote(f.backups);
    };
    // The first row of the one track each leaves in the draft.
    const std::string rowA = "00:00:01,500||00:00:03,000||第一行（hh）第二行";
    const std::string rowB = "00:01:00,000||00:01:02,000||second track";
    const auto firstRow = [](const std::string& document) -> std::string {
        std::string out;
        if (RunCli("read --all " + ShellQuote(document), &out) != 0) {
            return "(unreadable)";
        }
        const auto lines = CutTextCopy(out, "\n");
        return lines.size() > 1 ? lines[1] : std::string("(no rows)");
    };

    int exitA = -1, exitB = -1;
    std::string errA, errB;
    // Each thread writes only its own exit code and message, and both are joined before anything
    // is read.
    std::thread a([&] { exitA = RunCli(overwrite(f.srtA), nullptr, &errA); });
    std::thread b([&] { exitB = RunCli(overwrite(f.srtB), nullptr, &errB); });
    a.join();
    b.join();
    const std::string busy = "草稿：My Draft  覆写失败(草稿正在被另一个 Vorlane 使用)！\n";
    const std::string written = "草稿：My Draft  覆写成功(仅写入)！\n";
    // The only accepted failure is the busy draft; a run that fails for another reason is caught
    // here by its message.
    EXPECT_EQ(errA, exitA == 0 ? written : busy);
    EXPECT_EQ(errB, exitB == 0 ? written : busy);
    // One run has to get through in any order of events. The checks below also need at least one
    // backup, as back() on an empty vector is undefined.
    ASSERT_TRUE(exitA == 0 || exitB == 0);

    const std::vector<BackupState> states = ListBackups(f.backups, f.draft);
    const std::size_t ran = (exitA == 0 ? 1u : 0u) + (exitB == 0 ? 1u : 0u);
    ASSERT_EQ(states.size(), ran);
    // The list is newest first, so the last entry is the draft from before either overwrite,
    // whichever ran first.
    EXPECT_EQ(test::ReadAll(states.back().path), original);
    const std::string last = firstRow(f.draft);
    EXPECT_TRUE(last == rowA || last == rowB) << last;
    // If the draft now shows rowA, A ran second, and the newest backup must show rowB.
    if (ran == 2) {
        // The state before the second overwrite is the first one's whole result.
        EXPECT_EQ(firstRow(states.front().path), last == rowA ? rowB : rowA);
    }
    // One restore for each overwrite that ran, which uses up the history and ends at the original.
    for (std::size_t i = 0; i < ran; ++i) {
        std::string err;
        ASSERT_EQ(RunCli(f.Restore(), nullptr, &err), 0) << err;
    }
    EXPECT_EQ(test::ReadAll(f.draft), original);
}

} // namespace
} // namespace vorlane
