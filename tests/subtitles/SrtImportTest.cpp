/*
 * Checks how SRT text becomes a track snapshot, how that snapshot enters a source that may already
 * hold tracks, and which dropped paths count as subtitles. Parsing gives rows of start||end||text.
 * ImportSrt writes them into the TrackStore, lets an optional rules callback change the store,
 * loads the SubtitleList from it and reports through the sink. Store, list and current track have
 * to agree afterwards, so the tests look at them together.
 */
#include "subtitles/SrtImport.h"
#include "subtitles/SubtitleImport.h"

#include "TestSupport.h"
#include "subtitles/RecordingSink.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// Rows are joined by CR LF with none after the last, and （hh） stands for a line break inside a
// cue.
const char* const kTwoCues = "00:00:01,000||00:00:02,500||你好（hh）世界\r\n"
                             "00:00:03,000||00:00:04,000||second";

// The snapshot has row ends of its own, so a file with bare LF gives the same text as the others.
TEST(ParseSrt, ReadsTheFixtureFilesAlike) {
    struct Case {
        const char* file;
        std::string snapshot;
    };
    const Case cases[] = {
        {"subtitles/bom.srt", kTwoCues},
        // Without a byte order mark nothing of the first line is lost.
        {"subtitles/no-bom.srt", kTwoCues},
        {"subtitles/lf-only.srt", kTwoCues},
        {"subtitles/empty.srt", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSrt(test::ReadAll(test::FixturePath(c.file))), c.snapshot) << c.file;
    }
}

TEST(ParseSrtText, CueAndTextLineCases) {
    struct Case {
        const char* name;
        std::string text;
        std::string snapshot;
        // Numbers, counted from 1, of timing lines that could not be read. Cases that leave it out
        // expect that none was reported.
        std::vector<int> unreadTimeLines = {};
    };
    const Case cases[] = {
        {"times trimmed of spaces", "1\r\n  00:00:01,000   -->00:00:02,000  \r\nA\r\n",
         "00:00:01,000||00:00:02,000||A"},
        {"second arrow and what follows it dropped",
         "00:00:01,000 --> 00:00:02,000 --> 00:00:09,000\r\nA\r\n",
         "00:00:01,000||00:00:02,000||A"},
        {"coordinates after the end time",
         "10\r\n00:00:21,501 --> 00:00:22,500  X1:000 X2:000 Y1:050 Y2:100\r\nA\r\n",
         "00:00:21,501||00:00:22,500||A"},
        {"dots before the milliseconds, one-digit hours, tabs",
         "1\n0:00:01.5\t-->\t1:02:03.04\nA\n", "00:00:01,500||01:02:03,040||A"},
        {"three text lines", "00:00:01,000 --> 00:00:02,000\r\nA\r\nB\r\nC\r\n\r\n",
         "00:00:01,000||00:00:02,000||A（hh）B（hh）C"},
        {"cue without text", "1\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n2\r\n",
         "00:00:01,000||00:00:02,000||"},
        {"text before the first cue ignored",
         "some header\r\nnote\r\n\r\n00:00:01,000 --> 00:00:02,000\r\nA",
         "00:00:01,000||00:00:02,000||A"},
        {"missing and non-numeric index lines",
         "00:00:01,000 --> 00:00:02,000\nA\n\nintro\n00:00:03,000 --> 00:00:04,000\nB",
         "00:00:01,000||00:00:02,000||A\r\n00:00:03,000||00:00:04,000||B"},
        {"the next cue's index without a blank line before it",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         "00:00:01,000||00:00:02,000||A\r\n00:00:03,000||00:00:04,000||B"},
        {"a text line holding an arrow without times stays text",
         "00:00:01,000 --> 00:00:02,000\r\nA\r\nB --> C\r\nD\r\n",
         "00:00:01,000||00:00:02,000||A（hh）B --> C（hh）D"},
        {"a text line holding real times starts a new cue",
         "00:00:01,000 --> 00:00:02,000\nA\n00:00:03,000 --> 00:00:04,000\nB",
         "00:00:01,000||00:00:02,000||A\r\n00:00:03,000||00:00:04,000||B"},
        {"blank line runs make no empty rows",
         "\r\n\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n \r\n\r\n2\r\n"
         "00:00:03,000 --> 00:00:04,000\r\nB\r\n\r\n\r\n",
         "00:00:01,000||00:00:02,000||A\r\n00:00:03,000||00:00:04,000||B"},
        {"a bad timing line in the middle loses only its cue",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:0x,000 --> 00:00:04,000\nlost\n"
         "also lost\n\n3\n00:00:05,000 --> 00:00:06,000\nC\n\n4\n00:00:07,000 -->\nD\n",
         "00:00:01,000||00:00:02,000||A\r\n00:00:05,000||00:00:06,000||C",
         {6, 15}},
        {"minutes or seconds past 59 are no time",
         "00:61:00,000 --> 00:62:00,000\nA\n\n00:00:60,000 --> 00:01:00,000\nB\n",
         "",
         {1, 4}},
        {"a lone CR inside a line stays", "00:00:01,000 --> 00:00:02,000\r\na\rb\r\n",
         "00:00:01,000||00:00:02,000||a\rb"},
        {"mixed line ends", "1\n00:00:01,000 --> 00:00:02,000\r\nA\nB\r\n\n",
         "00:00:01,000||00:00:02,000||A（hh）B"},
        {"WebVTT text is read as WebVTT", "WEBVTT\n\n00:01.000 --> 00:02.000\n<i>A</i>\n",
         "00:00:01,000||00:00:02,000||A"},
    };
    for (const auto& c : cases) {
        const ParsedCues parsed = ParseSrtText(c.text);
        EXPECT_EQ(parsed.snapshot, c.snapshot) << c.name;
        EXPECT_EQ(parsed.unreadTimeLines, c.unreadTimeLines) << c.name;
    }
}

// A source with three tracks showing track 1, whose list holds an edit not yet stored.
SourceState ThreeTracks(SubtitleList& list) {
    SourceState state;
    state.currentDraftName = "clip";
    state.sourcePrefix = "草稿：";
    state.currentDraftFile = "/drafts/a/draft_content.json";
    state.store.Resize(3);
    // Tracks are numbered from 1, while the rows of the list start at 0.
    state.store.Set(1, "00:00:00,000||00:00:01,000||one");
    state.store.Set(2, "00:00:00,000||00:00:01,000||two");
    state.store.Set(3, "00:00:00,000||00:00:01,000||three");
    state.currentTrack = 1;
    list.LoadTrack(state.store.Get(1));
    // The edit lives only in the list; the store still says "one" for track 1. An import that adds
    // a track has to write the list back before it shows the new one, or the edit is lost.
    list.SetText(0, "one edited");
    return state;
}

TEST(ImportSrt, AddBehindInsertsAfterTheShownTrack) {
    SubtitleList list;
    SourceState state = ThreeTracks(list);
    test::RecordingSink sink;
    // Track 1 of 3 is shown, so the file goes in as track 2, the old 2 and 3 move to 3 and 4, and
    // 2 becomes current. The true asks for adding; false replaces the tracks.
    const TrackRange range =
        ImportSrt(test::ReadAll(test::FixturePath("subtitles/bom.srt")), true, state, list, sink);
    EXPECT_EQ(range.lower, 1);
    EXPECT_EQ(range.upper, 4);
    EXPECT_EQ(range.current, 2);
    EXPECT_EQ(state.currentTrack, 2);
    // Ends the test if the count is wrong, because the checks below read tracks up to 4.
    ASSERT_EQ(state.store.Count(), 4);
    EXPECT_EQ(state.store.Get(1), "00:00:00,000||00:00:01,000||one edited");
    EXPECT_EQ(state.store.Get(2), kTwoCues);
    EXPECT_EQ(state.store.Get(3), "00:00:00,000||00:00:01,000||two");
    EXPECT_EQ(state.store.Get(4), "00:00:00,000||00:00:01,000||three");
    EXPECT_EQ(list.RenderSnapshot(), kTwoCues);
    EXPECT_EQ(state.sourcePrefix, "文件：");
    // Only the prefix changes to that of a file; the path of the draft read earlier is kept.
    EXPECT_EQ(state.currentDraftFile, "/drafts/a/draft_content.json");
    EXPECT_EQ(sink.outcomes, std::vector<std::string>{"文件：clip  解析成功！"});
}

TEST(ImportSrt, ReplaceLeavesOneTrackAndRulesSeeTheImportedStore) {
    SubtitleList list;
    SourceState state = ThreeTracks(list);
    test::RecordingSink sink;
    // Starts at -1 so that a callback that did not run cannot pass for one that saw an empty list.
    int listRowsWhenRulesRan = -1;
    const TrackRange range = ImportSrt(test::ReadAll(test::FixturePath("subtitles/lf-only.srt")),
                                       false, state, list, sink, [&](TrackStore& store) {
                                           // The list is already cleared when the rules run and is
                                           // filled from the store afterwards, so the "!" added to
                                           // the track reaches the list as "second!".
                                           listRowsWhenRulesRan = list.RowCount();
                                           store.Set(1, store.Get(1) + "!");
                                       });
    EXPECT_EQ(range.lower, 1);
    EXPECT_EQ(range.upper, 1);
    EXPECT_EQ(range.current, 1);
    EXPECT_EQ(state.store.Count(), 1);
    EXPECT_EQ(listRowsWhenRulesRan, 0);
    EXPECT_EQ(list.RenderSnapshot(), std::string(kTwoCues) + "!");
}

TEST(ImportSrt, EmptyFileGivesAnEmptyTrackWithoutReport) {
    SubtitleList list;
    SourceState state; // nothing read yet
    state.currentDraftName = "empty";
    test::RecordingSink sink;
    // With nothing read yet there is no track to insert behind, so even adding gives a single
    // track, number 1, without rows.
    const TrackRange range = ImportSrt("", true, state, list, sink);
    EXPECT_EQ(range.current, 1);
    EXPECT_EQ(range.upper, 1);
    EXPECT_EQ(state.store.Count(), 1);
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_TRUE(sink.outcomes.empty());
}

TEST(ClassifyDrop, SrtBeforeJsonAnywhereInThePath) {
    struct Case {
        const char* path;
        DropAction action;
    };
    // ".srt" is looked for anywhere in the path, whatever its letter case, and before ".json", so
    // the folder "old.srt.d" makes even a draft_content.json a subtitle import. "x.JSON.bak" is
    // taken as JSON by the same kind of search.
    const Case cases[] = {
        {"/home/u/clip.SRT", DropAction::ImportSubtitles},
        {"C:\\subs\\a.srt", DropAction::ImportSubtitles},
        {"/home/u/draft_content.json", DropAction::ReadJson},
        {"/home/u/x.JSON.bak", DropAction::ReadJson},
        {"/home/u/old.srt.d/draft_content.json", DropAction::ImportSubtitles},
        {"/home/u/notes.txt", DropAction::Ignore},
        {"/home/u/clip.vtt", DropAction::ImportSubtitles},
        {"/home/u/clip.ASS", DropAction::ImportSubtitles},
        {"/home/u/clip.ssa", DropAction::ImportSubtitles},
        {"/home/u/song.lrc", DropAction::ImportSubtitles},
        // The new kinds go by the extension alone: a folder's name does not count.
        {"/home/u/.assets/draft_content.json", DropAction::ReadJson},
        {"/home/u/a.lrc.bak", DropAction::Ignore},
        {"/home/u/x.srt.d/song.lrc", DropAction::ImportSubtitles},
        {"", DropAction::Ignore},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyDrop(c.path), c.action) << c.path;
    }
}

} // namespace
} // namespace vorlane
