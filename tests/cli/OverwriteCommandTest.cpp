#include "TestSupport.h"
#include "core/TextCut.h"
#include "draftgen/DraftGenerator.h"
#include "drafts/Backup.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorlane {
namespace {

using test::RunCli;
using test::ShellQuote;

constexpr char kSrtA[] = "\xEF\xBB\xBF"
                         "1\r\n00:00:01,500 --> 00:00:03,000\r\n第一行\r\n第二行\r\n\r\n"
                         "2\r\n00:00:04,000 --> 00:00:05,000\r\nC:\\new \"quoted\"\r\n";
constexpr char kSrtB[] = "1\n00:01:00,000 --> 00:01:02,000\nsecond track\n";

// A draft folder, two SRT files and a backup folder.
struct CliFixture {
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
    std::string Overwrite() const {
        return "overwrite " + ShellQuote(draft) + " --srt " + ShellQuote(srtA) + " --srt " +
               ShellQuote(srtB) + " --backup-dir " + ShellQuote(backups);
    }
    std::string Restore() const {
        return "restore " + ShellQuote(draft) + " --backup-dir " + ShellQuote(backups);
    }
};

void ExpectRoundTrip(const std::string& original) {
    CliFixture f(original);
    std::string out, err;
    ASSERT_EQ(RunCli(f.Overwrite(), &out, &err), 0) << err;
    EXPECT_EQ(err, "草稿：My Draft  覆写成功(仅写入)！\n");
    ASSERT_TRUE(LatestBackup(f.backups, f.draft));
    EXPECT_EQ(test::ReadAll(*LatestBackup(f.backups, f.draft)), original);

    ASSERT_EQ(RunCli("read --all " + ShellQuote(f.draft), &out), 0);
    const auto lines = CutTextCopy(out, "\n");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(0, 11), "== track 1/");
    EXPECT_EQ(lines[1], "00:00:01,500||00:00:03,000||第一行（hh）第二行");
    EXPECT_EQ(lines[2], "00:00:04,000||00:00:05,000||C:\\new \"quoted\"");
    EXPECT_EQ(lines[3].substr(0, 11), "== track 2/");
    EXPECT_EQ(lines[4], "00:01:00,000||00:01:02,000||second track");

    ASSERT_EQ(RunCli(f.Restore(), &out, &err), 0) << err;
    EXPECT_EQ(err, "草稿：My Draft  恢复成功(仅写入)！(第1号备份，已无更早的备份)\n");
    EXPECT_EQ(test::ReadAll(f.draft), original);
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
        test::WriteAll(f.srtB, "not subtitles\n");
        EXPECT_EQ(RunCli(f.Overwrite(), nullptr, &err), 1);
        EXPECT_EQ(err, "文件：b  未找到字幕，未导入！\n");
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
    const std::string inFolder =
        "cd " + ShellQuote(f.dir.path()) + " && " + ShellQuote(test::CliPath()) +
        " restore 'My Draft/draft_content.json'" + " --backup-dir " + ShellQuote(newBackups);
    std::string out;
    ASSERT_EQ(test::RunCommand(inFolder + " --list", &out, &err), 0) << err;
    EXPECT_NE(out.find("1\t"), std::string::npos) << out;
    ASSERT_EQ(test::RunCommand(inFolder, &out, &err), 0) << err;
    EXPECT_EQ(test::ReadAll(f.draft), original);
}

TEST(CliRestore, NeverCopiesAnotherDraftsBackup) {
    gen::DraftSpec shape;
    CliFixture first(gen::GenerateDraftJson(shape));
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
    EXPECT_EQ(ListBackups(first.backups, first.draft).size(), 1u);
}

// Every overwrite (each its own run here) adds a state; --list shows them newest first and
// --to goes back several at once.
TEST(CliRestore, ListsTheHistoryAndGoesBackToAnyState) {
    const std::string original = gen::GenerateDraftJson(gen::DraftSpec{});
    CliFixture f(original);
    std::string out, err;
    std::vector<std::string> states = {original};
    for (int i = 0; i < 3; ++i) {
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

    EXPECT_EQ(RunCli(f.Restore() + " --to 4", nullptr, &err), 1);
    EXPECT_EQ(test::ReadAll(f.draft), states[3]);
    EXPECT_EQ(RunCli(f.Restore() + " --to 0", nullptr, &err), 2);
    ASSERT_EQ(RunCli(f.Restore() + " --to 2", nullptr, &err), 0) << err;
    EXPECT_EQ(err, "草稿：My Draft  恢复成功(仅写入)！(第2号备份，还可恢复1次)\n");
    EXPECT_EQ(test::ReadAll(f.draft), states[1]);
    ASSERT_EQ(RunCli(f.Restore(), nullptr, &err), 0) << err;
    EXPECT_EQ(test::ReadAll(f.draft), original);
    EXPECT_TRUE(ListBackups(f.backups, f.draft).empty());
}

} // namespace
} // namespace vorlane
