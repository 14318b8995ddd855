#include "drafts/DraftReader.h"
#include "RegexService.h"
#include "core/TrackSwitch.h"

#include "TestSupport.h"
#include "core/TextCut.h"
#include "draftgen/DraftGenerator.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>

namespace vorlane {
namespace {

using RecordingSink = test::RecordingReportSink;

std::vector<std::string> Lines(const std::string& snapshot) {
    return CutTextCopy(snapshot, "\r\n");
}

TEST(ContentCleaner, KeepsTheVisibleTextOfEachContentForm) {
    struct Case {
        const char* name;
        std::string content;
        std::string visible;
    };
    const Case cases[] = {
        {"tags around bracketed word",
         R"(<font id="" path="C:/x.ttf"><color=(1,1,1,1)><size=8>[Hello]</size></color></font>)",
         "Hello"},
        {"bold tag without brackets", "A<b>B</b>", "AB"},
        {"two bracketed parts", "[A][B]", "AB"},
        {"plain text", "你好，世界", "你好，世界"},
        {"empty brackets stay", "[]", "[]"},
        {"line break inside brackets", "<size=5>[第一行\n第二行]</size>", "第一行（hh）第二行"},
        {"a tag holding a tab is not a tag", "<a\tb>x", "<a\tb>x"},
        {"modern, styles first", R"({"styles":[{"range":[0,2],"size":5}],"text":"你好"})", "你好"},
        {"modern, text first", R"({"text":"a\nb","styles":[]})", "a（hh）b"},
        {"brace text that is not JSON is markup", "{[x]", "x"},
        {"JSON object without text is markup", R"({"styles":[1,2]})", "1,2"},
        {"empty", "", ""},
        {"trailing line break", "a\n", "a"},
        {"blank middle line", "a\n\nb", "a（hh）（hh）b"},
        {"CR stays before the marker", "a\r\nb", "a\r（hh）b"},
    };
    ContentCleaner cleaner;
    for (const auto& c : cases) {
        EXPECT_EQ(cleaner.Clean(c.content), c.visible) << c.name;
    }
}

// The cleaning must do exactly what the two patterns do in the regular-expression engine.
TEST(ContentCleaner, MatchesTheRegularExpressionsOnRandomMarkup) {
    const std::vector<std::string> alphabet = {"<", ">",    "[",      "]",      "a",      "中",
                                               " ", "\t",   "\n",     "\r",     "/",      "=",
                                               "b", "\x1c", "\u00A0", "\u3000", "\u2028", "😀"};
    std::mt19937 rng(20261213);
    RegexService tags;
    RegexService brackets;
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        const int length = static_cast<int>(rng() % 24);
        for (int i = 0; i < length; ++i) {
            text += alphabet[rng() % alphabet.size()];
        }
        ASSERT_TRUE(tags.Execute(R"((<[ \S]*?>))", text, false, false, true));
        const std::string stripped = tags.Replace("");
        ASSERT_EQ(RemoveMarkupTags(text), stripped) << text;

        ASSERT_TRUE(brackets.Execute(R"(\[([^\[\]]+)\])", stripped, false, false, true));
        std::vector<std::string> expected;
        for (int m = 1; m <= brackets.MatchCount(); ++m) {
            expected.push_back(brackets.SubMatch(m, 1));
        }
        const auto parts = BracketedParts(stripped);
        ASSERT_EQ(std::vector<std::string>(parts.begin(), parts.end()), expected) << stripped;
    }
}

// A document with two text tracks of 3 and 2 segments between other tracks.
const char* const kTwoTrackDraft = R"({
  "materials": {"texts": [
    {"id": "m0", "content": "[一]"}, {"id": "m1", "content": "[二]"}, {"id": "m2", "content": "[三]"},
    {"id": "m3", "content": "[四]"}, {"id": "m4", "content": "[五]"}]},
  "tracks": [
    {"type": "video", "segments": [{"target_timerange": {"start": 0, "duration": 5}}]},
    {"type": "text", "segments": [
      {"material_id": "m0", "target_timerange": {"start": 32566666, "duration": 800000}},
      {"material_id": "m1", "target_timerange": {"start": 34000000, "duration": 1000000}},
      {"material_id": "m2", "target_timerange": {"start": 36000000}}]},
    {"type": "Text", "segments": [{"target_timerange": {"start": 1, "duration": 1}}]},
    {"type": "text", "segments": [
      {"material_id": "m3", "target_timerange": {"start": 1000000, "duration": 1000000}},
      {"material_id": "m4", "target_timerange": {"start": 2000000, "duration": 1000000}}]}]})";

TEST(ReadSubtitles, ReadsEveryTextTrackAndShowsTheFirst) {
    test::TempDir dir;
    const std::string path = dir / "two.json";
    test::WriteAll(path, kTwoTrackDraft);
    SourceState state;
    state.currentDraftName = "two";
    SubtitleList list;
    RecordingSink sink;
    TrackRange shown;
    ReadHooks hooks;
    hooks.tracksShown = [&](const TrackRange& r) { shown = r; };
    const TrackRange range = ReadSubtitles(SourceKind::File, path, state, list, sink, hooks);

    EXPECT_EQ(range.lower, 1);
    EXPECT_EQ(range.upper, 2);
    EXPECT_EQ(range.current, 1);
    EXPECT_EQ(shown.upper, 2);
    EXPECT_EQ(state.sourcePrefix, "文件：");
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.Cell(0, kColumnStart), "00:00:32,566");
    EXPECT_EQ(list.Cell(0, kColumnEnd), "00:00:33,366");
    EXPECT_EQ(list.Cell(2, kColumnEnd), "00:00:36,000"); // a missing duration counts 0
    EXPECT_EQ(Lines(state.store.Get(2)),
              (std::vector<std::string>{"00:00:01,000||00:00:02,000||四",
                                        "00:00:02,000||00:00:03,000||五"}));
    EXPECT_EQ(sink.outcomes,
              (std::vector<std::string>{"文件：two  读取中", "文件：two  字幕轨1解析成功！[ 3/ 3]",
                                        "文件：two  字幕轨2解析成功！[ 2/ 2]"}));
    EXPECT_EQ(sink.progress, (std::vector<std::string>{"文件：two  字幕轨1解析中[ 1/ 3]",
                                                       "文件：two  字幕轨1解析中[ 2/ 3]",
                                                       "文件：two  字幕轨2解析中[ 1/ 2]"}));

    // Switching keeps the edits of the shown track and clamps out-of-range requests.
    list.SetText(0, "改过");
    EXPECT_TRUE(SwitchTrack(5, state, list, sink));
    EXPECT_EQ(state.currentTrack, 2);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(sink.outcomes.back(), "文件：two  字幕轨2写入成功！");
    EXPECT_FALSE(SwitchTrack(2, state, list, sink));
    EXPECT_TRUE(SwitchTrack(0, state, list, sink));
    EXPECT_EQ(list.Cell(0, kColumnText), "改过");
}

TEST(ReadSubtitles, SegmentsTakeTheMaterialTheirIdNames) {
    // JianYing keeps materials in creation order; the second track's segments name their own.
    const std::string draft = R"({"materials":{"texts":[
        {"id":"b","content":"[B]"},{"id":"a","content":"[A]"},{"id":"c","content":"[C]"}]},
      "tracks":[{"type":"text","segments":[
        {"material_id":"a","target_timerange":{"start":0,"duration":1000}},
        {"material_id":"b","target_timerange":{"start":1000,"duration":1000}},
        {"target_timerange":{"start":2000,"duration":1000}},
        {"material_id":"missing","target_timerange":{"start":3000,"duration":1000}}]}]})";
    RecordingSink sink;
    const DraftReadResult result = ExtractTracks(draft, "草稿：x", sink);
    ASSERT_EQ(result.outcome, ReadOutcome::Tracks);
    const auto lines = Lines(result.store.Get(1));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(CutTextCopy(lines[0], "||")[2], "A");
    EXPECT_EQ(CutTextCopy(lines[1], "||")[2], "B");
    EXPECT_EQ(CutTextCopy(lines[2], "||")[2], "C"); // no id: the position count (third segment)
    EXPECT_EQ(lines[3], "00:00:00,003||00:00:00,004||"); // position 3 has no material
}

TEST(ReadSubtitles, EveryFailedReadNamesItsCause) {
    struct Case {
        const char* name;
        std::string text;
        ReadOutcome outcome;
        const char* report;
    };
    const std::string generated = gen::GenerateDraftJson(gen::DraftSpec{});
    const Case cases[] = {
        {"empty", "", ReadOutcome::Unreadable, "草稿：d  文件为空，无法读取"},
        {"blank", " \r\n", ReadOutcome::Unreadable, "草稿：d  文件为空，无法读取"},
        {"broken object", "{\"tracks\":[", ReadOutcome::Damaged,
         "草稿：d  草稿已损坏，无法读取（内容不完整或格式错误）"},
        {"draft cut in half", generated.substr(0, generated.size() / 2), ReadOutcome::Damaged,
         "草稿：d  草稿已损坏，无法读取（内容不完整或格式错误）"},
        {"no tracks member", "{}", ReadOutcome::NotADraft, "草稿：d  不是剪映草稿，无法读取"},
        {"tracks not an array", R"({"tracks":{}})", ReadOutcome::NotADraft,
         "草稿：d  不是剪映草稿，无法读取"},
        {"an array", "[1,2]", ReadOutcome::NotADraft, "草稿：d  不是剪映草稿，无法读取"},
        {"random bytes", std::string("\x8f\x02\xd1Zq\x00\x7f\xee\x10k", 10), ReadOutcome::NotADraft,
         "草稿：d  不是剪映草稿，无法读取"},
        {"a word", "hello", ReadOutcome::NotADraft, "草稿：d  不是剪映草稿，无法读取"},
        {"only video", R"({"tracks":[{"type":"video","segments":[]}]})", ReadOutcome::NoTracks,
         "草稿：d  无字幕工程"},
        {"no tracks at all", R"({"tracks":[]})", ReadOutcome::NoTracks, "草稿：d  无字幕工程"},
        {"encrypted", "h4g8XOe61B0bAAAAabcdef==", ReadOutcome::Encrypted,
         "草稿：d  草稿已加密，无法读取（剪映6.0及以上版本）"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        RecordingSink sink;
        const DraftReadResult result = ExtractTracks(c.text, "草稿：d", sink);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.store.Count(), 0) << c.name;
        EXPECT_EQ(sink.outcomes, std::vector<std::string>{c.report}) << c.name;
        // The same from a file.
        const std::string path = dir / "draft_content.json";
        test::WriteAll(path, c.text);
        RecordingSink fromFile;
        EXPECT_EQ(ReadDraftFile(path, "草稿：d", fromFile).outcome, c.outcome) << c.name;
        EXPECT_EQ(fromFile.outcomes, std::vector<std::string>{c.report}) << c.name;
    }
    RecordingSink missing;
    EXPECT_EQ(ReadDraftFile(dir / "none.json", "草稿：d", missing).outcome,
              ReadOutcome::Unreadable);
    EXPECT_EQ(missing.outcomes, std::vector<std::string>{"草稿：d  文件不存在或无法打开"});

    SourceState state;
    state.currentTrack = 3;
    SubtitleList list;
    list.AppendRow({});
    RecordingSink sink;
    const TrackRange range =
        ReadSubtitles(SourceKind::Draft, "/no/such/file.json", state, list, sink);
    EXPECT_EQ(range.upper, 0);
    EXPECT_EQ(state.currentTrack, 0);
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_FALSE(SwitchTrack(1, state, list, sink));
}

TEST(ReadSubtitles, HooksRunInOrderAndRulesSeeTheFreshSnapshots) {
    test::TempDir dir;
    const std::string path = dir / "two.json";
    test::WriteAll(path, kTwoTrackDraft);
    SourceState state;
    SubtitleList list;
    NullReportSink sink;
    std::vector<std::string> calls;
    ReadHooks hooks;
    hooks.beginRead = [&] { calls.push_back("begin"); };
    hooks.applyRulesAfterRead = [&](TrackStore& store) {
        calls.push_back("rules");
        store.Set(1, ReplaceAll(store.Get(1), "一", "壹"));
        store.Set(2, ReplaceAll(store.Get(2), "四", "肆"));
    };
    hooks.tracksShown = [&](const TrackRange&) { calls.push_back("shown"); };
    hooks.afterLoad = [&] { calls.push_back("save:" + list.Cell(0, kColumnText)); };
    ReadSubtitles(SourceKind::Draft, path, state, list, sink, hooks);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "rules", "shown", "save:壹"}));
    EXPECT_NE(state.store.Get(2).find("肆"), std::string::npos);
}

TEST(ReadSubtitles, GeneratedDraftsReadAsTheGeneratorExpects) {
    for (const auto style :
         {gen::ContentStyle::Markup, gen::ContentStyle::JsonStylesFirst,
          gen::ContentStyle::JsonTextFirst, gen::ContentStyle::Plain, gen::ContentStyle::Mixed}) {
        gen::DraftSpec shape;
        shape.textTracks = 3;
        shape.segmentsPerTrack = 40;
        shape.content = style;
        shape.seed = 7;
        RecordingSink sink;
        const DraftReadResult result =
            ExtractTracks(gen::GenerateDraftJson(shape), "草稿：g", sink);
        const auto expected = gen::ExpectedTracks(shape);
        ASSERT_EQ(result.store.Count(), static_cast<int>(expected.size()));
        for (int t = 1; t <= result.store.Count(); ++t) {
            EXPECT_EQ(result.store.Get(t),
                      SnapshotFromRows(expected[static_cast<std::size_t>(t - 1)]))
                << "track " << t << " style " << static_cast<int>(style);
        }
    }
}

struct RealDraft {
    const char* file;
    std::vector<int> segments;
    const char* firstLineOfTrack1;
    const char* lastLineOfLastTrack;
};

TEST(ReadSubtitles, RealDraftsOfSeveralVersions) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    const RealDraft drafts[] = {
        {"capcut-1.5.0-win-markup.draft_content.json",
         {1},
         "00:00:32,500||00:00:34,233||13:00",
         "00:00:32,500||00:00:34,233||13:00"},
        {"capcut-2.2.0-mac-markup.draft_info.json",
         {1, 1},
         "00:00:00,000||00:00:06,966||CAA Project",
         "00:00:00,000||00:00:06,966||Stable coins - USDT（hh）Case study on war in Ukraine"},
        {"capcut-5.9.1-mac-zh-301subs.draft_info.json",
         {301},
         "00:00:00,100||00:00:01,866||心里有点数好吧",
         "00:09:57,600||00:10:00,033||你你说了之后我就非常生气每次"},
        {"capcut-6.2.0-win-en-texts.draft_content.json",
         {4, 28},
         "00:00:00,133||00:00:01,400||TAITETAI",
         "00:01:57,600||00:02:02,600|| Baby Starfish, splash the sound!"},
        {"jianying-5.4.5-mac-zh-subtitles.draft_info.json",
         {23, 9, 5, 1, 1},
         "00:00:00,000||00:00:00,433||高情商妈妈打造（hh）爱的储蓄罐",
         "00:00:00,433||00:00:54,633||高情商妈妈打造（hh）             爱的储蓄罐"},
    };
    for (const auto& d : drafts) {
        RecordingSink sink;
        const auto result =
            ReadDraftFile(test::RealFixturesDir() + "/" + d.file, "文件：real", sink);
        ASSERT_EQ(result.outcome, ReadOutcome::Tracks) << d.file;
        ASSERT_EQ(result.store.Count(), static_cast<int>(d.segments.size())) << d.file;
        for (int t = 1; t <= result.store.Count(); ++t) {
            EXPECT_EQ(static_cast<int>(Lines(result.store.Get(t)).size()),
                      d.segments[static_cast<std::size_t>(t - 1)])
                << d.file << " track " << t;
        }
        EXPECT_EQ(Lines(result.store.Get(1)).front(), d.firstLineOfTrack1) << d.file;
        EXPECT_EQ(Lines(result.store.Get(result.store.Count())).back(), d.lastLineOfLastTrack)
            << d.file;
    }

    struct NoTracks {
        const char* file;
        ReadOutcome outcome;
    };
    const NoTracks others[] = {
        {"encrypted-unknown-version.draft_content.json", ReadOutcome::Encrypted},
        {"jianying-2021-empty.root_draft_meta_info.json", ReadOutcome::NotADraft},
        {"capcut-1.5.0-win.draft_meta_info.json", ReadOutcome::NotADraft},
    };
    for (const auto& o : others) {
        RecordingSink sink;
        const auto result = ReadDraftFile(test::RealFixturesDir() + "/" + o.file, "文件：x", sink);
        EXPECT_EQ(result.outcome, o.outcome) << o.file;
        EXPECT_EQ(result.store.Count(), 0) << o.file;
    }
}

} // namespace
} // namespace vorlane
