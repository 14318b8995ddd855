/*
 * Checks the export command against the library code that a save uses: the same input is loaded
 * and saved in process, and the bytes must equal what the program prints or writes with --out.
 * Literal expectations beside these comparisons pin down times, line breaks, track choice and
 * rules, so an error shared by both paths would still show. The remaining tests cover the cases
 * that must write nothing, the exit codes, and real drafts whose outputs are counted back against
 * the loaded rows.
 */
#include "TestSupport.h"
#include "core/JsonDoc.h"
#include "core/SubtitleList.h"
#include "core/TextCut.h"
#include "drafts/DraftReader.h"
#include "subtitles/SrtImport.h"
#include "subtitles/SubtitleImport.h"
#include "subtitles/SubtitleSaver.h"
#include "support/Files.h"
#include "support/Gbk.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using test::ShellQuote;

struct FormatName {
    const char* name;
    SubtitleFormat format;
};
// Pairs the word given to --format with the format the saver takes; the loops below rely on this
// table to cover each format they compare.
const FormatName kFormats[] = {
    {"srt", SubtitleFormat::Srt},       {"ass", SubtitleFormat::Ass},
    {"bcc", SubtitleFormat::Bcc},       {"lrc", SubtitleFormat::Lrc},
    {"txt", SubtitleFormat::PlainText}, {"timed", SubtitleFormat::TimedText},
};

// Two text tracks and a 1080x1920 canvas.
const char* const kDraft = R"({"canvas_config":{"height":1920,"width":1080},
  "materials":{"texts":[{"id":"a","content":"[第一\n第二]"},{"id":"b","content":"[]"},
    {"id":"c","content":"<b>丙</b>"}]},
  "tracks":[{"type":"text","segments":[
    {"material_id":"a","target_timerange":{"start":1000000,"duration":1500000}},
    {"material_id":"b","target_timerange":{"start":3000000,"duration":1000000}}]},
    {"type":"text","segments":[
    {"material_id":"c","target_timerange":{"start":5000000,"duration":500000}}]}]})";

// A file read as the export reads it.
struct Source {
    SourceState state;
    SubtitleList list;
};

// Chooses the way in by file kind: a subtitle file is imported from its bytes, and anything else
// is read as a draft through its path. Reports go to a quiet sink, since only the resulting state
// and list are compared.
Source Load(const std::string& path) {
    Source source;
    source.state.currentDraftName = "saved";
    NullReportSink quiet;
    if (ClassifyDrop(path) == DropAction::ImportSubtitles) {
        ImportSrt(test::ReadAll(path), false, source.state, source.list, quiet);
    } else {
        source.state.currentDraftFile = path;
        ReadSubtitles(SourceKind::File, path, source.state, source.list, quiet);
    }
    return source;
}

// What SaveSubtitles writes for that source.
std::string SavedBytes(Source source, SubtitleFormat format, bool keep) {
    test::TempDir dir;
    SaveSettings settings;
    // The folder is handed over with its closing slash.
    settings.saveFolder = dir.path() + "/";
    settings.render.keepLineBreaks = keep;
    NullReportSink quiet;
    const SaveResult saved = SaveSubtitles(format, source.state, source.list, settings, quiet);
    // A save that wrote nothing gives an empty string, which would then differ from any export
    // that printed something.
    return saved.written ? test::ReadAll(saved.path) : std::string();
}

// Covers one draft in three ways: exact SRT bytes, each format with and without kept line breaks
// against a save, and the choice of track.
TEST(CliExport, WritesWhatASaveWrites) {
    test::TempDir dir;
    const std::string draft = dir / "my draft.json";
    test::WriteAll(draft, kDraft);
    std::string out, err;
    ASSERT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format srt", &out, &err), 0);
    // Times in the draft are microseconds: 1000000 plus a duration of 1500000 ends at 2500000,
    // written 00:00:02,500. The brackets around the first text are dropped, but a text that is
    // just [] stays as it is. The last cue has no blank line after it.
    EXPECT_EQ(out, "\xEF\xBB\xBF"
                   "1\r\n00:00:01,000 --> 00:00:02,500\r\n第一\r\n第二\r\n\r\n"
                   "2\r\n00:00:03,000 --> 00:00:04,000\r\n[]\r\n");
    // Progress goes to standard error, which keeps standard output free for the subtitles alone.
    EXPECT_TRUE(err.starts_with("文件：my draft  读取中\n")) << err;

    for (const auto& f : kFormats) {
        for (const bool keep : {false, true}) {
            const std::string target = dir / (std::string("out.") + f.name);
            ASSERT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format " + f.name +
                                   " --out " + ShellQuote(target) + (keep ? " --keep-breaks" : "")),
                      0)
                << f.name;
            EXPECT_EQ(test::ReadAll(target), SavedBytes(Load(draft), f.format, keep)) << f.name;
        }
    }
    ASSERT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format ass", &out), 0);
    EXPECT_NE(out.find("PlayResX: 1080\r\nPlayResY: 1920\r\n"), std::string::npos);
    // The ASS output also holds the second track, although no track was asked for. Its segment
    // starts at 5000000 and lasts 500000, hence 5.00 to 5.50, and the b tags around the text are
    // gone.
    EXPECT_NE(out.find("Dialogue: 2,0:00:05.00,0:00:05.50,Default-Head,,0,0,0,,"
                       "{\\fad(120,120)}丙\r\n"),
              std::string::npos);

    // --track picks the shown track, clamped to the tracks there are.
    ASSERT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format timed --track 7", &out), 0);
    // Track 7 of two is clamped to the second, so the line comes from the segment that starts at 5
    // seconds.
    EXPECT_EQ(out, "00:00:05,000 --> 00:00:05,500 丙");
    ASSERT_EQ(
        test::RunCli("export " + ShellQuote(draft) + " --format txt --track 0 --keep-breaks", &out),
        0);
    // Track 0 is clamped to the first. With --keep-breaks the break inside a subtitle is written
    // as a backslash and the letter n, so each subtitle still takes one line.
    EXPECT_EQ(out, "第一\\n第二\r\n[]");
}

// An SRT file has no canvas, so the ASS header must fall back to 1280 by 720. The break inside the
// cue becomes the ASS mark \N.
TEST(CliExport, SrtFileIsImportedAsTheOnlyTrack) {
    const std::string srt = test::FixturePath("subtitles/lf-only.srt");
    std::string out, err;
    ASSERT_EQ(test::RunCli("export " + ShellQuote(srt) + " --format ass", &out, &err), 0);
    EXPECT_NE(out.find("PlayResX: 1280\r\nPlayResY: 720\r\n"), std::string::npos);
    EXPECT_NE(out.find("Dialogue: 1,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\fad(120,120)}"
                       "你好\\N世界\r\n"),
              std::string::npos);
    EXPECT_EQ(err, "文件：lf-only  解析成功！\n");
    for (const auto& f : kFormats) {
        ASSERT_EQ(test::RunCli("export " + ShellQuote(srt) + " --format " + f.name, &out), 0);
        EXPECT_EQ(out, SavedBytes(Load(srt), f.format, false)) << f.name;
    }
}

// The second cue ends at 4 seconds but starts at 5. One such row stops the whole export: the valid
// first row is not written either, and the message gives the number of the bad row.
TEST(CliExport, RowsWithInvalidTimesWriteNothing) {
    test::TempDir dir;
    const std::string srt = dir / "bad.srt";
    test::WriteAll(srt, "1\n00:00:01,000 --> 00:00:02,000\nfine\n\n"
                        "2\n00:00:05,000 --> 00:00:04,000\nbackwards\n");
    std::string out, err;
    EXPECT_EQ(test::RunCli("export " + ShellQuote(srt) + " --format srt --out " +
                               ShellQuote(dir / "bad out.srt"),
                           &out, &err),
              1);
    EXPECT_FALSE(IsFile(dir / "bad out.srt"));
    EXPECT_NE(err.find("文件：bad  保存失败(第2行时间无效)！"), std::string::npos) << err;
}

TEST(CliExport, RulesOfAConfigClassApplyToEveryTrackBeforeRendering) {
    test::TempDir dir;
    const std::string draft = dir / "rules.json";
    test::WriteAll(draft, R"({"materials":{"texts":[{"id":"a","content":"[嗯的确是啊]"},
        {"id":"b","content":"[的确00]"}]},"tracks":[
        {"type":"text","segments":[{"material_id":"a","target_timerange":{"start":0,"duration":1000000}}]},
        {"type":"text","segments":[{"material_id":"b","target_timerange":{"start":0,"duration":1000000}}]}]})");
    // 嗯 deleted and 的确 -> 确实 are ticked; 啊 is not; the class B turns digits into x.
    test::WriteAll(
        dir / "config",
        TextToGbk("[修改]\r\n默认=1||嗯||(/*)0||啊||(/*)1||的确||确实\r\nB=1||[0-9]||x\r\n"));
    std::string out, err;
    ASSERT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format txt --rules " +
                               ShellQuote(dir / "config"),
                           &out, &err),
              0);
    // Traced through the ticked rules: 嗯的确是啊 loses 嗯, then 的确 becomes 确实, giving 确实是啊. The final 啊
    // stays because its rule is switched off.
    EXPECT_EQ(out, "确实是啊");
    ASSERT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format timed --track 2 --rules " +
                               ShellQuote(dir / "config"),
                           &out),
              0);
    // The second track was not the one shown by default, yet its 的确00 has also become 确实00.
    EXPECT_EQ(out, "00:00:00,000 --> 00:00:01,000 确实00");
    // Patterns change the text only: the digits of the times stay.
    ASSERT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format timed --track 2 --rules " +
                               ShellQuote(dir / "config") + " --class B",
                           &out),
              0);
    // With class B the rules of the default class do not run, so 的确 stays and just the two digits
    // of the text change.
    EXPECT_EQ(out, "00:00:00,000 --> 00:00:01,000 的确xx");

    // An unknown class and a missing rules file are failures of the input and exit 1; --class
    // without --rules is a wrong command line and exits 2.
    EXPECT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format txt --rules " +
                               ShellQuote(dir / "config") + " --class 没有",
                           &out, &err),
              1);
    EXPECT_NE(err.find("没有"), std::string::npos);
    EXPECT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format txt --rules " +
                               ShellQuote(dir / "missing"),
                           &out, &err),
              1);
    EXPECT_EQ(test::RunCli("export " + ShellQuote(draft) + " --format txt --class B", &out, &err),
              2);
}

TEST(CliExport, NoRowsNoFileAndTheExitCodes) {
    test::TempDir dir;
    test::WriteAll(dir / "empty.json", R"({"tracks":[]})");
    test::WriteAll(dir / "d.json", kDraft);
    std::string out, err;
    // Nothing to write is no success.
    EXPECT_EQ(test::RunCli("export " + ShellQuote(dir / "empty.json") + " --format srt --out " +
                               ShellQuote(dir / "x.srt"),
                           &out, &err),
              1);
    EXPECT_FALSE(IsFile(dir / "x.srt"));
    EXPECT_NE(err.find("nothing written"), std::string::npos) << err;
    // A subtitle file without cues must behave like a draft without tracks: exit 1 and no output
    // file.
    EXPECT_EQ(test::RunCli("export " + ShellQuote(test::FixturePath("subtitles/empty.srt")) +
                               " --format bcc --out " + ShellQuote(dir / "y.bcc"),
                           &out, &err),
              1);
    EXPECT_FALSE(IsFile(dir / "y.bcc"));

    EXPECT_EQ(
        test::RunCli("export " + ShellQuote(dir / "missing.json") + " --format srt", &out, &err),
        1);
    EXPECT_NE(err.find("cannot read"), std::string::npos);
    // A folder given as the input is refused with the same exit code as a missing file.
    EXPECT_EQ(test::RunCli("export " + ShellQuote(dir.path()) + " --format srt", &out, &err), 1);
    EXPECT_EQ(test::RunCli("export " + ShellQuote(dir / "d.json") + " --format srt --out " +
                               ShellQuote(dir / "no/such/folder/x.srt"),
                           &out, &err),
              1);
    EXPECT_NE(err.find("cannot write"), std::string::npos);

    // Each line breaks the command's form: no input, no format, an unknown format, two inputs, a
    // track that is no number, an option without its value, an unknown option. These exit 2, where
    // a failed read or write exits 1.
    const char* usage[] = {
        "export",
        "export d.json",
        "export d.json --format vtt",
        "export d.json e.json --format srt",
        "export d.json --format srt --track two",
        "export d.json --format",
        "export d.json --format srt --bogus",
    };
    for (const char* args : usage) {
        EXPECT_EQ(test::RunCli(args, &out, &err), 2) << args;
    }
}

// Real drafts: every format renders, and the SRT, BCC and ASS outputs hold every subtitle.
TEST(CliExport, EveryRealDraftInEveryFormat) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    const char* files[] = {"capcut-1.5.0-win-markup.draft_content.json",
                           "capcut-2.2.0-mac-markup.draft_info.json",
                           "capcut-5.9.1-mac-zh-301subs.draft_info.json",
                           "capcut-6.2.0-win-en-texts.draft_content.json",
                           "jianying-5.4.5-mac-zh-subtitles.draft_info.json"};
    for (const char* name : files) {
        const std::string path = test::RealFixturesDir() + "/" + name;
        // Loaded once per draft and shared by all formats. SavedBytes takes its source by value,
        // so a save cannot alter what the next format is compared with.
        const Source source = Load(path);
        const SourceState& state = source.state;
        const SubtitleList& list = source.list;
        // Without rows, the counts compared below would match at zero and prove nothing.
        ASSERT_GT(list.RowCount(), 0) << name;

        for (const auto& f : kFormats) {
            std::string out;
            ASSERT_EQ(test::RunCli("export " + ShellQuote(path) + " --format " + f.name, &out), 0)
                << name << " " << f.name;
            EXPECT_EQ(out, SavedBytes(source, f.format, false)) << name << " " << f.name;
            if (f.format == SubtitleFormat::Srt) {
                SubtitleList back;
                // Parses the exported text again, so the count covers what a reader of the file
                // would get back.
                back.LoadTrack(ParseSrt(out));
                EXPECT_EQ(back.RowCount(), list.RowCount()) << name;
            } else if (f.format == SubtitleFormat::Bcc) {
                JsonDoc bcc;
                ASSERT_TRUE(bcc.Parse(out)) << name;
                EXPECT_EQ(bcc.GetCount("body"), list.RowCount()) << name;
            } else if (f.format == SubtitleFormat::Ass) {
                // ASS holds the subtitles of all tracks, unlike the SRT and BCC outputs, which are
                // compared with the shown list. The expected number is therefore summed over the
                // store, whose tracks are numbered from 1 and hold one line per subtitle.
                int lines = 0;
                for (int t = 1; t <= state.store.Count(); ++t) {
                    lines += static_cast<int>(CutText(state.store.Get(t), "\r\n").size());
                }
                int events = 0;
                // The line break in front makes sure that only a Dialogue at the start of a line
                // is counted, not the same word inside a subtitle's text.
                for (std::size_t at = out.find("\r\nDialogue: "); at != std::string::npos;
                     at = out.find("\r\nDialogue: ", at + 1)) {
                    ++events;
                }
                EXPECT_EQ(events, lines) << name;
            }
        }
    }
}

} // namespace
} // namespace vorlane
