/*
 * Checks how subtitle rows become files: the name taken from the draft or its media, the bytes of
 * the chosen format, and the report sent to the sink. A draft's meta file gives MaterialName its
 * names, SaveFileName turns the source state and settings into a file name, and SaveSubtitles or
 * SaveSubtitlesAs then writes and reports. Save tests build a SourceState, a SubtitleList and a
 * SaveSettings in a TempDir, then compare the file on disk with the messages kept by a
 * RecordingSink. Each failure test ties a missing file to the exact cause shown to the user. The
 * last tests feed rendered SRT back through ParseSrt to show which texts survive the trip.
 */
#include "subtitles/SubtitleSaver.h"

#include "TestSupport.h"
#include "subtitles/RecordingSink.h"
#include "subtitles/SrtImport.h"
#include "support/FileFaults.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorlane {
namespace {

// A draft folder holding a document and a meta file with the given media file names.
std::string DraftWithMaterials(const test::TempDir& dir, const std::string& document,
                               const std::vector<std::string>& materials) {
    std::string values;
    // Names go into the JSON unescaped, so a name with a quote or a backslash would break the meta
    // file. The comma is written only between entries, and an empty list gives a valid empty
    // array.
    for (const auto& name : materials) {
        values += (values.empty() ? "" : ",") + std::string(R"({"extra_info":")") + name +
                  R"(","type":0})";
    }
    // The type 1 group is a decoy: x.mp3 must not turn up in any material name, even when the type
    // 0 group is empty.
    test::WriteAll(dir / "draft/draft_meta_info.json",
                   R"({"draft_materials":[{"type":0,"value":[)" + values +
                       R"(]},{"type":1,"value":[{"extra_info":"x.mp3"}]}],"draft_name":"d"})");
    // The document is an empty object, so a name found later can only have come from the meta
    // file.
    test::WriteAll(dir / ("draft/" + document), "{}");
    return dir / ("draft/" + document);
}

TEST(MaterialName, NamingStylesFromTheMetaFile) {
    test::TempDir dir;
    const std::string content =
        DraftWithMaterials(dir, "draft_content.json", {"a.mp4", "b.final.mov", "c", "中文.png"});
    // Style 1 takes the first material alone and style 2 joins them with a full-width slash, which
    // may stand in a file name. Only the last extension goes: b.final.mov becomes b.final, and c,
    // which has none, stays as it is. Style 0 asks for no material name, so it gives an empty
    // string.
    EXPECT_EQ(MaterialName(content, 1), "a");
    EXPECT_EQ(MaterialName(content, 2), "a／b.final／c／中文");
    EXPECT_EQ(MaterialName(content, 0), "");
    EXPECT_EQ(MaterialName("", 2), "");
    // Newer drafts name their document draft_info.json; the meta file is the same.
    EXPECT_EQ(MaterialName(dir / "draft/draft_info.json", 2), "a／b.final／c／中文");
    // No meta file lies in this folder; the result is an empty name, not an error, and
    // SaveFileName relies on that to fall back to the draft name.
    EXPECT_EQ(MaterialName(dir / "elsewhere/draft_content.json", 1), "");

    test::TempDir empty;
    EXPECT_EQ(MaterialName(DraftWithMaterials(empty, "draft_content.json", {}), 1), "");
}

TEST(MaterialName, RealMetaFile) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    test::TempDir dir;
    test::WriteAll(
        dir / "draft_meta_info.json",
        test::ReadAll(test::RealFixturesDir() + "/capcut-1.5.0-win.draft_meta_info.json"));
    // The document itself is not created here: only the folder of the given path matters for
    // finding the meta file.
    EXPECT_EQ(MaterialName(dir / "draft_content.json", 1),
              "Animal Crossing Instrumentals Playlist(1)");
}

TEST(SafeFileName, NamesCannotSteerThePath) {
    struct Case {
        const char* name;
        const char* safe;
    };
    // Separators, reserved characters and control characters each become one underscore, and so
    // does a path component that is exactly two dots. "../../evil" therefore yields four
    // underscores: two for the dot pairs and two for the slashes. Dots inside a longer component,
    // as in a..b, are kept, and so is the full-width slash that joins material names.
    const Case cases[] = {
        {"我的草稿 1", "我的草稿 1"},
        {"a／b／c", "a／b／c"},
        {"../../evil", "____evil"},
        {"..\\x", "__x"},
        {"..", "_"},
        {"a..b", "a..b"},
        {"/etc/passwd", "_etc_passwd"},
        {"C:\\Windows", "C__Windows"},
        {"what? *really* <x> \"y\" |z|", "what_ _really_ _x_ _y_ _z_"},
        {"tab\there\nnew\x7F", "tab_here_new_"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
    }
}

TEST(SaveFileName, NameByStyleWithTheGbkCut) {
    test::TempDir dir;
    std::string chinese;
    // 130 characters take 260 bytes in GBK, more than the 256 that folder and name may share, so
    // the cut must happen.
    for (int i = 0; i < 130; ++i) {
        chinese += "字";
    }
    const std::string content = DraftWithMaterials(dir, "draft_content.json", {chinese + ".mp4"});
    SourceState state;
    state.currentDraftName = "草稿 A";
    state.currentDraftFile = content;

    SaveSettings settings;
    settings.saveFolder = "D:\\字幕\\ab\\"; // 11 GBK bytes: 245 left, 122 whole characters
    settings.namingStyle = 1;
    std::string cut;
    for (int i = 0; i < 122; ++i) {
        cut += "字";
    }
    // 245 bytes hold 122 two-byte characters with one byte over, and that odd byte is dropped
    // rather than half a character kept. The extension is added after the cut and is not counted
    // in it.
    EXPECT_EQ(SaveFileName(SubtitleFormat::Lrc, state, settings), cut + ".lrc");

    // The two text formats never share a name: the timed one says so.
    settings.namingStyle = 0;
    EXPECT_EQ(SaveFileName(SubtitleFormat::PlainText, state, settings), "草稿 A.txt");
    EXPECT_EQ(SaveFileName(SubtitleFormat::TimedText, state, settings), "草稿 A(带轴).txt");
    // Without a material the draft name is used, uncut.
    settings.namingStyle = 2;
    // With no meta file beside this path, style 2 finds no material and the name comes from the
    // draft, all 130 characters of it.
    state.currentDraftFile = dir / "nowhere/draft_content.json";
    state.currentDraftName = chinese;
    EXPECT_EQ(SaveFileName(SubtitleFormat::Srt, state, settings), chinese + ".srt");
}

TEST(SaveReportText, PerAutoSaveMode) {
    struct Case {
        int mode;
        const char* report;
    };
    // Only mode 2 puts the time into its report; the other modes are given the same time text and
    // leave it out. Mode 0 is the plain message, and modes 1, 3, 4 and 5 share the wording for a
    // first save.
    const Case cases[] = {
        {0, "草稿：a.srt  保存成功！"},
        {1, "草稿：a.srt  首次保存成功！"},
        {2, "草稿：a.srt定时保存成功！2022年4月20日10时5分3秒"},
        {3, "草稿：a.srt  首次保存成功！"},
        {4, "草稿：a.srt  首次保存成功！"},
        {5, "草稿：a.srt  首次保存成功！"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaveReportText("草稿：", "a.srt", c.mode, "2022年4月20日10时5分3秒"), c.report)
            << c.mode;
    }
}

SubtitleList TwoRows() {
    // （hh） marks a line break inside a row's text. What it becomes depends on the format: a real
    // line break in SRT, a space in LRC, and a literal backslash and n in plain text when line
    // breaks are kept.
    SubtitleList list;
    list.Reset({SubtitleRow::Make("00:00:01,000", "00:00:02,000", "你好（hh）世界"),
                SubtitleRow::Make("00:00:03,000", "00:00:04,000", "second")});
    return list;
}

TEST(SaveSubtitles, WritesIntoTheSaveFolderAndReports) {
    test::TempDir dir;
    SourceState state;
    // The draft name tries to climb out of the save folder. It must pass through the same
    // replacement as SafeFileName, so the file lands inside the folder under two underscores.
    state.currentDraftName = "../我的草稿";
    state.sourcePrefix = "草稿：";
    const SubtitleList list = TwoRows();
    SaveSettings settings;
    // The folder setting carries its own trailing separator.
    settings.saveFolder = dir.path() + "/";
    test::RecordingSink sink;

    const SaveResult srt = SaveSubtitles(SubtitleFormat::Srt, state, list, settings, sink);
    ASSERT_TRUE(srt.written);
    EXPECT_EQ(srt.fileName, "__我的草稿.srt");
    EXPECT_EQ(test::ReadAll(dir / "__我的草稿.srt"),
              "\xEF\xBB\xBF"
              "1\r\n00:00:01,000 --> 00:00:02,000\r\n你好\r\n世界\r\n\r\n"
              "2\r\n00:00:03,000 --> 00:00:04,000\r\nsecond\r\n");
    EXPECT_EQ(sink.outcomes, std::vector<std::string>{"草稿：__我的草稿.srt  保存成功！"});

    // A folder text ending in a backslash works too; only SRT gets the byte order mark.
    settings.saveFolder = dir.path() + "\\";
    settings.autoSaveMode = 2;
    settings.render.keepLineBreaks = true;
    ASSERT_TRUE(SaveSubtitles(SubtitleFormat::PlainText, state, list, settings, sink).written);
    // Plain text has neither a byte order mark nor a line break after its last row.
    EXPECT_EQ(test::ReadAll(dir / "__我的草稿.txt"), "你好\\n世界\r\nsecond");
    ASSERT_EQ(sink.outcomes.size(), 2u);
    EXPECT_TRUE(sink.outcomes[1].starts_with("草稿：__我的草稿.txt定时保存成功！"));
    // The time comes from the running clock, so only the fixed start of the report and the
    // presence of a year can be checked.
    EXPECT_NE(sink.outcomes[1].find("年"), std::string::npos);
}

TEST(SaveSubtitles, NothingForAnEmptyList) {
    test::TempDir dir;
    SourceState state;
    state.currentDraftName = "x";
    SaveSettings settings;
    settings.saveFolder = dir.path() + "/";
    test::RecordingSink sink;
    // An empty list is not treated as a failure: nothing is written and nothing is reported,
    // unlike the failed writes below, which must give a cause.
    EXPECT_FALSE(SaveSubtitles(SubtitleFormat::Srt, state, SubtitleList(), settings, sink).written);
    EXPECT_FALSE(IsFile(dir / "x.srt"));
    EXPECT_TRUE(sink.outcomes.empty());
}

// A save that writes nothing says so and why, by the save button and by save-as alike, so no
// earlier success stays on screen.
TEST(SaveSubtitles, AFailedWriteSaysWhy) {
    test::TempDir dir;
    SourceState state;
    state.currentDraftName = "x";
    state.sourcePrefix = "文件：";
    struct Case {
        const char* name;
        std::string folder;
        int failingWrite; // 0: none injected
        const char* cause;
    };
    const Case cases[] = {
        {"folder missing", dir / "missing folder", 0, nullptr}, // named with the folder, below
        {"disk full", dir.path(), 1, "磁盘已满"},
        {"disk full on the rename", dir.path(), 3, "磁盘已满"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The missing folder's message contains the temporary path, so it can't be a constant in
        // the table. It names the folder without the trailing slash that the setting has.
        const std::string cause = c.cause ? std::string(c.cause) : "文件夹不存在：" + c.folder;
        SaveSettings settings;
        settings.saveFolder = c.folder + "/";
        test::RecordingSink sink;
        FileFaults faults;
        faults.FailNthWrite(c.failingWrite);
        EXPECT_FALSE(
            SaveSubtitles(SubtitleFormat::Srt, state, TwoRows(), settings, sink, &faults).written);
        // Armed again so that save-as meets the failure at the same step as the save before it.
        faults.FailNthWrite(c.failingWrite);
        EXPECT_FALSE(SaveSubtitlesAs(SubtitleFormat::Srt, c.folder + "/y.srt", state, TwoRows(),
                                     settings, sink, &faults));
        // Even when the failure comes as late as the rename, no file may be left under the final
        // name.
        EXPECT_FALSE(IsFile(c.folder + "/x.srt"));
        EXPECT_EQ(sink.outcomes, (std::vector<std::string>{
                                     "文件：x.srt  保存失败(" + cause + ")！",
                                     "文件：另存为 y.srt  失败(" + cause + ")！",
                                 }));
    }
}

// Root writes into any folder: run as nobody by scripts/test-unprivileged.
TEST(SaveSubtitles, AReadOnlyFolderIsNamedAsSuch) {
    VORLANE_REQUIRE_DENYING_PERMISSIONS();
    test::TempDir dir;
    const std::string folder = dir / "locked";
    // The folder exists, so the cause must be the denied permission and not the missing folder.
    // Read and execute let it be listed and entered, but no file can be created in it.
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    SourceState state;
    state.currentDraftName = "x";
    state.sourcePrefix = "草稿：";
    SaveSettings settings;
    settings.saveFolder = folder + "/";
    test::RecordingSink sink;
    EXPECT_FALSE(SaveSubtitles(SubtitleFormat::Srt, state, TwoRows(), settings, sink).written);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(sink.outcomes, std::vector<std::string>{"草稿：x.srt  保存失败(没有权限)！"});
}

TEST(SaveAs, ProposalAndReport) {
    SourceState state;
    state.currentDraftName = "草稿";
    state.sourcePrefix = "草稿：";
    SaveSettings settings;
    struct Case {
        SubtitleFormat format;
        const char* extension;
        const char* filter;
    };
    const Case cases[] = {
        {SubtitleFormat::Srt, "srt", "字幕文件(*.srt)|*.srt"},
        {SubtitleFormat::Ass, "ass", "字幕文件(*.ass)|*.ass"},
        {SubtitleFormat::Bcc, "bcc", "字幕文件(*.bcc)|*.bcc"},
        {SubtitleFormat::Lrc, "lrc", "歌词文件(*.lrc)|*.lrc"},
        {SubtitleFormat::PlainText, "txt", "文本文件(*.txt)|*.txt"},
        {SubtitleFormat::TimedText, "txt", "文本文件(*.txt)|*.txt"},
    };
    for (const auto& c : cases) {
        // The two text formats share extension and filter, so only the suffix in the proposed name
        // tells them apart.
        const SaveAsProposal proposal = ProposeSaveAs(c.format, state, settings);
        EXPECT_EQ(proposal.defaultExtension, c.extension);
        EXPECT_EQ(proposal.filter, c.filter);
        EXPECT_EQ(proposal.fileName,
                  std::string(c.format == SubtitleFormat::TimedText ? "草稿(带轴)." : "草稿.") +
                      c.extension);
    }
    // Names up to 128 GBK bytes pass whole; longer ones are cut to 256 minus their length.
    state.currentDraftName = std::string(128, 'a');
    EXPECT_EQ(ProposeSaveAs(SubtitleFormat::Srt, state, settings).fileName,
              std::string(128, 'a') + ".srt");
    // 256 - 130 leaves 126 bytes; 128 is the turning point because there the length and what
    // remains are equal. Unlike SaveFileName, which left a long draft name whole, the proposal
    // limits draft names too.
    state.currentDraftName = std::string(130, 'b');
    EXPECT_EQ(ProposeSaveAs(SubtitleFormat::Srt, state, settings).fileName,
              std::string(126, 'b') + ".srt");

    test::TempDir dir;
    state.currentDraftName = "草稿";
    test::RecordingSink sink;
    ASSERT_TRUE(
        SaveSubtitlesAs(SubtitleFormat::Lrc, dir / "我的.lrc", state, TwoRows(), settings, sink));
    // Each row gives two tags, its start with the text and its end with nothing after it, so a
    // line disappears when its time is over. Times are in hundredths of a second.
    EXPECT_EQ(test::ReadAll(dir / "我的.lrc"),
              "[00:01.00]你好 世界\r\n[00:02.00]\r\n[00:03.00]second\r\n[00:04.00]");
    EXPECT_EQ(sink.outcomes, std::vector<std::string>{"草稿：另存为 我的.lrc  成功！"});
    EXPECT_FALSE(SaveSubtitlesAs(SubtitleFormat::Lrc, dir / "none.lrc", state, SubtitleList(),
                                 settings, sink));
    // Still one outcome: saving an empty list under a chosen name returns false without a report,
    // as the plain save does.
    EXPECT_EQ(sink.outcomes.size(), 1u);
}

TEST(SrtRoundTrip, SavedWithoutKeepOptionComesBackAsTheSameRows) {
    SubtitleList list;
    list.Reset({SubtitleRow::Make("00:00:01,000", "00:00:02,000", "一（hh）二"),
                SubtitleRow::Make("00:00:02,000", "00:00:03,000", ""),
                SubtitleRow::Make("00:00:03,000", "00:00:04,000", "A（hh）（hh）B"),
                SubtitleRow::Make("01:00:00,000", "100:00:00,999", "  spaced  "),
                SubtitleRow::Make("00:00:05,000", "00:00:06,000", "")});
    SourceState state;
    // Rendering turns the mark in the first row into a line break, and ParseSrt turns it back. The
    // third row returns as A alone, because the B after the blank line is lost as well. The fourth
    // shows that a three-digit hour and the spaces around a text survive.
    const std::string bytes = EncodeSubtitleFile(
        SubtitleFormat::Srt, RenderForSave(SubtitleFormat::Srt, state, list, RenderSettings()));
    SubtitleList back;
    back.LoadTrack(ParseSrt(bytes));
    // Empty rows are not saved and do not return. A blank line inside a subtitle ends its cue
    // in any SRT reader, so the empty middle line of the third row is lost with it.
    EXPECT_EQ(back.Rows(), (std::vector<SubtitleRow>{
                               SubtitleRow::Make("00:00:01,000", "00:00:02,000", "一（hh）二"),
                               SubtitleRow::Make("00:00:03,000", "00:00:04,000", "A"),
                               SubtitleRow::Make("01:00:00,000", "100:00:00,999", "  spaced  ")}));
}

// A row whose times do not parse or end before they start never reaches a file, in any format.
TEST(SaveSubtitles, RefusesRowsWithInvalidTimes) {
    test::TempDir dir;
    SourceState state;
    state.currentDraftName = "x";
    state.sourcePrefix = "文件：";
    // Track 1 is the shown track and its stored text is empty, so the row named in the reports
    // must come from the list, for ASS as well.
    state.store.Insert(1, {});
    state.currentTrack = 1;
    SaveSettings settings;
    settings.saveFolder = dir.path() + "/";
    struct Case {
        const char* name;
        const char* start;
        const char* end;
    };
    // Each row breaks one rule. The out-of-range one has equal start and end, so it can't be
    // refused for its order, and the garbage one has a valid end.
    const Case rows[] = {
        {"garbage", "abc", "00:00:04,000"},
        {"out of range", "99:99:99,999", "99:99:99,999"},
        {"end before start", "00:00:05,000", "00:00:04,000"},
    };
    const SubtitleFormat formats[] = {SubtitleFormat::Srt,       SubtitleFormat::Ass,
                                      SubtitleFormat::Bcc,       SubtitleFormat::Lrc,
                                      SubtitleFormat::PlainText, SubtitleFormat::TimedText};
    for (const auto& row : rows) {
        SubtitleList list;
        // A valid row comes first to show that one bad row refuses the whole file. Rows are
        // counted from 1 in the report, hence row 2.
        list.Reset({SubtitleRow::Make("00:00:01,000", "00:00:02,000", "fine"),
                    SubtitleRow::Make(row.start, row.end, "bad")});
        for (const SubtitleFormat format : formats) {
            test::RecordingSink sink;
            const SaveResult result = SaveSubtitles(format, state, list, settings, sink);
            EXPECT_FALSE(result.written) << row.name;
            // The result carries the intended path and file name even when nothing was written, so
            // the check looks at the very file that would have been made.
            EXPECT_FALSE(IsFile(result.path)) << row.name << " " << result.path;
            EXPECT_EQ(sink.outcomes, std::vector<std::string>{"文件：" + result.fileName +
                                                              "  保存失败(第2行时间无效)！"})
                << row.name;
            EXPECT_FALSE(SaveSubtitlesAs(format, dir / "chosen.srt", state, list, settings, sink));
            EXPECT_FALSE(IsFile(dir / "chosen.srt"));
        }
    }

    // ASS writes every track: a bad row in a track not shown refuses it too, named with its
    // track; the other formats write the shown list only.
    state.store.Insert(2, "00:00:01,000||00:00:00,500||bad");
    SubtitleList fine;
    fine.Reset({SubtitleRow::Make("00:00:01,000", "00:00:02,000", "fine")});
    test::RecordingSink sink;
    EXPECT_FALSE(SaveSubtitles(SubtitleFormat::Ass, state, fine, settings, sink).written);
    EXPECT_EQ(sink.outcomes,
              std::vector<std::string>{"文件：x.ass  保存失败(第2轨第1行时间无效)！"});
    EXPECT_TRUE(SaveSubtitles(SubtitleFormat::Srt, state, fine, settings, sink).written);
}

// A text holding "||" reaches every format whole, and an SRT brings it back.
TEST(RenderForSave, TextsKeepTheirSeparatorsInEveryFormat) {
    SourceState state;
    state.store.Insert(1, {});
    state.currentTrack = 1;
    SubtitleList list;
    // Only the first two separators split off the times; whatever follows the third field's start
    // is text. In the second row the four bars are one separator and then a text that itself
    // begins with "||".
    list.LoadTrack("00:00:01,000||00:00:02,000||A||B 甲||乙\r\n00:00:03,000||00:00:04,000||||开头");
    ASSERT_EQ(list.RowCount(), 2);
    const SubtitleFormat formats[] = {SubtitleFormat::Srt,       SubtitleFormat::Ass,
                                      SubtitleFormat::Bcc,       SubtitleFormat::Lrc,
                                      SubtitleFormat::PlainText, SubtitleFormat::TimedText};
    for (const SubtitleFormat format : formats) {
        const std::string text = RenderForSave(format, state, list, RenderSettings());
        EXPECT_NE(text.find("A||B 甲||乙"), std::string::npos) << static_cast<int>(format) << text;
        EXPECT_NE(text.find("||开头"), std::string::npos) << static_cast<int>(format) << text;
    }
    const std::string srt = EncodeSubtitleFile(
        SubtitleFormat::Srt, RenderForSave(SubtitleFormat::Srt, state, list, RenderSettings()));
    // The snapshots can match exactly because neither text is empty or holds a blank line, the two
    // things an SRT loses.
    EXPECT_EQ(ParseSrt(srt), list.RenderSnapshot());
}

} // namespace
} // namespace vorlane
