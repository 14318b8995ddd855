/*
 * Runs the read command on small handwritten, generated and real drafts and checks what goes to
 * each stream. Rows go to stdout as start, end and text separated by "||", with a header before
 * each track under --all, while the outcome of the read goes to stderr. A readable draft gives 0
 * even without subtitles, a file that cannot be read as a draft gives 1, and wrong arguments give
 * 2.
 */
#include "TestSupport.h"
#include "core/SubtitleList.h"
#include "draftgen/DraftGenerator.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using test::ShellQuote;

TEST(CliRead, PrintsOneTrackOrAllOfThem) {
    test::TempDir dir;
    const std::string path = dir / "two tracks.json";
    // The times in the draft are microseconds: a start of 1000000 plus a duration of 1000000 ends
    // at 00:00:02,000, and 5000000 plus 500000 at 00:00:05,500. The brackets and the b tags around
    // the texts must not reach the output.
    test::WriteAll(path, R"({"materials":{"texts":[{"id":"a","content":"[甲]"},
        {"id":"b","content":"[乙]"},{"id":"c","content":"<b>丙</b>"}]},
        "tracks":[{"type":"text","segments":[
          {"material_id":"a","target_timerange":{"start":0,"duration":1000000}},
          {"material_id":"b","target_timerange":{"start":1000000,"duration":1000000}}]},
        {"type":"text","segments":[
          {"material_id":"c","target_timerange":{"start":5000000,"duration":500000}}]}]})");
    std::string out, err;
    // With neither --track nor --all only the first track is printed, yet stderr reports on both.
    EXPECT_EQ(test::RunCli("read " + ShellQuote(path), &out, &err), 0);
    EXPECT_EQ(out, "00:00:00,000||00:00:01,000||甲\n00:00:01,000||00:00:02,000||乙\n");
    // Progress steps stay off stderr; the outcome of the read is there.
    EXPECT_EQ(err, "文件：two tracks  读取中\n文件：two tracks  字幕轨1解析成功！[ 2/ 2]\n"
                   "文件：two tracks  字幕轨2解析成功！[ 1/ 1]\n");

    // A track number out of range is moved to the nearest track instead of being refused: of two
    // tracks, 9 gives the second and -3 the first.
    EXPECT_EQ(test::RunCli("read " + ShellQuote(path) + " --track 9", &out), 0);
    EXPECT_EQ(out, "00:00:05,000||00:00:05,500||丙\n");
    EXPECT_EQ(test::RunCli("read " + ShellQuote(path) + " --track -3", &out), 0);
    EXPECT_EQ(out, "00:00:00,000||00:00:01,000||甲\n00:00:01,000||00:00:02,000||乙\n");

    EXPECT_EQ(test::RunCli("read --all " + ShellQuote(path), &out), 0);
    EXPECT_EQ(out, "== track 1/2\n00:00:00,000||00:00:01,000||甲\n00:00:01,000||00:00:02,000||乙\n"
                   "== track 2/2\n00:00:05,000||00:00:05,500||丙\n");
}

TEST(CliRead, ExitCodesTellFailuresAndUsageApart) {
    test::TempDir dir;
    test::WriteAll(dir / "empty.json", "");
    test::WriteAll(dir / "secret.json", "h4h6TOd82Y0m7KZOMXijo6sI8OAPpi+pq2ti6wH8");
    test::WriteAll(dir / "no subtitles.json", R"({"tracks":[]})");
    // Ends in the middle of a string, like a file that was only partly written.
    test::WriteAll(dir / "cut.json", R"({"tracks":[{"type":"te)");
    std::string out, err;
    // A draft without subtitles is read; a file that is no readable draft is a failure that
    // names its cause.
    EXPECT_EQ(test::RunCli("read " + ShellQuote(dir / "no subtitles.json"), &out, &err), 0);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("无字幕工程"), std::string::npos);
    EXPECT_EQ(test::RunCli("read " + ShellQuote(dir / "empty.json"), &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("文件为空"), std::string::npos);
    EXPECT_EQ(test::RunCli("read " + ShellQuote(dir / "secret.json"), &out, &err), 1);
    EXPECT_NE(err.find("草稿已加密"), std::string::npos);
    EXPECT_EQ(test::RunCli("read " + ShellQuote(dir / "cut.json"), &out, &err), 1);
    EXPECT_NE(err.find("草稿已损坏"), std::string::npos);
    EXPECT_EQ(test::RunCli("read " + ShellQuote(dir / "missing.json"), &out, &err), 1);
    EXPECT_NE(err.find("cannot read"), std::string::npos);
    // A folder can be named but not read as a draft, so it counts as a failure and not as wrong
    // usage.
    EXPECT_EQ(test::RunCli("read " + ShellQuote(dir.path()), &out, &err), 1);
    EXPECT_EQ(test::RunCli("read", &out, &err), 2);
    EXPECT_EQ(test::RunCli("read a b", &out, &err), 2);
    // The number is rejected as usage, with 2, although no file x was made here: a failed read
    // would have given 1.
    EXPECT_EQ(test::RunCli("read x --track abc", &out, &err), 2);
    EXPECT_EQ(test::RunCli("read x --bogus", &out, &err), 2);
    EXPECT_EQ(test::RunCli("nonsense", &out, &err), 2);
    // Asking for help is a success, and its text goes to stdout.
    EXPECT_EQ(test::RunCli("--help", &out, &err), 0);
    EXPECT_NE(out.find("read FILE"), std::string::npos);
}

TEST(CliRead, GeneratedDraftMatchesTheGenerator) {
    test::TempDir dir;
    gen::DraftSpec shape;
    shape.textTracks = 2;
    shape.segmentsPerTrack = 25;
    shape.content = gen::ContentStyle::Mixed;
    test::WriteAll(dir / "g.json", gen::GenerateDraftJson(shape));
    std::string out;
    ASSERT_EQ(test::RunCli("read --all " + ShellQuote(dir / "g.json"), &out), 0);
    // Built from the generator's own account of the rows rather than from the draft file, so a
    // mistake in reading cannot hide in the expected text. The "/2" in the headers must match
    // textTracks above.
    std::string expected;
    const auto tracks = gen::ExpectedTracks(shape);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        expected += "== track " + std::to_string(t + 1) + "/2\n";
        for (const auto& row : tracks[t]) {
            expected += SnapshotLine(row) + "\n";
        }
    }
    EXPECT_EQ(out, expected);
}

TEST(CliRead, EveryRealDraftPrintsItsTracks) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    const char* files[] = {"capcut-1.5.0-win-markup.draft_content.json",
                           "capcut-2.2.0-mac-markup.draft_info.json",
                           "capcut-5.9.1-mac-zh-301subs.draft_info.json",
                           "capcut-6.2.0-win-en-texts.draft_content.json",
                           "jianying-5.4.5-mac-zh-subtitles.draft_info.json"};
    // Paired with files by position, so an entry added to one list needs its partner at the same
    // place in the other.
    const int tracks[] = {1, 2, 1, 2, 5};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        std::string out;
        ASSERT_EQ(test::RunCli("read --all " + ShellQuote(test::RealFixturesDir() + "/" + files[i]),
                               &out),
                  0);
        // Looking for the last header, such as "== track 5/5", checks both the total and that the
        // output got as far as the last track.
        EXPECT_NE(out.find("== track " + std::to_string(tracks[i]) + "/" +
                           std::to_string(tracks[i]) + "\n"),
                  std::string::npos)
            << files[i];
    }
}

} // namespace
} // namespace vorlane
