// The streaming overwrite against the tree-based one it replaced: for every draft and store,
// the same outcome, reports, backup and, byte for byte, the same document (ids drawn from one
// fixed sequence for both).
#include "OverwriteReference.h"

#include "TestSupport.h"
#include "core/JsonDoc.h"
#include "core/TimeText.h"
#include "draftgen/DraftGenerator.h"
#include "drafts/DraftReader.h"
#include "drafts/MaterialId.h"
#include "drafts/Overwrite.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>

namespace vorlane {
namespace {

// Ids of JianYing's form from a fixed seed.
std::function<std::string()> FixedIds(std::uint32_t seed) {
    return [generator = std::mt19937(seed)]() mutable {
        static constexpr char kChars[] =
            "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string id;
        for (const int group : {8, 4, 4, 4, 12}) {
            if (!id.empty()) {
                id.push_back('-');
            }
            for (int i = 0; i < group; ++i) {
                id.push_back(kChars[generator() % 62]);
            }
        }
        return id;
    };
}

using Overwriter = OverwriteOutcome (*)(const std::string&, const std::string&, const TrackStore&,
                                        std::string_view, ReportSink&, RestoreRecord&,
                                        std::string_view, const OverwriteOptions&);

// Everything an overwrite leaves behind.
struct Result {
    OverwriteOutcome outcome{};
    std::optional<std::string> draft;
    std::optional<std::string> backup;
    std::vector<std::string> backupFolder; // names of what is in it
    std::vector<std::string> draftFolder;  // the same
    std::vector<std::string> outcomes;
    std::vector<std::string> progress;
    bool recorded = false; // the restore record names the draft
};

// What a backup folder is before the overwrite.
enum class BackupFolder { Ready, Missing, HistoryTakenByAFile };

Result RunOverwrite(Overwriter overwrite, std::string_view document, const TrackStore& store,
                    BackupFolder folder = BackupFolder::Ready, std::size_t pieceSize = 0) {
    test::TempDir dir;
    const std::string path = dir / "草稿/draft_content.json";
    const std::string backups = dir / "backup";
    test::WriteAll(path, document);
    if (folder != BackupFolder::Missing) {
        std::filesystem::create_directories(backups);
    }
    if (folder == BackupFolder::HistoryTakenByAFile) {
        test::WriteAll(BackupHistoryFolder(backups, path), "x");
    }
    OverwriteOptions options;
    options.pieceSize = pieceSize;
    options.newId = FixedIds(20240601);
    test::RecordingReportSink sink;
    RestoreRecord record;
    Result result;
    result.outcome = overwrite("草稿", path, store, backups, sink, record, "文件：", options);
    result.draft = ReadFileBytes(path);
    if (const auto latest = LatestBackup(backups, path)) {
        result.backup = ReadFileBytes(*latest);
    }
    // The history's folder is named after the draft's path, which differs from run to run.
    const std::string history = BackupHistoryFolder(backups, path).substr(backups.size() + 1);
    const std::string historyName = test::Slashed(history); // as the tree names it
    for (const auto& [name, bytes] : test::ReadTree(backups)) {
        result.backupFolder.push_back(
            name.starts_with(historyName) ? "<history>" + name.substr(historyName.size()) : name);
    }
    for (const auto& [name, bytes] : test::ReadTree(dir / "草稿")) {
        result.draftFolder.push_back(name);
    }
    // Reports may name the backup folder and the history, which differ from run to run too.
    for (std::string outcome : sink.outcomes) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{dir.path(), "<dir>"},
                                       std::pair<std::string, std::string>{history, "<history>"}}) {
            for (std::size_t at = outcome.find(from); at != std::string::npos;
                 at = outcome.find(from, at + to.size())) {
                outcome.replace(at, from.size(), to);
            }
        }
        result.outcomes.push_back(outcome);
    }
    result.progress = sink.progress;
    result.recorded = record.Get().path == path;
    return result;
}

// Where two texts first differ, with some text around it (drafts are too long to print).
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        ++at;
    }
    const std::size_t from = at > 80 ? at - 80 : 0;
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
           ", first difference at byte " + std::to_string(at) + "\n  reference: …" +
           expected.substr(from, 200) + "\n  streaming: …" + actual.substr(from, 200);
}

void ExpectSameAsReference(std::string_view document, const TrackStore& store,
                           const std::string& label, BackupFolder folder = BackupFolder::Ready) {
    SCOPED_TRACE(label);
    const Result expected = RunOverwrite(test::ReferenceOverwriteDraft, document, store, folder);
    // In the usual pieces (one, for these documents), and in a piece at every place the
    // rewrite can hand one on.
    for (const std::size_t pieceSize : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(pieceSize == 0 ? "usual pieces" : "smallest pieces");
        const Result actual = RunOverwrite(OverwriteDraft, document, store, folder, pieceSize);
        EXPECT_EQ(actual.outcome, expected.outcome);
        ASSERT_EQ(actual.draft.has_value(), expected.draft.has_value());
        if (actual.draft && *actual.draft != *expected.draft) {
            ADD_FAILURE() << FirstDifference(*expected.draft, *actual.draft);
        }
        EXPECT_EQ(actual.backup, expected.backup);
        EXPECT_EQ(actual.backupFolder, expected.backupFolder); // nothing left beside the backup
        EXPECT_EQ(actual.draftFolder, expected.draftFolder);   // nor beside the draft
        EXPECT_EQ(actual.outcomes, expected.outcomes);
        // The reference counts once its backup is kept, part by part in a fixed order; the
        // streaming one as it works, in the document's order, where some parts may be
        // missing: both end on the same step once the draft is rewritten.
        if (!expected.progress.empty()) {
            ASSERT_FALSE(actual.progress.empty());
            EXPECT_EQ(actual.progress.back(), expected.progress.back());
        }
        EXPECT_EQ(actual.recorded, expected.recorded);
    }
}

TrackStore StoreOf(std::vector<TrackSnapshot> snapshots) {
    TrackStore store;
    for (auto& s : snapshots) {
        store.Insert(store.Count() + 1, std::move(s));
    }
    return store;
}

// n lines of one second each.
TrackSnapshot Lines(int n, const std::string& prefix) {
    TrackSnapshot snapshot;
    for (int i = 0; i < n; ++i) {
        snapshot += (i > 0 ? "\r\n" : "") + FormatTimeText(i * 1000000LL) + "||" +
                    FormatTimeText((i + 1) * 1000000LL) + "||" + prefix + std::to_string(i + 1);
    }
    return snapshot;
}

// A zero byte before a byte that is not UTF-8: the texts are cut at the zero byte when made
// valid.
constexpr char kZeroByteLine[] = "00:00:14,000||00:00:15,000||zero \0 byte, then \xC3";

// Texts the document must escape or keep as they are.
const TrackSnapshot kAwkwardLines =
    "00:00:01,500||00:00:03,000||两行（hh）字幕\r\n"
    "00:00:04,000||00:00:05,000||C:\\new \"q\" \\\\ ␀ \t tab\r\n"
    "00:00:06,000||00:00:07,000||\r\n"       // empty text
    "00:00:08,000||00:00:09,000||a||b\r\n"   // "||" in the text, kept
    "00:00:09,000||00:00:09,500||||开头\r\n" // and at its start
    "00:00:10,000||00:00:11,000||😀 \xE2\x80\xA8 \x7F \x01 </font>\r\n"
    "00:00:12,000||00:00:13,000||not UTF-8: \xC3 \xFF\r\n" +
    std::string(kZeroByteLine, sizeof kZeroByteLine - 1);

// Lines no draft may get: the overwrite refuses the whole store.
const TrackSnapshot kInvalidTimes = "00:00:01,000||00:00:02,000||fine\r\n"
                                    "garbage\r\n"
                                    "00:00:10,000||00:00:09,000||backwards\r\n"
                                    "bad time||00:00:11,000||x";

struct NamedStore {
    const char* name;
    TrackStore store;
};

std::vector<NamedStore> Stores() {
    return {
        {"one track", StoreOf({kAwkwardLines})},
        {"two tracks", StoreOf({Lines(4, "L"), kAwkwardLines})},
        {"three tracks, one empty", StoreOf({Lines(2, "A"), "", Lines(3, "C")})},
        {"no track", StoreOf({})},
        {"one track without a valid line", StoreOf({"garbage\r\n00:00:01,000||x"})},
        {"invalid times", StoreOf({Lines(2, "A"), kInvalidTimes})},
    };
}

std::string Generated(gen::ContentStyle content, bool fullStyles, int textTracks, int segments) {
    gen::DraftSpec shape;
    shape.content = content;
    shape.fullStyles = fullStyles;
    shape.textTracks = textTracks;
    shape.segmentsPerTrack = segments;
    shape.seed = 5;
    return gen::GenerateDraftJson(shape);
}

TEST(OverwriteOracle, GeneratedDraftsOfEveryContentStyleAndShape) {
    struct Case {
        const char* name;
        gen::ContentStyle content;
        bool fullStyles;
        int textTracks;
    };
    const Case cases[] = {
        {"markup", gen::ContentStyle::Markup, false, 2},
        {"styles first, full styles", gen::ContentStyle::JsonStylesFirst, true, 2},
        {"text first", gen::ContentStyle::JsonTextFirst, false, 2},
        {"plain, full styles", gen::ContentStyle::Plain, true, 2},
        {"mixed", gen::ContentStyle::Mixed, false, 3},
        {"no text track", gen::ContentStyle::Mixed, true, 0},
    };
    for (const auto& c : cases) {
        const std::string draft = Generated(c.content, c.fullStyles, c.textTracks, 5);
        for (const auto& store : Stores()) {
            ExpectSameAsReference(draft, store.store, std::string(c.name) + " / " + store.name);
        }
    }
    ExpectSameAsReference(Generated(gen::ContentStyle::Mixed, true, 4, 300),
                          StoreOf({Lines(250, "A"), kAwkwardLines, Lines(300, "C")}),
                          "four tracks of 300 segments");
}

// A generated draft with one change made through the document accessor.
std::string Edited(const std::function<void(JsonDoc&)>& edit) {
    JsonDoc doc;
    doc.Parse(Generated(gen::ContentStyle::JsonStylesFirst, false, 2, 3));
    edit(doc);
    return doc.Serialize();
}

// The index in "tracks" of the first text track of Generated(…, 2, 3).
int FirstTextTrack() {
    JsonDoc doc;
    doc.Parse(Generated(gen::ContentStyle::JsonStylesFirst, false, 2, 3));
    int t = 0;
    while (doc.GetText("tracks[" + std::to_string(t) + "].type") != "text") {
        ++t;
    }
    return t;
}

TEST(OverwriteOracle, DraftsMissingPartsOrHoldingThemInOtherForms) {
    const std::string text = "tracks[" + std::to_string(FirstTextTrack()) + "]";
    struct Case {
        const char* name;
        std::string draft;
    };
    const Case cases[] = {
        {"without materials", Edited([](JsonDoc& d) { d.Remove("materials"); })},
        {"without animations",
         Edited([](JsonDoc& d) { d.Remove("materials['material_animations']"); })},
        {"without texts", Edited([](JsonDoc& d) { d.Remove("materials.texts"); })},
        {"without either", Edited([](JsonDoc& d) {
             d.Remove("materials.texts");
             d.Remove("materials['material_animations']");
         })},
        {"empty arrays", Edited([](JsonDoc& d) {
             d.SetValue("materials.texts", "[]");
             d.SetValue("materials['material_animations']", "[]");
         })},
        {"without tracks", Edited([](JsonDoc& d) { d.Remove("tracks"); })},
        {"tracks an object", Edited([](JsonDoc& d) { d.SetValue("tracks", "{}"); })},
        {"materials an array", Edited([](JsonDoc& d) { d.SetValue("materials", "[1]"); })},
        {"texts and animations scalars", Edited([](JsonDoc& d) {
             d.SetValue("materials.texts", "7");
             d.SetValue("materials['material_animations']", "null");
         })},
        {"first entries scalars", Edited([](JsonDoc& d) {
             d.SetValue("materials.texts[0]", "\"x\"");
             d.SetValue("materials['material_animations'][0]", "5");
         })},
        {"text track with empty segments",
         Edited([&](JsonDoc& d) { d.SetValue(text + ".segments", "[]"); })},
        {"text track without segments", Edited([&](JsonDoc& d) { d.Remove(text + ".segments"); })},
        {"segments not an array",
         Edited([&](JsonDoc& d) { d.SetValue(text + ".segments", R"({"a":1})"); })},
        {"first segment lacking the filled members",
         Edited([&](JsonDoc& d) { d.SetValue(text + ".segments[0]", R"({"speed":1})"); })},
        {"first segment with empty references and odd times", Edited([&](JsonDoc& d) {
             d.SetValue(text + ".segments[0]",
                        R"({"extra_material_refs":[],"target_timerange":5,"material_id":null})");
         })},
        {"first segment with an empty time range",
         Edited([&](JsonDoc& d) { d.SetValue(text + ".segments[0].target_timerange", "{}"); })},
        {"first material without content or id",
         Edited([](JsonDoc& d) { d.SetValue("materials.texts[0]", R"({"type":"subtitle"})"); })},
        {"text materials named elsewhere", Edited([](JsonDoc& d) {
             // By another kind of material, by another text material, and (for no one) by
             // a material's own second "id".
             d.SetValue("materials['text_templates']",
                        R"([{"id":"t","resources":[{"text_material_id":")" +
                            d.GetText("materials.texts[3].id") + R"("}]}])");
             d.SetText("materials.texts[2].note", d.GetText("materials.texts[1].id"));
             d.SetValue("materials.texts[4]", R"({"id":"twice","content":"x","id":"twice"})");
             d.SetValue("materials.texts[5]", R"({"id":5,"content":"x"})");
         })},
        {"modern content with no style", Edited([](JsonDoc& d) {
             d.SetText("materials.texts[0].content", R"({"styles":[],"text":"x"})");
         })},
    };
    // One track replaces the first text track and drops its materials; three add one.
    const TrackStore one = StoreOf({kAwkwardLines});
    const TrackStore three = StoreOf({Lines(2, "A"), kAwkwardLines, Lines(3, "C")});
    for (const auto& c : cases) {
        ExpectSameAsReference(c.draft, one, std::string(c.name) + " / one track");
        ExpectSameAsReference(c.draft, three, std::string(c.name) + " / three tracks");
    }
}

// Nesting deeper than any call stack would take, inside a track and inside the materials.
std::string DeeplyNested() {
    const std::string open(20000, '[');
    const std::string close(20000, ']');
    return R"({"materials":{"deep":)" + open + R"({"a":1})" + close +
           R"(,"texts":[{"content":"a","id":"x"}]},"tracks":[{"deep":)" + open + close +
           R"(,"segments":[{"id":"s"}],"type":"text"}]})";
}

TEST(OverwriteOracle, OddJsonIsWrittenAsTheDocumentAccessorWritesIt) {
    struct Case {
        const char* name;
        std::string draft;
    };
    const Case
        cases
            [] =
                {
                    {"members named twice",
                     R"({"tracks":[{"type":"video","segments":[1]}],"materials":{"texts":[{"content":"a","id":"x"}],"texts":[{"content":"second"}],"material_animations":[{"id":"an"}],"material_animations":[]},"tracks":[{"type":"text","segments":[{"id":"s"}]}],"materials":{"texts":[]}})"},
                    {"type and segments named twice",
                     R"({"materials":{"texts":[{"content":"a","id":"x"},{"content":"b","id":"y"},{"content":"c","id":"z"}]},"tracks":[{"segments":[{"id":"s1","target_timerange":{"start":1,"duration":2}},{"id":"s2"}],"type":"text","segments":[{"id":"other"}],"type":"video"},{"type":"video","type":"text","segments":[{"id":"t"}]},{"type":"text","segments":[{"id":"u"}]}]})"},
                    {"numbers in every form",
                     R"({"n":[1e5,1E+2,1.5e-7,-0,-0.0,0.1,0.30000000000000004,123456789012345678901234,9007199254740993,-9007199254740993,18446744073709551615,18446744073709551616,1.7976931348623157e308,5e-324,1e-400,0.000001,1e21,100000000000000000000,12345678901234567,-1234567890123456,999999999999999,1234567890123456,1.50,1.0,10.10,-0.5,123.456,0.0000001,0.0000015,-0.000005,0.000001234567890123,0.00000123456789012,99999999999999.9,999999999999999.9,0.1234567890123456,1.7976931348623157,4.35,0.0,-0.0,100.000,-2.50,0.0000010,0.00000010,1234567890.12345000,12345678901234.50,123456789012345.60,-100.0],"materials":{"texts":[{"content":"a","id":"x","font_size":1.0e1}]},"tracks":[{"type":"text","segments":[{"target_timerange":{"duration":1E3,"start":2.50e2},"extra_material_refs":[1.0]}]}]})"},
                    {"escapes and characters written escaped", R"({"s":"\u4e2d\/\ud83d\ude00\u0000\u2028\u2400\b\f\n\r\t\"\\ \u007f\u0085\u00ad\u200c\u0600\u070f\u17b4\u2060\ufeff\ufff0\uffff","k\u0000ey":"raw  ؀ ܏ ឴ ⁠ ﻿ ￰ ␀","materials":{"texts":[{"content":"<font>[\u2400\\n \\u4e2d]</font>","id":"x\u0001"}]},"tracks":[{"type":"te\u0078t","segments":[]}]})"},
                    {"white space around everything", "  {\r\n \"materials\" : { \"texts\" : [ { "
                                                      "\"content\" : \"a\" , \"id\" : \"x\" } ] } "
                                                      ",\n"
                                                      "\t\"tracks\" : [ { \"type\" : \"text\" , "
                                                      "\"segments\" : [ { \"id\" : \"s\" } ] } ] "
                                                      "}\n\n"},
                    {"tracks before materials",
                     R"({"tracks":[{"type":"text","segments":[{"id":"s"}]}],"materials":{"texts":[{"content":"a","id":"x"}],"material_animations":[{"id":"an","type":"sticker_animation"}]}})"},
                    {"tracks before materials, more text tracks",
                     R"({"tracks":[{"segments":[{},{}],"type":"text"},{"segments":[{}],"type":"text"}],"materials":{"texts":[{"id":"a"},{"id":"b"},{"id":"c"}]}})"},
                    {"tracks null", R"({"materials":{},"tracks":null})"},
                    {"tracks a text", R"({"tracks":"text","materials":{"texts":[]}})"},
                    {"types that read as text",
                     R"({"materials":{"texts":[]},"tracks":[{"type":["text"],"segments":[{"id":"a"}]},{"type":[["text"]]},{"type":["text","x"]},{"type":{"text":1}},{"type":5},7,"text",{"type":"text","segments":null}]})"},
                    {"more text tracks than lines of materials",
                     R"({"materials":{"texts":[{"content":"1","id":"a"},{"content":"2","id":"b"},{"content":"3","id":"c"}],"material_animations":[]},"tracks":[{"type":"text","segments":[{},{}]},{"type":"text","segments":[{},{}]},{"type":"text","segments":[{},{}]},{"type":"text","segments":[{}]}]})"},
                    {"kept segments opening with an array",
                     R"({"materials":{"texts":[]},"tracks":[{"type":"video","segments":[[1,[2]],{"a":[3]}]},{"segments":[ [],{}],"type":"audio"},{"type":"text","segments":[[0]]}]})"},
                    {"deep nesting", DeeplyNested()},
                    {"kept segments holding every escape",
                     R"({"materials":{"texts":[{"content":"a\n\"b\"","id":"x"}]},"tracks":[{"segments":[{"s":"q\"b\\c\/d\u0001e\u00e9\ud83d\ude00\n\t\b\f\r\u000a","k\u0000\"":"\u4e2d\u6587"},{"n":"\\"}],"type":"video"},{"segments":[{"id":"s\"1"}],"type":"text"}]})"},
                    {"deep nesting at the end",
                     R"({"materials":{"texts":[{"content":"a\"\u0041","id":"x"}]},"tracks":[{"segments":[{"id":"s"}],"type":"text"}],"deep":)" +
                         std::string(5000, '[') + std::string(5000, ']') + "}"},
                    {"not UTF-8",
                     "{\"materials\":{\"texts\":[{\"content\":\"a\xff\xfe b\xc3\",\"id\":\"x\"}]},"
                     "\"tracks\":[{\"type\":\"text\",\"segm\xe4"
                     "ents\":[]}]}"},
                    {"cut short by a zero byte",
                     std::string(R"({"tracks":[{"type":"text","segments":[]}]})") + '\0' +
                         "garbage"},
                    // Not written by either.
                    {"number beyond the double range", R"({"x":1e400,"tracks":[]})"},
                    {"byte order mark", "\xEF\xBB\xBF{\"tracks\":[]}"},
                    {"control character in a long string",
                     "{\"materials\":{\"texts\":[{\"content\":\"a content long enough \x1B "
                     "to scan\",\"id\":\"x\"}]},\"tracks\":[{\"type\":\"text\",\"segments\":[]}]}"},
                    {"array root", R"([{"tracks":[]}])"},
                    {"scalar root", "5"},
                    {"empty", ""},
                    {"trailing text", R"({"tracks":[]}x)"},
                    {"cut off", R"({"tracks":[{"type":"text","segm)"},
                };
    const TrackStore one = StoreOf({kAwkwardLines});
    const TrackStore three = StoreOf({Lines(2, "A"), kAwkwardLines, Lines(3, "C")});
    const TrackStore empty = StoreOf({""});
    for (const auto& c : cases) {
        ExpectSameAsReference(c.draft, one, std::string(c.name) + " / one track");
        ExpectSameAsReference(c.draft, three, std::string(c.name) + " / three tracks");
        ExpectSameAsReference(c.draft, empty, std::string(c.name) + " / one empty track");
    }
}

TEST(OverwriteOracle, ABackupThatCannotBeMadeLeavesEverythingAsItWas) {
    const TrackStore store = StoreOf({kAwkwardLines});
    for (const std::string& draft : {Generated(gen::ContentStyle::Mixed, false, 1, 3),
                                     std::string(R"({"tracks":[{"type":"text","segm)")}) {
        ExpectSameAsReference(draft, store, "backup folder missing", BackupFolder::Missing);
        ExpectSameAsReference(draft, store, "backup history taken by a file",
                              BackupFolder::HistoryTakenByAFile);
    }
}

TEST(OverwriteOracle, EveryRealDraft) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    int compared = 0;
    for (const auto& file : std::filesystem::directory_iterator(test::RealFixturesDir())) {
        const std::string name = file.path().filename().string();
        if (name.find("draft_content") == std::string::npos &&
            name.find("draft_info") == std::string::npos) {
            continue;
        }
        const std::string original = test::ReadAll(file.path().string());
        // The draft's own tracks with the first one replaced, as after an edit.
        NullReportSink quiet;
        TrackStore edited = ReadDraftFile(file.path().string(), "", quiet).store;
        if (edited.Count() > 0) {
            edited.Set(1, kAwkwardLines);
        }
        ExpectSameAsReference(original, edited, name + " / its tracks edited");
        ExpectSameAsReference(original, StoreOf({Lines(2, "A"), kAwkwardLines, Lines(3, "C")}),
                              name + " / three tracks");
        ++compared;
    }
    EXPECT_GE(compared, 6);
}

} // namespace
} // namespace vorlane
