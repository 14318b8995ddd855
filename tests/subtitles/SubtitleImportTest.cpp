/*
 * Checks the reading of SRT, WebVTT, ASS/SSA and LRC subtitles, and what an import does when
 * reading fails. Bytes are decoded as UTF-8 or GBK, go to the parser for the file's kind, and come
 * back as a SubtitleFileRead holding the outcome and the snapshot, from which the report is
 * worded. ImportSubtitles takes that result and leaves the source alone if the file could not be
 * decoded. The parsers share one time form and one row layout, so their snapshots can be compared
 * alike.
 */
#include "subtitles/SubtitleImport.h"

#include "TestSupport.h"
#include "subtitles/AssImport.h"
#include "subtitles/LrcImport.h"
#include "subtitles/RecordingSink.h"
#include "subtitles/SrtImport.h"
#include "support/Gbk.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(CueTimeText, TheFormsToolsWriteAndWhatIsNoTime) {
    struct Case {
        const char* text;
        std::optional<std::string> time;
    };
    // Digits after the point are a fraction and are filled up on the right: ".5" is 500, ".04" is
    // 040. Minutes may pass 59 only when no hours are given, so "75:00.00" becomes 01:15:00,000
    // but "00:60:00,000" is no time.
    const Case cases[] = {
        {"00:00:01,000", "00:00:01,000"},
        {"0:00:01.5", "00:00:01,500"},
        {"1:02:03.04", "01:02:03,040"},
        {"00:01.250", "00:00:01,250"},     // minutes and seconds (WebVTT)
        {"75:00.00", "01:15:00,000"},      // lyric files count minutes on
        {"0:00:01.23456", "00:00:01,234"}, // past the thousandth cut
        {"999999:59:59,999", "999999:59:59,999"},
        {"1000000:00:00,000", std::nullopt}, // no time text holds a million hours
        {"00:60:00,000", std::nullopt},
        {"00:00:60,000", std::nullopt},
        {"00:00:01,", std::nullopt},
        {"00:00:01;000", std::nullopt},
        {"1", std::nullopt},
        {"", std::nullopt},
        {"a:00:01", std::nullopt},
        {"00:00:01,0x0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CueTimeText(c.text), c.time) << c.text;
    }
}

TEST(ParseWebVttText, HeaderBlocksSettingsAndTags) {
    // "intro" stands right above a timing line and names the cue, so it is not text. The NOTE and
    // STYLE blocks run to the next blank line and give no rows.
    const std::string vtt = "WEBVTT - a title\n"
                            "Kind: captions\n"
                            "\n"
                            "NOTE a note that spans\n"
                            "two lines\n"
                            "\n"
                            "STYLE\n"
                            "::cue { color: yellow }\n"
                            "\n"
                            "intro\n"
                            "00:01.000 --> 00:04.500 align:start position:10%\n"
                            "<v Mary>Hello <c.loud>there</c></v>\n"
                            "<i>second</i> line &amp; more\n"
                            "\n"
                            "1:02:03.250 --> 1:02:04.000\n"
                            "<00:00:01.500>karaoke&lt;3\n";
    // Settings behind the end time are dropped, as are tags. "karaoke&lt;3" must come out as
    // "karaoke<3"; if &lt; were decoded before the tags are removed, its "<" could be taken for
    // the start of one.
    const ParsedCues parsed = ParseWebVttText(vtt);
    EXPECT_EQ(parsed.snapshot, "00:00:01,000||00:00:04,500||Hello there（hh）second line & more\r\n"
                               "01:02:03,250||01:02:04,000||karaoke<3");
    EXPECT_TRUE(parsed.unreadTimeLines.empty());
}

TEST(ParseAssText, DialoguesOfTheEventsSection) {
    // Text is the last of ten fields, so only the first nine commas split a line and "世界, with a
    // comma" stays whole. Braces go with their content, \N and \n become （hh）, \h a space. The
    // Comment line and the shape between {\p1} and {\p0} give no row and are not reported.
    // "Dialogue:" in the title lies outside [Events] and does not count.
    const std::string ass =
        "[Script Info]\r\n"
        "Title: Dialogue: not an event\r\n"
        "\r\n"
        "[V4+ Styles]\r\n"
        "Format: Name, Fontname\r\n"
        "Style: Default,Arial\r\n"
        "\r\n"
        "[Events]\r\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
        "Effect, Text\r\n"
        "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\fad(120,120)}你好"
        "\\N世界, with a comma\r\n"
        "Comment: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,left out\r\n"
        "Dialogue: 0,0:00:x3.00,0:00:04.00,Default,,0,0,0,,bad time\r\n"
        "Dialogue: 1,0:00:05.00,0:00:06.00,Sign,,0,0,0,,{\\p1}m 0 0 l 100 0"
        "{\\p0}\r\n"
        "Dialogue: 0,1:00:05.10,1:00:06.00,Default,,0,0,0,,a\\nb\\hc{\\i1}d\r\n";
    const ParsedCues parsed = ParseAssText(ass);
    EXPECT_EQ(parsed.snapshot, "00:00:01,000||00:00:02,500||你好（hh）世界, with a comma\r\n"
                               "01:00:05,100||01:00:06,000||a（hh）b cd");
    // Counted from 1 at [Script Info], the line with 0:00:x3.00 is the twelfth.
    EXPECT_EQ(parsed.unreadTimeLines, std::vector<int>{12});

    // SSA v4 names its first field Marked; another field order is followed by its Format line.
    const std::string ssa = "[Events]\n"
                            "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                            "Effect, Text\n"
                            "Dialogue: Marked=0,0:00:01.00,0:00:02.00,*Default,,0,0,0,,old\n"
                            "Format: Layer, Style, End, Start, Text\n"
                            "Dialogue: 0,Default,0:00:09.00,0:00:08.00,swapped\n";
    // After the second Format line the end is the third field and the start the fourth, so
    // 0:00:09.00 is read as the end and 0:00:08.00 as the start.
    EXPECT_EQ(ParseAssText(ssa).snapshot, "00:00:01,000||00:00:02,000||old\r\n"
                                          "00:00:08,000||00:00:09,000||swapped");
}

TEST(ParseLrcText, EachLineLastsUntilTheNext) {
    const std::string lrc = "[ti:Song]\n"
                            "[ar:Singer]\n"
                            "[00:01.00]first\n"
                            "[00:05.50][00:20.00]chorus\n"
                            "[00:10.25]<00:10.25>word <00:11.00>stamps\n"
                            "[00:12.00]\n"
                            "[0x:13.00]bad stamp\n"
                            "[75:00.00]late\n";
    // A line with two stamps gives two rows, sorted in by time: chorus runs from 5.5 to 10.25
    // seconds, and again from 20 seconds until the line at 75 minutes. The stamp without text at
    // 12 seconds makes no row but ends the one before it. Nothing follows the last line, so it
    // gets five seconds.
    const ParsedCues parsed = ParseLrcText(lrc);
    EXPECT_EQ(parsed.snapshot, "00:00:01,000||00:00:05,500||first\r\n"
                               "00:00:05,500||00:00:10,250||chorus\r\n"
                               "00:00:10,250||00:00:12,000||word stamps\r\n"
                               "00:00:20,000||01:15:00,000||chorus\r\n"
                               "01:15:00,000||01:15:05,000||late");
    EXPECT_EQ(parsed.unreadTimeLines, std::vector<int>{7});

    // A positive offset shows the lyrics sooner.
    EXPECT_EQ(ParseLrcText("[offset:+500]\n[00:02.00]a\n[00:03.00]b\n[00:04.00]").snapshot,
              "00:00:01,500||00:00:02,500||a\r\n00:00:02,500||00:00:03,500||b");
}

TEST(ReadSubtitleBytes, OutcomesAndTheirReports) {
    struct Case {
        const char* name;
        SubtitleFileKind kind;
        std::string bytes;
        SubtitleReadOutcome outcome;
        std::string snapshot;
        // Starts with two spaces because the import puts a prefix and the name in front of it. An
        // Empty outcome has no message.
        std::string report;
    };
    const std::string cue = "1\r\n00:00:01,000 --> 00:00:02,000\r\n";
    const Case cases[] = {
        {"UTF-8", SubtitleFileKind::Srt, cue + "好\r\n", SubtitleReadOutcome::Parsed,
         "00:00:01,000||00:00:02,000||好", "  解析成功！"},
        {"GBK", SubtitleFileKind::Srt, cue + TextToGbk("你好世界"), SubtitleReadOutcome::Parsed,
         "00:00:01,000||00:00:02,000||你好世界", "  解析成功！(GBK)"},
        {"skipped cues", SubtitleFileKind::Srt,
         cue + "a\r\n\r\n2\r\n00:00:03;000 --> 00:00:04;000\r\nb\r\n\r\n3\r\nx --> y\r\nc\r\n",
         SubtitleReadOutcome::Parsed, "00:00:01,000||00:00:02,000||a",
         "  解析成功！(跳过2条：第6、10行时间无法识别)"},
        {"GBK and skipped cues", SubtitleFileKind::Ass,
         "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,," + TextToGbk("你好") +
             "\nDialogue: 0,x,0:00:02.00,D,,0,0,0,,b\n",
         SubtitleReadOutcome::Parsed, "00:00:01,000||00:00:02,000||你好",
         "  解析成功！(GBK，跳过1条：第3行时间无法识别)"},
        {"empty", SubtitleFileKind::Srt, "\xEF\xBB\xBF\r\n", SubtitleReadOutcome::Empty, "", ""},
        {"text without a cue", SubtitleFileKind::Srt, "not subtitles\n",
         SubtitleReadOutcome::NoSubtitles, "", "  未找到字幕，未导入！"},
        {"undecodable", SubtitleFileKind::Lrc, "[00:01.00]\xFF\x81\n",
         SubtitleReadOutcome::Undecodable, "", "  无法识别文件的文字编码，未导入！"},
    };
    for (const auto& c : cases) {
        const SubtitleFileRead read = ReadSubtitleBytes(c.kind, c.bytes);
        EXPECT_EQ(read.outcome, c.outcome) << c.name;
        EXPECT_EQ(read.snapshot, c.snapshot) << c.name;
        EXPECT_EQ(SubtitleReadReport(read), c.report) << c.name;
    }
}

TEST(ReadSubtitleFile, KindByNameAndAMissingFile) {
    test::TempDir dir;
    test::WriteAll(dir / "a.VTT", "WEBVTT\n\n00:01.000 --> 00:02.000\nv\n");
    test::WriteAll(dir / "b.lrc", "[00:01.00]l\n[00:02.00]");
    test::WriteAll(dir / "c.ssa", "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,s\n");
    // ".txt" has no kind of its own, yet reading such a file falls back to SRT, so its cue is
    // found.
    test::WriteAll(dir / "d.txt", "00:00:01,000 --> 00:00:02,000\nt\n");
    EXPECT_EQ(ReadSubtitleFile(dir / "a.VTT").snapshot, "00:00:01,000||00:00:02,000||v");
    EXPECT_EQ(ReadSubtitleFile(dir / "b.lrc").snapshot, "00:00:01,000||00:00:02,000||l");
    EXPECT_EQ(ReadSubtitleFile(dir / "c.ssa").snapshot, "00:00:01,000||00:00:02,000||s");
    EXPECT_EQ(ReadSubtitleFile(dir / "d.txt").snapshot, "00:00:01,000||00:00:02,000||t");
    // The extension wins over ".srt" elsewhere in the path.
    EXPECT_EQ(SubtitleKindOfPath("/u/x.srt.d/song.LRC"), SubtitleFileKind::Lrc);
    // When the extension is not a known kind, ".srt" elsewhere in the path still decides.
    EXPECT_EQ(SubtitleKindOfPath("/u/x.srt.d/notes.txt"), SubtitleFileKind::Srt);
    EXPECT_EQ(SubtitleKindOfPath("/u/notes.txt"), std::nullopt);
    // A missing file comes back as an ordinary result with its own outcome, which the report then
    // words.
    const SubtitleFileRead missing = ReadSubtitleFile(dir / "missing.srt");
    EXPECT_EQ(missing.outcome, SubtitleReadOutcome::Unreadable);
    EXPECT_EQ(SubtitleReadReport(missing), "  读取失败(文件不存在)！");
}

TEST(ImportSubtitles, AFailedReadLeavesTheSourceAsItWas) {
    SourceState state;
    state.currentDraftName = "bad";
    state.sourcePrefix = "草稿：";
    state.store.Resize(2);
    state.store.Set(1, "00:00:00,000||00:00:01,000||one");
    state.store.Set(2, "00:00:00,000||00:00:01,000||two");
    state.currentTrack = 2;
    SubtitleList list;
    list.LoadTrack(state.store.Get(2));
    test::RecordingSink sink;
    bool rulesRan = false;
    // The false asks for replacement, which would leave a single track. A count still at 2 below
    // shows that the failure is handled before the store is changed.
    const TrackRange range =
        ImportSubtitles(ReadSubtitleBytes(SubtitleFileKind::Srt, "\xFF\x81\xFF"), false, state,
                        list, sink, [&](TrackStore&) { rulesRan = true; });
    EXPECT_EQ(range.upper, 2);
    EXPECT_EQ(range.current, 2);
    EXPECT_EQ(state.store.Count(), 2);
    EXPECT_EQ(state.sourcePrefix, "草稿：");
    EXPECT_EQ(list.RenderSnapshot(), "00:00:00,000||00:00:01,000||two");
    EXPECT_FALSE(rulesRan);
    // The message speaks of a file although the state keeps the draft's prefix.
    EXPECT_EQ(sink.outcomes,
              std::vector<std::string>{"文件：bad  无法识别文件的文字编码，未导入！"});
}

} // namespace
} // namespace vorlane
