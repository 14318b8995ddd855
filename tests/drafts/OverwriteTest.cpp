/*
 * Runs OverwriteDraft on documents in temporary folders and checks what it leaves behind: the
 * document itself, its backup history, the restore record, and the progress steps and outcomes
 * reported. A test builds a store with StoreOf and Lines, hands it to a DraftFixture, and reads
 * the result back through JsonDoc or ReadDraftFile. Runs that are refused, fail or are cancelled
 * must add nothing of their own to the document, and the tests pin how far the history and the
 * record may have moved by then. Some sinks and options act in the middle of a run, to see the
 * order of its steps or to disturb it. Smaller tests cover the material ids and the lock file.
 */
#include "drafts/Overwrite.h"

#include "OverwriteFixture.h"
#include "TestSupport.h"
#include "core/JsonDoc.h"
#include "core/TextCut.h"
#include "core/TimeText.h"
#include "draftgen/DraftGenerator.h"
#include "drafts/BuiltInTemplates.h"
#include "drafts/DraftFolder.h"
#include "drafts/DraftReader.h"
#include "drafts/MaterialId.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace vorlane {
namespace {

using RecordingSink = test::OverwriteReports;

// Tracks are numbered from 1: inserting at Count() + 1 puts each snapshot behind the last, so
// snapshots[t] is later read with Get(t + 1).
TrackStore StoreOf(std::vector<TrackSnapshot> snapshots) {
    TrackStore store;
    for (auto& s : snapshots) {
        store.Insert(store.Count() + 1, std::move(s));
    }
    return store;
}

// n lines of one second each, texts "L1", "L2", …
TrackSnapshot Lines(int n, const std::string& prefix = "L") {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        // Times are in microseconds, and a row is start, end and text with "||" between them.
        // Lines(2) gives "00:00:00,000||00:00:01,000||L1", a CR LF, then
        // "00:00:01,000||00:00:02,000||L2".
        lines.push_back(FormatTimeText(i * 1000000LL) + "||" + FormatTimeText((i + 1) * 1000000LL) +
                        "||" + prefix + std::to_string(i + 1));
    }
    return JoinTexts(lines, "\r\n");
}

// A draft folder with its document, a backup folder beside it.
struct DraftFixture {
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration.
    test::TempDir dir;
    std::string document = dir / "draft/draft_content.json";
    std::string backups = dir / "backup";

    explicit DraftFixture(std::string_view json) {
        test::WriteAll(document, json);
        std::filesystem::create_directories(backups);
    }
    JsonDoc Parsed() const {
        JsonDoc doc;
        // A document that does not parse fails the test here but does not stop it, so later checks
        // may fail as well.
        EXPECT_TRUE(doc.Parse(test::ReadAll(document))) << document;
        return doc;
    }
    OverwriteOutcome Overwrite(const TrackStore& store, ReportSink& sink, RestoreRecord& record,
                               const OverwriteOptions& options = {}) {
        // The name "d" and this prefix are what the expected reports begin with: "草稿：d" and two
        // spaces.
        return OverwriteDraft("d", document, store, backups, sink, record, "草稿：", options);
    }
    // The newest state of the document's backup history; empty when there is none.
    std::string Backup(const std::string& of = {}) const {
        // Histories are kept per document, so a test that overwrites some other path than the
        // fixture's must pass that path to find its backup.
        const auto latest = LatestBackup(backups, of.empty() ? document : of);
        return latest ? test::ReadAll(*latest) : std::string();
    }
};

std::string TextDraft(int textTracks, int segments) {
    gen::DraftSpec shape;
    shape.textTracks = textTracks;
    shape.segmentsPerTrack = segments;
    shape.content = gen::ContentStyle::Markup;
    return gen::GenerateDraftJson(shape);
}

// Tracks of other types are skipped, so an index into the result is a place among the text tracks
// and not an index into "tracks".
std::vector<int> TextSegmentCounts(const JsonDoc& doc) {
    std::vector<int> counts;
    for (int t = 0; t < doc.GetCount("tracks"); ++t) {
        const std::string track = "tracks[" + std::to_string(t) + "]";
        if (doc.GetText(track + ".type") == "text") {
            counts.push_back(doc.GetCount(track + ".segments"));
        }
    }
    return counts;
}

TEST(OverwriteDraft, RebuildsTracksAndMaterialsForEqualShorterAndLongerTrackLists) {
    struct Case {
        const char* name;
        int draftTracks;
        int draftSegments;
        std::vector<int> sourceLines;
        std::vector<int> segmentsAfter; // per text track, in document order
        int oldTextsKept;
    };
    const Case cases[] = {
        // Equal lists: the old materials only the replaced segments used are dropped.
        {"equal", 1, 10, {12}, {12}, 0},
        // The draft has fewer text tracks: one is added; the old materials go the same way.
        {"shorter", 1, 3, {2, 4}, {2, 4}, 0},
        // The draft has more: the first track's 4 materials are dropped, the kept tracks' stay.
        {"longer", 3, 4, {2}, {2, 4, 4}, 8},
    };
    for (const auto& c : cases) {
        DraftFixture draft(TextDraft(c.draftTracks, c.draftSegments));
        const JsonDoc before = draft.Parsed();
        std::vector<TrackSnapshot> snapshots;
        int lines = 0;
        for (int n : c.sourceLines) {
            snapshots.push_back(Lines(n));
            lines += n;
        }
        RecordingSink sink;
        RestoreRecord record;
        ASSERT_EQ(draft.Overwrite(StoreOf(snapshots), sink, record), OverwriteOutcome::Written)
            << c.name;
        const JsonDoc after = draft.Parsed();
        EXPECT_EQ(TextSegmentCounts(after), c.segmentsAfter) << c.name;
        // One animation per new line and none besides, even in "longer", where the kept tracks'
        // old texts stay.
        EXPECT_EQ(after.GetCount("materials['material_animations']"), lines) << c.name;
        ASSERT_EQ(after.GetCount("materials.texts"), lines + c.oldTextsKept) << c.name;
        // The new texts come first and the kept ones follow in their old order, being the tail of
        // the old list. In "longer" there are 12 old texts, 2 new lines and 8 kept: k = 0 compares
        // entry 2 + 0 = 2 of the new list with entry 12 - 8 + 0 = 4 of the old one, the first text
        // after the replaced track's four.
        const int oldTexts = before.GetCount("materials.texts");
        for (int k = 0; k < c.oldTextsKept; ++k) {
            EXPECT_EQ(after.GetText("materials.texts[" + std::to_string(lines + k) + "]", true),
                      before.GetText("materials.texts[" +
                                         std::to_string(oldTexts - c.oldTextsKept + k) + "]",
                                     true))
                << c.name << " old text " << k;
        }
        // Every track reads back as the source.
        NullReportSink quiet;
        const auto read = ReadDraftFile(draft.document, "", quiet);
        // Only the tracks that had a source are compared; in "longer" the draft has two more,
        // which the counts above cover.
        for (std::size_t t = 0; t < snapshots.size(); ++t) {
            EXPECT_EQ(read.store.Get(static_cast<int>(t) + 1), snapshots[t]) << c.name;
        }
        EXPECT_EQ(sink.outcomes, (std::vector<std::string>{"草稿：d  覆写成功(仅写入)！"}));
        EXPECT_EQ(record.Get().path, draft.document);
    }
}

// A JSON text as the document writes it (numbers in their shortest form).
std::string Reserialized(std::string_view json) {
    JsonDoc doc;
    doc.Parse(json);
    return doc.Serialize();
}

TEST(OverwriteDraft, AddsTracksFlaggedWithTheirOwnPlaceToADraftWithoutText) {
    DraftFixture draft(R"({"materials":{"texts":[],"material_animations":[]},
        "tracks":[{"type":"video","segments":[]},{"type":"audio","segments":[]},
                  {"type":"effect","segments":[]}]})");
    RecordingSink sink;
    RestoreRecord record;
    ASSERT_EQ(draft.Overwrite(StoreOf({Lines(1), Lines(2)}), sink, record),
              OverwriteOutcome::Written);
    const JsonDoc after = draft.Parsed();
    ASSERT_EQ(after.GetCount("tracks"), 5);
    // The flag equals the track's own index in "tracks": three tracks stand before the added ones,
    // so these get 3 and 4.
    EXPECT_EQ(after.GetText("tracks[3].flag"), "3");
    EXPECT_EQ(after.GetText("tracks[4].flag"), "4");
    EXPECT_EQ(after.GetText("tracks[3].type"), "text");
    // 36 is the length of an id: 8 + 4 + 4 + 4 + 12 characters and 4 hyphens.
    EXPECT_EQ(after.GetText("tracks[3].id").size(), 36u);
    EXPECT_NE(after.GetText("tracks[3].id"), after.GetText("tracks[4].id"));
    EXPECT_EQ(TextSegmentCounts(after), (std::vector<int>{1, 2}));

    // The built-in templates, with only the ids, texts and times changed.
    JsonDoc material;
    // With true as its second argument GetText gives the element's JSON text, which can then be
    // parsed as a document of its own.
    material.Parse(after.GetText("materials.texts[0]", true));
    EXPECT_EQ(material.GetText("content"), "L1");
    // Blanking the members the overwrite fills leaves only what came from the template, so the
    // rest can be compared whole, the order of its members included.
    material.SetText("content", "");
    material.SetText("id", "");
    EXPECT_EQ(material.Serialize(), Reserialized(kBuiltInTextMaterial));
    JsonDoc animation;
    // Materials are listed across the tracks in line order. The first track has one line, so entry
    // 2, counted from 0, belongs to the second line of the second added track, the same line as
    // tracks[4].segments[1] below. The segment must name this animation and texts[2], or it would
    // show another line's text.
    animation.Parse(after.GetText("materials['material_animations'][2]", true));
    const std::string animationId = animation.GetText("id");
    animation.SetText("id", "");
    EXPECT_EQ(animation.Serialize(), Reserialized(kBuiltInAnimation));
    JsonDoc segment;
    segment.Parse(after.GetText("tracks[4].segments[1]", true));
    EXPECT_EQ(segment.GetText("['target_timerange'].start"), "1000000");
    EXPECT_EQ(segment.GetText("['target_timerange'].duration"), "1000000");
    EXPECT_EQ(segment.GetText("material_id"), after.GetText("materials.texts[2].id"));
    EXPECT_EQ(segment.GetText("['extra_material_refs'][0]"), animationId);
    EXPECT_EQ(segment.GetText("id").size(), 36u);
    for (const char* id : {"id", "['extra_material_refs'][0]", "material_id"}) {
        segment.SetText(id, "");
    }
    // The built-in segment has times of its own, so the line's 1000000 and 1000000 are set to
    // those before the comparison.
    segment.SetNumber("['target_timerange'].duration", 800000);
    segment.SetNumber("['target_timerange'].start", 32566666);
    EXPECT_EQ(segment.Serialize(), Reserialized(kBuiltInSegment));
    // The first nine characters are {"flag":3, which fixes "flag" as the first member of an added
    // track.
    EXPECT_EQ(after.GetText("tracks[3]", true).substr(0, 9), R"({"flag":3)");
}

TEST(OverwriteDraft, WritesTimesLineBreaksAndSkipsEmptyLines) {
    DraftFixture draft(TextDraft(1, 2));
    const TrackSnapshot snapshot = "00:00:01,500||00:00:03,000||第一行（hh）第二行\r\n"
                                   "00:00:04,000||00:00:05,000||\r\n"           // empty text
                                   "00:00:06,000||00:00:07,000||a||b\r\n"       // "||" in text
                                   "00:00:08,000||00:00:09,250||C:\\new \"q\""; // kept as typed
    RecordingSink sink;
    RestoreRecord record;
    ASSERT_EQ(draft.Overwrite(StoreOf({snapshot}), sink, record), OverwriteOutcome::Written);
    const JsonDoc after = draft.Parsed();
    int track = 0;
    // The generated draft may have tracks of other types before the text track, so it is looked
    // for by type. The index is raised before it is compared, so a document without a text track
    // ends the test instead of looping for ever.
    while (after.GetText("tracks[" + std::to_string(track) + "].type") != "text") {
        ASSERT_LT(++track, after.GetCount("tracks"));
    }
    const std::string segments = "tracks[" + std::to_string(track) + "].segments";
    // Four rows but three segments: the row with an empty text gives none, and the rows after it
    // close up, so the fourth row is found at index 2.
    ASSERT_EQ(after.GetCount(segments), 3);
    EXPECT_EQ(after.GetText(segments + "[0]['target_timerange'].start"), "1500000");
    // The length is the end less the start: 3.000 s - 1.500 s = 1500000 microseconds, and for the
    // last row 9.250 s - 8.000 s = 1250000.
    EXPECT_EQ(after.GetText(segments + "[0]['target_timerange'].duration"), "1500000");
    EXPECT_EQ(after.GetText(segments + "[2]['target_timerange'].duration"), "1250000");
    // （hh） is how a row writes a line break; in the material it becomes a real line feed.
    EXPECT_EQ(after.GetText("materials.texts[0].content"), "第一行\n第二行");
    // Only the first two "||" of a row separate its fields, so a later one is part of the text.
    EXPECT_EQ(after.GetText("materials.texts[1].content"), "a||b");
    EXPECT_EQ(after.GetText("materials.texts[2].content"), "C:\\new \"q\"");

    // One step each time another line is done, counting eighths of a line for every line,
    // valid or not: animations 1..4, texts 6, 8, 10, 12, segments 17, 22, 27, 32.
    const std::vector<std::string> expected = {
        "草稿：d  覆写中[0/4]", "草稿：d  覆写中[1/4]", "草稿：d  覆写中[2/4]",
        "草稿：d  覆写中[3/4]", "草稿：d  覆写中[4/4]",
    };
    EXPECT_EQ(sink.progress, expected);
}

// Of several styles just the first is kept, with its range stretched over the whole new text; an
// empty list of styles stays empty. The members keep the order of the old content, which is why
// both orders are in the table.
TEST(OverwriteDraft, ModernContentGetsTheTextAndTheFirstStyleOverIt) {
    // JianYing 5.x: content is a JSON object text; CapCut 6 writes "text" before "styles".
    struct Case {
        const char* name;
        std::string content;
        std::string expectedTemplate; // the new content with TEXT and N in place
    };
    const Case cases[] = {
        {"styles first",
         R"({"styles":[{"fill":{"color":[1,1,1]},"range":[0,2],"size":5},{"range":[2,4],"size":9}],"text":"旧的字幕"})",
         R"({"styles":[{"fill":{"color":[1,1,1]},"range":[0,N],"size":5}],"text":TEXT})"},
        {"text first", R"({"text":"old","styles":[{"bold":true,"range":[0,3]}]})",
         R"({"text":TEXT,"styles":[{"bold":true,"range":[0,N]}]})"},
        {"no styles", R"({"styles":[],"text":"old"})", R"({"styles":[],"text":TEXT})"},
    };
    const std::string text = "一行😀\\ \"引\"（hh）二";
    // The text as it must stand inside the content's JSON: the backslash and the quotes escaped,
    // and the （hh） turned into an escaped line feed.
    const std::string textJson = R"("一行😀\\ \"引\"\n二")";
    // The range counts UTF-16 units and not characters or bytes. The emoji lies outside the basic
    // plane and takes two, so ten characters give 11.
    const std::string n = "11"; // 一 行 😀(2) \ space " 引 " LF 二
    for (const auto& c : cases) {
        // The content is JSON held in a string of the outer JSON, so its quotes need a second
        // escaping. Escaping quotes alone is enough because no case's content has a backslash.
        const std::string draftJson =
            R"({"materials":{"material_animations":[],"texts":[{"content":)" + std::string(R"(")") +
            ReplaceAll(c.content, "\"", "\\\"") +
            R"(","id":"old","type":"subtitle"}]},"tracks":[{"type":"text","segments":[]}]})";
        DraftFixture draft(draftJson);
        RecordingSink sink;
        RestoreRecord record;
        ASSERT_EQ(draft.Overwrite(StoreOf({"00:00:00,000||00:00:01,000||" + text}), sink, record),
                  OverwriteOutcome::Written)
            << c.name;
        const JsonDoc after = draft.Parsed();
        // N is replaced together with its brackets, so that no other letter N can be hit. The case
        // without styles has no range, and there the second replacement changes nothing.
        const std::string expected =
            ReplaceAll(ReplaceAll(c.expectedTemplate, "TEXT", textJson), "[0,N]", "[0," + n + "]");
        // GetText undoes the outer escaping, so the comparison is with the inner JSON as text: the
        // order of its members and its spacing count too.
        EXPECT_EQ(after.GetText("materials.texts[0].content"), expected) << c.name;
        // The reader sees the line as it was written.
        EXPECT_EQ(ReadDraftFile(draft.document, "", sink).store.Get(1),
                  "00:00:00,000||00:00:01,000||" + text)
            << c.name;
    }
}

TEST(OverwriteDraft, NeverTouchesADraftItCannotParse) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"encrypted", "h4g8XOe61B0bAAAAbase64ish"},
        {"empty", ""},
        {"cut off", R"({"tracks":[{"type":"text","segm)"},
        {"not an object", "[1,2]"},
    };
    for (const auto& c : cases) {
        DraftFixture draft(c.bytes);
        RecordingSink sink;
        RestoreRecord record;
        // A path from an earlier run is set beforehand, to show that a refused overwrite neither
        // replaces nor clears what could be restored.
        record.Set("earlier", "/earlier/draft_content.json");
        // "[1,2]" is valid JSON, yet it gets the same outcome as text that is cut off: the top of
        // a draft has to be an object.
        EXPECT_EQ(draft.Overwrite(StoreOf({Lines(2)}), sink, record), OverwriteOutcome::Unparsable)
            << c.name;
        EXPECT_EQ(test::ReadAll(draft.document), c.bytes) << c.name;
        // The draft is refused before anything is backed up, so no state enters the history for an
        // overwrite that never began.
        EXPECT_TRUE(ListBackups(draft.backups, draft.document).empty()) << c.name;
        EXPECT_EQ(record.Get().path, "/earlier/draft_content.json") << c.name;
        EXPECT_EQ(sink.outcomes, (std::vector<std::string>{"草稿：d  覆写失败(草稿无法解析)！"}))
            << c.name;
        EXPECT_TRUE(sink.progress.empty()) << c.name;
    }
}

TEST(OverwriteDraft, EncryptedRealDraftIsLeftAlone) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    const std::string original =
        test::ReadAll(test::RealFixturesDir() + "/encrypted-unknown-version.draft_content.json");
    DraftFixture draft(original);
    RecordingSink sink;
    RestoreRecord record;
    EXPECT_EQ(draft.Overwrite(StoreOf({Lines(2)}), sink, record), OverwriteOutcome::Unparsable);
    EXPECT_EQ(test::ReadAll(draft.document), original);
    EXPECT_TRUE(record.Empty());
}

TEST(OverwriteDraft, AFailedBackupOrWriteLeavesTheDraftAsItWas) {
    const std::string original = TextDraft(1, 2);
    {
        SCOPED_TRACE("target vanished");
        DraftFixture draft(original);
        // The document goes after the fixture wrote it. The overwrite has to report the missing
        // file and must not create a new one in its place.
        std::filesystem::remove(draft.document);
        RecordingSink sink;
        RestoreRecord record;
        EXPECT_EQ(draft.Overwrite(StoreOf({Lines(2)}), sink, record),
                  OverwriteOutcome::WriteFailed);
        EXPECT_FALSE(IsFile(draft.document));
        EXPECT_EQ(sink.outcomes, (std::vector<std::string>{"草稿：d  覆写失败(文件不存在)！"}));
        EXPECT_TRUE(record.Empty());
    }
    {
        SCOPED_TRACE("backup folder cannot be made");
        DraftFixture draft(original);
        // A file named "taken" stands where a folder is needed, so "taken/backups" cannot be
        // created by anyone, root included. The report must name both the folder wanted and the
        // file in its way.
        test::WriteAll(draft.dir / "taken", "a file where the folder would go");
        const std::string backups = draft.dir / "taken/backups";
        RecordingSink sink;
        RestoreRecord record;
        // Called directly, since the fixture's own Overwrite passes its usual backup folder.
        EXPECT_EQ(OverwriteDraft("d", draft.document, StoreOf({Lines(2)}), backups, sink, record),
                  OverwriteOutcome::BackupFailed);
        EXPECT_EQ(test::ReadAll(draft.document), original);
        EXPECT_EQ(sink.outcomes,
                  (std::vector<std::string>{"草稿：d  覆写失败(无法创建备份文件夹“" + backups +
                                            "”：“" + (draft.dir / "taken") + "”是一个文件)！"}));
        EXPECT_TRUE(record.Empty());
    }
    {
        SCOPED_TRACE("backup history's folder taken by a file");
        DraftFixture draft(original);
        // The backup folder itself exists here; what cannot be made is the document's own history
        // folder inside it, because a file has its name.
        test::WriteAll(BackupHistoryFolder(draft.backups, draft.document), "x");
        RecordingSink sink;
        RestoreRecord record;
        EXPECT_EQ(draft.Overwrite(StoreOf({Lines(2)}), sink, record),
                  OverwriteOutcome::BackupFailed);
        EXPECT_EQ(test::ReadAll(draft.document), original);
        EXPECT_TRUE(record.Empty());
    }
    {
        // No temporary file fits beside a document whose name is near the length limit, so
        // the atomic write fails even where permissions cannot make it (as root).
        SCOPED_TRACE("write fails");
        DraftFixture draft(original);
        // 250 letters and ".json" make a name of 255 characters, the limit on common file systems:
        // the document can still be created, but a temporary file with a longer name beside it
        // cannot.
        const std::string longName = draft.dir / ("draft/" + std::string(250, 'x') + ".json");
        test::WriteAll(longName, original);
        RecordingSink sink;
        RestoreRecord record;
        EXPECT_EQ(OverwriteDraft("d", longName, StoreOf({Lines(2)}), draft.backups, sink, record),
                  OverwriteOutcome::WriteFailed);
        EXPECT_EQ(test::ReadAll(longName), original);
        // The system's own words for a name too long.
        ASSERT_EQ(sink.outcomes.size(), 1u);
        EXPECT_TRUE(sink.outcomes[0].starts_with("草稿：d  覆写失败(")) << sink.outcomes[0];
        EXPECT_GT(sink.outcomes[0].size(), std::string("草稿：d  覆写失败()！").size());
        // The backup holds the draft as it is, so a restore cannot do harm.
        EXPECT_EQ(draft.Backup(longName), original);
        // The record is set although the write failed, as the backup had been made by then. In the
        // blocks above, where no backup came about, it stays empty.
        EXPECT_EQ(record.Get().path, longName);
    }
}

// JianYing saving the draft while an overwrite runs: in place, or by a new file renamed over it.
// The overwrite would otherwise throw that save away without a backup of it. The save happens
// when the rewrite asks for the id of the track it adds (the rows' ids, three per row, come
// before the draft is read).
TEST(OverwriteDraft, ASaveByJianYingWhileItRunsIsKeptAndTheOverwriteFails) {
    const std::string original = TextDraft(1, 3);
    const std::string saved = TextDraft(1, 5);
    const TrackStore store = StoreOf({Lines(2), Lines(2)});
    // Two tracks of two lines are four rows of three ids each, so ids 0 to 11 belong to rows. The
    // draft has one text track for two sources, so the id after those, number 12, is for the track
    // that must be added.
    const int rowIds = 4 * 3;
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "saved in place" : "saved by a rename");
        DraftFixture draft(original);
        bool done = false;
        int counter = 0;
        OverwriteOptions options;
        options.newId = [&] {
            // The counter is raised only in the return below, so this holds for exactly one call,
            // the thirteenth. The order in which ids are drawn is thus part of what the test
            // relies on: with another order the save would fall at another point of the run.
            if (counter == rowIds) {
                done = true;
                if (inPlace) {
                    test::WriteAll(draft.document, saved);
                } else {
                    // Written this way, a new file takes over the path, while the branch above
                    // changes the contents of the existing one. A check that looks at only one of
                    // the two kinds of change would miss the other.
                    EXPECT_TRUE(WriteFileAtomic(draft.document, saved));
                }
            }
            // Starting from 100000000000 keeps the last group at 12 digits, so each id has the
            // usual length and no two are the same.
            return "00000000-0000-0000-0000-" + std::to_string(100000000000 + counter++);
        };
        RecordingSink sink;
        RestoreRecord record;
        EXPECT_EQ(draft.Overwrite(store, sink, record, options), OverwriteOutcome::WriteFailed);
        // Shows that the save really took place during the run, so the failure above has the cause
        // the test is about.
        EXPECT_TRUE(done);
        // Compared inside EXPECT_TRUE, a mismatch does not print two whole documents.
        EXPECT_TRUE(test::ReadAll(draft.document) == saved);
        EXPECT_EQ(sink.outcomes,
                  (std::vector<std::string>{"草稿：d  覆写失败(草稿在覆写时被改动，请重试)！"}));
        // The state read at the start is no longer the one in the file, so neither a backup of it
        // nor a record may remain.
        EXPECT_TRUE(ListBackups(draft.backups, draft.document).empty());
        EXPECT_TRUE(record.Empty());
    }
}

// Everything an overwrite may touch: the draft's folder and the backup folder, byte for byte.
std::map<std::string, std::string> TreesOf(const DraftFixture& draft) {
    // Names from the backup folder get a "backup/" prefix, so that a file there cannot collide
    // with one of the same name in the draft's folder.
    auto trees = test::ReadTree(draft.dir / "draft");
    for (auto& [name, bytes] : test::ReadTree(draft.backups)) {
        trees.emplace("backup/" + name, std::move(bytes));
    }
    return trees;
}

// Looks at the draft and its history whenever a progress step arrives, as a window showing it
// would: the steps must come while the work goes on, before the history or the draft changed.
class WatchingSink : public ReportSink {
public:
    // The document and the number of backups are noted once, here, as the state to compare with.
    // The fixture must therefore have its final path and contents before the sink is made, and
    // must outlive it, since only a reference is kept.
    explicit WatchingSink(const DraftFixture& draft)
        : draft_(draft), bytes_(test::ReadAll(draft.document)),
          states_(ListBackups(draft.backups, draft.document).size()) {}
    void Report(const std::string& message) override {
        std::lock_guard lock(mutex_);
        outcomes.push_back(message);
    }
    void ReportProgress(const std::string& message) override {
        // The lock covers reports that come from another thread. The public members are read
        // without it, so look at them only after the overwrite has returned.
        std::lock_guard lock(mutex_);
        progress.push_back(message);
        // Both flags stay set once raised, so a single step out of order is still seen at the end
        // of the run.
        stepAfterOutcome = stepAfterOutcome || !outcomes.empty();
        // Reads the document and lists the history anew at each step: a step that arrives after
        // either has changed would tell a user that work is still going on when it has been
        // committed.
        stepAfterCommit = stepAfterCommit || test::ReadAll(draft_.document) != bytes_ ||
                          ListBackups(draft_.backups, draft_.document).size() != states_;
    }
    std::vector<std::string> outcomes;
    std::vector<std::string> progress;
    bool stepAfterOutcome = false;
    bool stepAfterCommit = false;

private:
    const DraftFixture& draft_;
    const std::string bytes_;
    const std::size_t states_;
    std::mutex mutex_;
};

TEST(OverwriteDraft, ReportsProgressWhileItWorksAndSuccessOnlyOnceWritten) {
    struct Case {
        const char* name;
        std::string json;
        bool longName; // no temporary file fits beside it: the final write fails
        std::vector<std::string> progress;
        std::string outcome;
    };
    const std::vector<std::string> allSteps = {"草稿：d  覆写中[0/3]", "草稿：d  覆写中[1/3]",
                                               "草稿：d  覆写中[2/3]", "草稿：d  覆写中[3/3]"};
    // The comma stands after the complete object, so every part of the draft can be read before
    // the text turns out to be broken.
    const std::string unparsable = TextDraft(1, 2) + ",";
    // All the steps are expected even where the final write fails: [3/3] says that the lines are
    // done, and only the outcome says whether the draft was written.
    const Case cases[] = {
        {"written", TextDraft(1, 2), false, allSteps, "草稿：d  覆写成功(仅写入)！"},
        {"the final write fails", TextDraft(1, 2), true, allSteps, ""},
        {"broken after its parts", unparsable, false, {}, "草稿：d  覆写失败(草稿无法解析)！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DraftFixture draft(c.json);
        // The path has to change before the sink below is built, because the sink reads the
        // document in its constructor.
        if (c.longName) {
            std::filesystem::remove(draft.document);
            draft.document = draft.dir / ("draft/" + std::string(250, 'x') + ".json");
            test::WriteAll(draft.document, c.json);
        }
        // A piece handed on at every place, so the steps interleave with the writing.
        OverwriteOptions options;
        options.pieceSize = 1;
        WatchingSink sink(draft);
        RestoreRecord record;
        const OverwriteOutcome outcome =
            draft.Overwrite(StoreOf({Lines(3)}), sink, record, options);
        EXPECT_FALSE(sink.stepAfterOutcome);
        EXPECT_FALSE(sink.stepAfterCommit);
        // An empty list here means that the steps are not compared, not that there must be none.
        if (!c.progress.empty()) {
            EXPECT_EQ(sink.progress, c.progress);
        }
        ASSERT_EQ(sink.outcomes.size(), 1u);
        // An empty outcome stands for a failure in the system's own words. Only its beginning can
        // be checked then, together with the document still holding its old bytes.
        if (c.outcome.empty()) {
            EXPECT_NE(outcome, OverwriteOutcome::Written);
            EXPECT_TRUE(sink.outcomes[0].starts_with("草稿：d  覆写失败(")) << sink.outcomes[0];
            EXPECT_EQ(test::ReadAll(draft.document), c.json);
        } else {
            EXPECT_EQ(sink.outcomes[0], c.outcome);
        }
    }
}

TEST(OverwriteDraft, ACancelBeforeTheCommitLeavesTheDraftAndItsHistoryAsTheyWere) {
    const std::string earlier = TextDraft(1, 2);
    struct Case {
        const char* name;
        std::string json;
    };
    // Bytes that are not UTF-8 send the overwrite the way of the whole text, which stops at
    // places of its own.
    std::string notUtf8 = TextDraft(1, 3);
    // The 8 skips "name":" with its quotes and colon, and replacing 0 characters inserts, so the
    // bytes land at the start of the name's value. 0xB2 cannot begin a character in UTF-8, which
    // makes the text invalid while the JSON around it stays whole.
    notUtf8.replace(notUtf8.find("\"name\":\"") + 8, 0, "\xB2\xDD\xB8\xE5");
    const Case cases[] = {{"streamed", TextDraft(1, 3)}, {"whole text", notUtf8}};
    for (const auto& c : cases) {
        // If a run asks n times, rounds 1 to n are each cancelled at a different ask, and round n
        // + 1 runs to its end and leaves the loop. Each round makes its own fixture, so nothing
        // from the round before can hide a change.
        SCOPED_TRACE(c.name);
        // Every place it asks at, in turn, until the overwrite asks no more.
        for (int stopAt = 1;; ++stopAt) {
            SCOPED_TRACE("stopped at ask " + std::to_string(stopAt));
            DraftFixture draft(earlier);
            RecordingSink quiet;
            RestoreRecord record;
            // A history with a state in it already, and the draft since changed.
            ASSERT_EQ(draft.Overwrite(StoreOf({Lines(2)}), quiet, record),
                      OverwriteOutcome::Written);
            test::WriteAll(draft.document, c.json);
            // Set to a path that is not the draft's, so that a cancelled run which touched the
            // record would show.
            record.Set("other", "elsewhere/draft_content.json");
            const auto before = TreesOf(draft);

            int asks = 0;
            OverwriteOptions options;
            // Says yes at one ask only and no at any later one. An overwrite that went on after
            // the yes would raise the count past stopAt, which is checked below.
            options.cancelled = [&asks, stopAt] { return ++asks == stopAt; };
            RecordingSink sink;
            const OverwriteOutcome outcome =
                draft.Overwrite(StoreOf({Lines(4)}), sink, record, options);
            if (asks < stopAt) {
                // Asked fewer times: it ran to its end, as it does once the last place passed.
                EXPECT_EQ(outcome, OverwriteOutcome::Written);
                // Reaching round 3 at the earliest means that the overwrite asked at least twice.
                // With fewer asks the loop would end early and prove little.
                EXPECT_GE(stopAt, 3);
                break;
            }
            EXPECT_EQ(outcome, OverwriteOutcome::Cancelled);
            EXPECT_EQ(asks, stopAt); // never asked again once it stopped
            EXPECT_EQ(sink.outcomes,
                      (std::vector<std::string>{"草稿：d  覆写已取消(草稿未改动)！"}));
            // Whole folders are compared and not just the document, so a temporary file or an
            // extra backup left behind counts as a change.
            EXPECT_EQ(TreesOf(draft), before);
            EXPECT_EQ(record.Get().path, "elsewhere/draft_content.json");
        }
    }
}

TEST(OverwriteDraft, UnwritableFoldersLeaveTheDraftAsItWas) {
    VORLANE_REQUIRE_DENYING_PERMISSIONS();
    const std::string original = TextDraft(1, 2);
    {
        SCOPED_TRACE("draft folder not writable");
        DraftFixture draft(original);
        const auto folder = std::filesystem::path(draft.document).parent_path();
        // Read and execute let the folder be listed and its files opened, but no file can be
        // created or renamed in it. The draft can be read and backed up, and only the last step
        // fails.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
        RecordingSink sink;
        RestoreRecord record;
        EXPECT_EQ(draft.Overwrite(StoreOf({Lines(2)}), sink, record),
                  OverwriteOutcome::WriteFailed);
        // Given back before the checks, so that a failing check cannot leave behind a folder that
        // cannot be emptied.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_EQ(test::ReadAll(draft.document), original);
        EXPECT_EQ(sink.outcomes.back(), "草稿：d  覆写失败(没有权限)！");
        // The backup holds the draft as it is, so a restore cannot do harm.
        EXPECT_EQ(draft.Backup(), original);
    }
    {
        SCOPED_TRACE("backup folder not writable");
        DraftFixture draft(original);
        // The backup folder exists but nothing can be created in it, so the report names the
        // history folder inside it as the one that could not be made.
        std::filesystem::permissions(draft.backups, std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec);
        RecordingSink sink;
        RestoreRecord record;
        EXPECT_EQ(draft.Overwrite(StoreOf({Lines(2)}), sink, record),
                  OverwriteOutcome::BackupFailed);
        std::filesystem::permissions(draft.backups, std::filesystem::perms::owner_all);
        EXPECT_EQ(test::ReadAll(draft.document), original);
        EXPECT_EQ(sink.outcomes.back(), "草稿：d  覆写失败(无法创建备份文件夹“" +
                                            BackupHistoryFolder(draft.backups, draft.document) +
                                            "”：没有权限)！");
        EXPECT_TRUE(record.Empty());
    }
}

// Notes when one overwrite's reports arrive while another's are still coming.
class OverlapSink : public ReportSink {
public:
    void Report(const std::string& message) override {
        std::lock_guard lock(mutex_);
        // The text before the two spaces, such as "草稿：A", tells whose report it is. An outcome is
        // the last report of a run, so it takes that run out of the active set.
        active_.erase(message.substr(0, message.find("  ")));
    }
    void ReportProgress(const std::string& message) override {
        std::lock_guard lock(mutex_);
        const std::string head = message.substr(0, message.find("  "));
        // A run counts as active from its first progress step until its outcome. Two names in the
        // set at once mean that one run began to report before the other was done, and the flag
        // then stays set.
        active_.insert(head);
        overlapped = overlapped || active_.size() > 1;
    }
    bool overlapped = false;

private:
    std::mutex mutex_;
    std::set<std::string> active_;
};

TEST(OverwriteDraft, TwoOverwritesNeverRunSideBySide) {
    DraftFixture draft(TextDraft(1, 50));
    OverlapSink sink;
    RestoreRecord record;
    // The letters A and B make the texts of the two stores differ, so the end of the test can tell
    // which of them is in the draft and which in the backup.
    const TrackStore a = StoreOf({Lines(300, "A")});
    const TrackStore b = StoreOf({Lines(300, "B")});
    std::thread first([&] { OverwriteDraft("A", draft.document, a, draft.backups, sink, record); });
    std::thread second(
        [&] { OverwriteDraft("B", draft.document, b, draft.backups, sink, record); });
    first.join();
    second.join();
    EXPECT_FALSE(sink.overlapped);
    // Whichever ran last is in the draft; the backup holds the state the other one left.
    RecordingSink quiet;
    const TrackSnapshot now = ReadDraftFile(draft.document, "", quiet).store.Get(1);
    const TrackSnapshot backedUp =
        ReadDraftFile(*LatestBackup(draft.backups, draft.document), "", quiet).store.Get(1);
    // Which thread goes first is not fixed, so both orders are right. What may not happen is a
    // draft or a backup that holds a mixture, or a backup of the generated draft, which would mean
    // that the second run had not seen the first one's result.
    EXPECT_TRUE((now == a.Get(1) && backedUp == b.Get(1)) ||
                (now == b.Get(1) && backedUp == a.Get(1)));
}

TEST(NewMaterialId, HasJianYingsFormAndDrawsFromDigitsAndBothCases) {
    const std::regex form("[0-9a-zA-Z]{8}-[0-9a-zA-Z]{4}-[0-9a-zA-Z]{4}-[0-9a-zA-Z]{4}-"
                          "[0-9a-zA-Z]{12}");
    std::set<std::string> ids;
    std::mutex mutex;
    std::set<char> seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Each thread draws its ids into a list of its own and takes the lock only to merge
            // them. With the lock held while drawing, the threads would take turns and the calls
            // would never overlap.
            std::vector<std::string> mine;
            for (int i = 0; i < 2500; ++i) {
                mine.push_back(NewMaterialId());
            }
            std::lock_guard lock(mutex);
            // The characters are noted before the id is moved into the set, as a moved-from string
            // need not hold them any more.
            for (auto& id : mine) {
                for (char c : id) {
                    seen.insert(c);
                }
                ids.insert(std::move(id));
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Four threads with 2500 ids each; the set drops duplicates, so one id given out twice would
    // make the count fall short.
    EXPECT_EQ(ids.size(), 10000u);
    for (const auto& id : ids) {
        ASSERT_TRUE(std::regex_match(id, form)) << id;
    }
    // Ten thousand ids have 32 drawn characters each. Spread evenly, 320000 draws give each of the
    // 62 characters about 5000 chances, so one that is missing points to the alphabet and not to
    // bad luck.
    EXPECT_EQ(seen.size(), 63u); // all 62 characters and "-"
}

TEST(DraftLockPath, IsTheLockFileInTheDocumentsFolder) {
    test::TempDir dir;
    const std::string open = dir / "open/draft_info.json";
    const std::string closed = dir / "closed/draft_content.json";
    test::WriteAll(open, "{}");
    test::WriteAll(dir / "open/.locked", "");
    test::WriteAll(closed, "{}");
    // Both sides go through Slashed, so the mixture of "\" and "/" in the paths does not decide
    // the result.
    EXPECT_EQ(test::Slashed(DraftLockPath(open)), test::Slashed(dir / "open/.locked"));
    // No such file is needed: the lock's path is worked out from the text of the document's path.
    EXPECT_EQ(test::Slashed(DraftLockPath("C:\\x\\草稿\\draft_content.json")),
              test::Slashed("C:\\x\\草稿/.locked"));
    // The lock file is empty, so its being there is what counts.
    EXPECT_TRUE(IsDraftLocked(open));
    EXPECT_FALSE(IsDraftLocked(closed));
}

// The names of the first-level members of a JSON object text.
std::set<std::string> MembersOf(const std::string& json) {
    JsonDoc doc;
    doc.Parse(json);
    // Every `"name":` is a candidate; the document says which are first-level members.
    std::set<std::string> names;
    // In {"a":{"b":1}} the search finds a and b, but only ['a'] exists at the top, so b is
    // dropped. Starting again at at + 1 moves past the match, or the loop would never end.
    for (std::size_t at = json.find("\":"); at != std::string::npos;
         at = json.find("\":", at + 1)) {
        const std::size_t open = json.rfind('"', at - 1);
        if (open == std::string::npos) {
            continue;
        }
        const std::string name = json.substr(open + 1, at - open - 1);
        // A name with an apostrophe would end the quoted step of the path too early, so such names
        // are left out and not checked.
        if (name.find('\'') == std::string::npos && doc.Exists("['" + name + "']")) {
            names.insert(name);
        }
    }
    return names;
}

TEST(OverwriteDraft, RoundTripsEveryReadableRealDraft) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    const std::string srtTrack = "00:00:01,000||00:00:02,500||第一句\r\n"
                                 "00:00:03,000||00:00:04,000||两行（hh）字幕\r\n"
                                 "00:00:05,000||00:00:06,000||Third line";
    int readable = 0;
    for (const auto& file : std::filesystem::directory_iterator(test::RealFixturesDir())) {
        const std::string name = file.path().filename().string();
        if (name.find("draft_content") == std::string::npos &&
            name.find("draft_info") == std::string::npos) {
            continue;
        }
        SCOPED_TRACE(name);
        const std::string original = test::ReadAll(file.path().string());
        DraftFixture draft(original);
        RecordingSink sink;
        const DraftReadResult before = ReadDraftFile(draft.document, "", sink);
        // A file that gives no tracks, such as an encrypted one, is passed over here; the count
        // after the loop makes sure that enough of them were read.
        if (before.outcome != ReadOutcome::Tracks) {
            continue;
        }
        ++readable;
        // The first track gets new lines; the others are written back as they were read.
        TrackStore store = before.store;
        store.Set(1, srtTrack);
        RestoreRecord record;
        ASSERT_EQ(draft.Overwrite(store, sink, record), OverwriteOutcome::Written);

        const DraftReadResult after = ReadDraftFile(draft.document, "", sink);
        ASSERT_EQ(after.outcome, ReadOutcome::Tracks);
        // The whole store is compared, so the tracks that were written back unchanged must survive
        // the trip as well as the new first one.
        EXPECT_EQ(after.store, store);

        JsonDoc was;
        ASSERT_TRUE(was.Parse(original));
        const JsonDoc now = draft.Parsed();
        // Asks only that no member was lost. New ones would be allowed, and the values are not
        // compared here.
        for (const std::string& member : MembersOf(original)) {
            EXPECT_TRUE(now.Exists("['" + member + "']")) << member;
        }
        for (const std::string& member : MembersOf(was.GetText("materials", true))) {
            EXPECT_TRUE(now.Exists("materials['" + member + "']")) << member;
        }
        // New text materials keep every member of the template, in its order.
        JsonDoc oldMaterial;
        JsonDoc newMaterial;
        oldMaterial.Parse(was.GetText("materials.texts[0]", true));
        newMaterial.Parse(now.GetText("materials.texts[0]", true));
        oldMaterial.SetText("content", "");
        oldMaterial.SetText("id", "");
        newMaterial.SetText("content", "");
        newMaterial.SetText("id", "");
        EXPECT_EQ(newMaterial.Serialize(), oldMaterial.Serialize());
        EXPECT_EQ(draft.Backup(), original);
    }
    // Without this the test would pass even if not one of the drafts could be read.
    EXPECT_GE(readable, 5);
}

TEST(OverwriteDraft, TextsHoldingSeparatorsComeBackByteForByte) {
    DraftFixture draft(TextDraft(2, 3));
    // A row is split at its first two separators and the rest is text: "||||开头" after the end time
    // is one separator and the text "||开头", and "结尾||" keeps its ending. Were the text split too,
    // the reader could not give these rows back unchanged.
    const TrackStore store = StoreOf({"00:00:01,000||00:00:02,000||A||B 甲||乙\r\n"
                                      "00:00:02,000||00:00:03,000||||开头\r\n"
                                      "00:00:03,000||00:00:04,000||结尾||",
                                      "00:00:00,000||00:00:01,000||x||y||z"});
    RecordingSink sink;
    RestoreRecord record;
    ASSERT_EQ(draft.Overwrite(store, sink, record), OverwriteOutcome::Written);
    NullReportSink quiet;
    const DraftReadResult read = ReadDraftFile(draft.document, "", quiet);
    ASSERT_EQ(read.outcome, ReadOutcome::Tracks);
    EXPECT_EQ(read.store, store);
    EXPECT_EQ(TextSegmentCounts(draft.Parsed()), (std::vector<int>{3, 1}));
}

TEST(OverwriteDraft, RefusesRowsWithInvalidTimesAndTouchesNothing) {
    struct Case {
        const char* name;
        std::vector<TrackSnapshot> tracks;
        const char* report;
    };
    // Rows count from 1 within their own track: Lines(2) and one bad row give row 3. With more
    // than one source track the report names the track too, so a bad second row in the second
    // track is 第2轨第2行. A row without separators has no times and is refused in the same way.
    const Case cases[] = {
        {"garbage", {Lines(2) + "\r\nabc||00:00:09,000||x"}, "草稿：d  覆写失败(第3行时间无效)！"},
        {"out of range", {"99:99:99,999||99:99:99,999||x"}, "草稿：d  覆写失败(第1行时间无效)！"},
        {"end before start",
         {Lines(1), Lines(1) + "\r\n00:00:05,000||00:00:04,000||x"},
         "草稿：d  覆写失败(第2轨第2行时间无效)！"},
        {"no separators", {Lines(1) + "\r\nstray"}, "草稿：d  覆写失败(第2行时间无效)！"},
    };
    const std::string original = TextDraft(2, 3);
    for (const auto& c : cases) {
        DraftFixture draft(original);
        RecordingSink sink;
        RestoreRecord record;
        EXPECT_EQ(draft.Overwrite(StoreOf(c.tracks), sink, record), OverwriteOutcome::InvalidTimes)
            << c.name;
        // One bad row refuses the whole overwrite: the good rows before it are not written, and
        // the checks below find no backup, record or progress step either.
        EXPECT_EQ(test::ReadAll(draft.document), original) << c.name;
        EXPECT_TRUE(ListBackups(draft.backups, draft.document).empty()) << c.name;
        EXPECT_TRUE(record.Empty()) << c.name;
        EXPECT_EQ(sink.outcomes, std::vector<std::string>{c.report}) << c.name;
        EXPECT_TRUE(sink.progress.empty()) << c.name;
    }
}

// The ids every segment of the document refers to as its material.
std::set<std::string> SegmentMaterialIds(const JsonDoc& doc) {
    std::set<std::string> ids;
    // Goes through tracks of every type, since a material is in use no matter which kind of track
    // refers to it.
    for (int t = 0; t < doc.GetCount("tracks"); ++t) {
        const std::string segments = "tracks[" + std::to_string(t) + "].segments";
        for (int k = 0; k < doc.GetCount(segments); ++k) {
            ids.insert(doc.GetText(segments + "[" + std::to_string(k) + "]['material_id']"));
        }
    }
    return ids;
}

// Overwriting a draft with its own subtitles again and again leaves it the size it was after
// the first time: the old text materials go once nothing refers to them.
TEST(OverwriteDraft, RepeatedOverwritesKeepTheDraftsSize) {
    gen::DraftSpec shape;
    shape.textTracks = 2;
    shape.segmentsPerTrack = 40;
    shape.fullStyles = true;
    DraftFixture draft(gen::GenerateDraftJson(shape));
    NullReportSink quiet;
    // The draft's own rows are the source in every round, so the contents stay the same and any
    // growth comes from what the overwrite leaves behind.
    const TrackStore store = ReadDraftFile(draft.document, "", quiet).store;
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 5; ++i) {
        RestoreRecord record;
        ASSERT_EQ(draft.Overwrite(store, quiet, record), OverwriteOutcome::Written) << i;
        sizes.push_back(test::ReadAll(draft.document).size());
        const JsonDoc doc = draft.Parsed();
        int segments = 0;
        for (const int count : TextSegmentCounts(doc)) {
            segments += count;
        }
        // Each text segment has one material of its own, so the counts must agree. Old materials
        // that stayed behind would make the list grow with each round.
        ASSERT_EQ(doc.GetCount("materials.texts"), segments) << i;
        // Every text material left is one a segment uses.
        const std::set<std::string> used = SegmentMaterialIds(doc);
        for (int k = 0; k < doc.GetCount("materials.texts"); ++k) {
            EXPECT_TRUE(used.contains(doc.GetText("materials.texts[" + std::to_string(k) + "].id")))
                << i << " " << k;
        }
    }
    for (const std::size_t size : sizes) {
        // Sizes are unsigned, so the smaller is taken from the larger; the other way round would
        // wrap to a huge number. A hundredth of the first size is allowed either way: for 200000
        // bytes, 2000.
        EXPECT_LE(size > sizes[0] ? size - sizes[0] : sizes[0] - size, sizes[0] / 100);
    }
    // Rows without text give no segment; every other row reads back the same.
    TrackStore written = store;
    // Changes the snapshots of the copy in place, and store itself stays as it was read.
    for (std::string& snapshot : written.All()) {
        std::vector<std::string> kept;
        for (const auto line : CutText(snapshot, "\r\n")) {
            // A row with an empty text ends in the separator after its end time, as in
            // "00:00:01,000||00:00:02,000||".
            if (!line.ends_with("||")) {
                kept.emplace_back(line);
            }
        }
        snapshot = JoinTexts(kept, "\r\n");
    }
    EXPECT_EQ(ReadDraftFile(draft.document, "", quiet).store, written);
}

// An old text material something else still names (another material, a track kept as it
// was) stays where it was; only the ones nothing names go.
TEST(OverwriteDraft, KeepsTextMaterialsStillReferredTo) {
    const std::string document =
        R"({"materials":{"material_animations":[],"texts":[)"
        R"({"content":"a","id":"T1"},{"content":"b","id":"T2"},{"content":"c","id":"T3"},)"
        R"({"content":"d","id":"T4"},"not an object",{"content":"e"}],)"
        R"("text_templates":[{"id":"X","text_info_resources":[{"text_material_id":"T2"}]}]},)"
        R"("tracks":[{"segments":[{"material_id":"T1"},{"material_id":"T2"}],"type":"text"},)"
        R"({"segments":[{"material_id":"T3"}],"type":"text"}]})";
    DraftFixture draft(document);
    RecordingSink sink;
    RestoreRecord record;
    // There is one source for two text tracks, so the first is rewritten and the second stays with
    // its segment on T3. T1 was used by the replaced segments only, while T2 is also named by the
    // template. Of the six old entries T1 and T4 go, and the four others follow the one new
    // material, which makes five.
    ASSERT_EQ(draft.Overwrite(StoreOf({Lines(1)}), sink, record), OverwriteOutcome::Written);
    const JsonDoc doc = draft.Parsed();
    // One new material, then T2 (named by a template), T3 (its track is kept), the string and
    // the material without an id; T1 and T4 are named nowhere.
    ASSERT_EQ(doc.GetCount("materials.texts"), 5);
    EXPECT_EQ(doc.GetText("materials.texts[1].id"), "T2");
    EXPECT_EQ(doc.GetText("materials.texts[2].id"), "T3");
    EXPECT_EQ(doc.GetText("materials.texts[3]"), "not an object");
    EXPECT_EQ(doc.GetText("materials.texts[4].content"), "e");
    EXPECT_EQ(doc.GetText("tracks[1].segments[0]['material_id']"), "T3");
}

} // namespace
} // namespace vorlane
