/*
 * Generates synthetic drafts from small specs and checks them as a reader would, by parsing the
 * JSON and following its ids, paths and times. One group of tests looks at a single document,
 * another compares the rows the generator predicts with rows worked out here from the same
 * document, and the last writes whole draft roots to a temporary folder. Both specs carry a seed,
 * and equal specs must give equal bytes, so what the tests find in the texts does not vary between
 * runs.
 */
#include "draftgen/DraftGenerator.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "TestSupport.h"
#include "core/TimeText.h"
#include "support/Encoding.h"
#include "support/Files.h"
#include "support/Gbk.h"

namespace vorlane::gen {
namespace {

namespace fs = std::filesystem;
using rapidjson::Value;
using test::ReadAll;
using test::RealFixturesDir;
using test::TempDir;
using test::WriteAll;

// A parse error is recorded but does not stop the test, so callers that go on to read members
// first assert that they got an object.
rapidjson::Document ParseJson(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    EXPECT_FALSE(doc.HasParseError()) << "offset " << doc.GetErrorOffset();
    return doc;
}

std::string Str(const Value& v) {
    // Taking the length from the value keeps a text with a zero character whole.
    return std::string(v.GetString(), v.GetStringLength());
}

// The pointers lead into the document, so it must outlive them and stay unchanged. They keep the
// document's track order, which the running text index in the tests relies on.
std::vector<const Value*> TextTracks(const Value& doc) {
    std::vector<const Value*> tracks;
    for (const auto& track : doc["tracks"].GetArray()) {
        if (Str(track["type"]) == "text") {
            tracks.push_back(&track);
        }
    }
    return tracks;
}

std::string Describe(const DraftSpec& s) {
    return "content " + std::to_string(static_cast<int>(s.content)) + ", " +
           std::to_string(s.textTracks) + "x" + std::to_string(s.segmentsPerTrack) +
           (s.fullStyles ? ", full styles" : "") + (s.extraTracks ? "" : ", text tracks only");
}

// Fields not set here, such as the canvas size and the seed, keep the defaults of DraftSpec.
DraftSpec Shape(ContentStyle content, int tracks, int segments, bool full = false,
                bool extra = true) {
    DraftSpec shape;
    shape.content = content;
    shape.textTracks = tracks;
    shape.segmentsPerTrack = segments;
    shape.fullStyles = full;
    shape.extraTracks = extra;
    return shape;
}

// The last two shapes are the empty edges: tracks without segments, and no text tracks at all.
// Both must still give a valid document, with no texts in it.
const DraftSpec kShapes[] = {
    Shape(ContentStyle::Mixed, 2, 10),
    Shape(ContentStyle::Markup, 1, 30, true),
    Shape(ContentStyle::JsonStylesFirst, 3, 7, false, false),
    Shape(ContentStyle::JsonTextFirst, 2, 25, true),
    Shape(ContentStyle::Plain, 4, 5),
    Shape(ContentStyle::Mixed, 2, 0),
    Shape(ContentStyle::Mixed, 0, 10),
};

TEST(GenerateDraftJson, HasTheAskedTracksAndResolvesEverySegmentInReadingOrder) {
    for (const DraftSpec& shape : kShapes) {
        SCOPED_TRACE(Describe(shape));
        const auto doc = ParseJson(GenerateDraftJson(shape));
        ASSERT_TRUE(doc.IsObject());
        EXPECT_EQ(doc["version"].GetInt(), 360000);
        EXPECT_EQ(doc["canvas_config"]["width"].GetInt(), shape.canvasWidth);

        const auto tracks = TextTracks(doc);
        ASSERT_EQ(static_cast<int>(tracks.size()), shape.textTracks);
        // The spec's extra tracks are two tracks of other types, which TextTracks leaves out.
        EXPECT_EQ(doc["tracks"].Size(), tracks.size() + (shape.extraTracks ? 2 : 0));
        const auto& texts = doc["materials"]["texts"];
        const auto& animations = doc["materials"]["material_animations"];
        const auto total =
            static_cast<rapidjson::SizeType>(shape.textTracks * shape.segmentsPerTrack);
        // These sizes are asserted because the loop below indexes both arrays without a further
        // check.
        ASSERT_EQ(texts.Size(), total);
        ASSERT_EQ(animations.Size(), total);

        std::set<std::string> ids;
        int subMillisecond = 0;
        // Runs on across the tracks, since the materials form one flat list. In the 2x10 shape the
        // second track's first segment belongs to texts[10].
        rapidjson::SizeType k = 0;
        for (const Value* track : tracks) {
            const auto& segments = (*track)["segments"];
            ASSERT_EQ(static_cast<int>(segments.Size()), shape.segmentsPerTrack);
            // Starts again for each track: segments may not overlap within a track, but different
            // tracks may cover the same time.
            std::int64_t previousEnd = 0;
            for (const auto& segment : segments.GetArray()) {
                EXPECT_EQ(Str(segment["material_id"]), Str(texts[k]["id"])) << "segment " << k;
                EXPECT_EQ(Str(segment["extra_material_refs"][0]), Str(animations[k]["id"]));
                EXPECT_TRUE(segment["source_timerange"].IsNull());
                const auto& range = segment["target_timerange"];
                const std::int64_t start = range["start"].GetInt64();
                EXPECT_GE(start, previousEnd) << "segment " << k;
                // Adds one for a start that is not a whole multiple of 1000; 32566666 counts,
                // 32566000 does not.
                subMillisecond += start % 1000 != 0;
                EXPECT_GT(range["duration"].GetInt64(), 0);
                previousEnd = start + range["duration"].GetInt64();
                EXPECT_LE(previousEnd, doc["duration"].GetInt64());
                ids.insert(Str(segment["id"]));
                ids.insert(Str(texts[k]["id"]));
                ids.insert(Str(animations[k]["id"]));
                ++k;
            }
        }
        // Each segment brings three ids, its own, its text's and its animation's, and the set
        // swallows repeats. The 2x10 shape has 20 segments and so needs 60 different ids.
        EXPECT_EQ(ids.size(), 3 * static_cast<std::size_t>(total)) << "ids are not unique";
        // An equality, so that the shapes without segments pass with false on both sides while the
        // others need at least one such start.
        EXPECT_EQ(subMillisecond > 0, total > 1) << "times like 32566666 are missing";
    }
}

std::size_t CharCount(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text) {
        // Continuation bytes look like 10xxxxxx, and leaving them out counts characters. A Chinese
        // character of three bytes, such as E4 BD A0, adds one.
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

TEST(GenerateDraftJson, ModernContentsHoldTheTextAndStyleRangesInUtf16Units) {
    for (const ContentStyle style : {ContentStyle::JsonStylesFirst, ContentStyle::JsonTextFirst}) {
        const auto doc = ParseJson(GenerateDraftJson(Shape(style, 2, 40)));
        bool sawSurrogatePair = false;
        bool sawTwoStyles = false;
        for (const auto& material : doc["materials"]["texts"].GetArray()) {
            const std::string raw = Str(material["content"]);
            SCOPED_TRACE(raw);
            const auto content = ParseJson(raw);
            ASSERT_TRUE(content.IsObject());
            // The member order is part of what is tested: the two styles differ in which member a
            // reader meets first.
            EXPECT_STREQ(content.MemberBegin()->name.GetString(),
                         style == ContentStyle::JsonTextFirst ? "text" : "styles");
            const std::string text = Str(content["text"]);
            // The two lengths differ only when some character takes two UTF-16 units. An emoji is
            // one character and two units.
            sawSurrogatePair |= Utf16Length(text) > CharCount(text);
            sawTwoStyles |= content["styles"].Size() > 1;
            // The ranges follow each other from 0 to the text's length.
            std::uint64_t at = 0;
            for (const auto& range : content["styles"].GetArray()) {
                // Each range must begin where the one before ended. Ranges 0-3 and 3-7 fit a text
                // of seven units; a gap or an overlap fails here, and a wrong end fails after the
                // loop.
                EXPECT_EQ(range["range"][0].GetUint64(), at);
                at = range["range"][1].GetUint64();
            }
            EXPECT_EQ(at, Utf16Length(text));
        }
        EXPECT_TRUE(sawSurrogatePair) << "no emoji in 80 texts";
        EXPECT_TRUE(sawTwoStyles);
    }
}

// The reading rule written out with the two patterns a reader uses, to check ExpectedTracks
// against something other than itself.
std::string ReadByPatterns(const std::string& content) {
    // Removes tags, shortest match first, so "<b>hi</b>" leaves "hi". The class takes spaces and
    // non-blank characters only, so a line break or tab between the angle brackets keeps the tag
    // in the text.
    std::string text = std::regex_replace(content, std::regex(R"((<[ \S]*?>))"), "");
    // Needs at least one character between the brackets, which is why "[]" does not match and
    // stays as it is.
    const std::regex bracketed(R"(\[([^\[\]]+)\])");
    std::string joined;
    bool any = false;
    // The iterator points into text, so the pieces are gathered in a separate string and text is
    // replaced only after the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), bracketed);
         it != std::sregex_iterator(); ++it) {
        joined += (*it)[1].str();
        any = true;
    }
    // Once one bracketed part is found, everything outside brackets is lost: "[a]x[b]" reads as
    // "ab".
    if (any) {
        text = joined;
    }
    // Comes last because the marker is made of non-blank characters. Put in earlier, it would let
    // a tag with a line break inside match the tag pattern.
    return std::regex_replace(text, std::regex("\n"), "（hh）");
}

TEST(ExpectedTracks, AreWhatTheReadingRuleMakesOfTheDocument) {
    for (const DraftSpec& shape : kShapes) {
        SCOPED_TRACE(Describe(shape));
        const auto doc = ParseJson(GenerateDraftJson(shape));
        const auto expected = ExpectedTracks(shape);
        const auto tracks = TextTracks(doc);
        ASSERT_EQ(expected.size(), tracks.size());
        rapidjson::SizeType k = 0;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const auto& segments = (*tracks[t])["segments"];
            ASSERT_EQ(expected[t].size(), segments.Size());
            for (rapidjson::SizeType j = 0; j < segments.Size(); ++j, ++k) {
                const auto& range = segments[j]["target_timerange"];
                const std::int64_t start = range["start"].GetInt64();
                const std::string content = Str(doc["materials"]["texts"][k]["content"]);
                // Mixed drafts hold both kinds of content, so the kind is told by the first
                // character for each text. An empty content is read as plain text.
                const bool json = !content.empty() && content[0] == '{';
                const std::string visible =
                    ReadByPatterns(json ? Str(ParseJson(content)["text"]) : content);
                const SubtitleRow& row = expected[t][j];
                EXPECT_EQ(row.start, FormatTimeText(start));
                // The end is formatted from the exact sum, so nothing that formatting might drop
                // from the start can shift it.
                EXPECT_EQ(row.end, FormatTimeText(start + range["duration"].GetInt64()));
                EXPECT_EQ(row.text, visible) << content;
            }
        }
    }
}

TEST(ExpectedTracks, CoverTheTextsThatTripReaders) {
    const auto tracks = ExpectedTracks(Shape(ContentStyle::Mixed, 2, 12));
    std::map<std::string, int> seen;
    for (const auto& track : tracks) {
        for (const auto& row : track) {
            // Each comparison adds 0 or 1, and the map starts a new counter at zero.
            seen["empty"] += row.text.empty();
            seen["brackets only"] += row.text == "[]";
            seen["line break"] += row.text.find("（hh）") != std::string::npos;
            // A question mark in the converted bytes is taken as a character GBK lacks. It cannot
            // be half of a GBK character, since second bytes begin at 0x40, but a question mark in
            // the text itself would count too.
            seen["outside GBK"] += TextToGbk(row.text).find('?') != std::string::npos;
        }
    }
    for (const char* kind : {"empty", "brackets only", "line break", "outside GBK"}) {
        EXPECT_GT(seen[kind], 0) << kind;
    }
    // Switched off, the awkward texts go away.
    DraftSpec tame = Shape(ContentStyle::Plain, 2, 12);
    // Both switches are needed: line breaks and characters outside GBK are turned off separately.
    tame.lineBreaks = tame.nonGbk = false;
    for (const auto& track : ExpectedTracks(tame)) {
        for (const auto& row : track) {
            EXPECT_EQ(row.text.find("（hh）"), std::string::npos) << row.text;
            EXPECT_EQ(TextToGbk(row.text).find('?'), std::string::npos) << row.text;
        }
    }
}

TEST(GenerateDraftJson, SameSeedSameBytesAndFullStylesScaleToAHundredMegabytes) {
    // The bounds below allow roughly 2000 to 3100 bytes for each of the 4000 segments.
    DraftSpec shape = Shape(ContentStyle::Mixed, 4, 1000, true);
    const std::string full = GenerateDraftJson(shape);
    EXPECT_EQ(full, GenerateDraftJson(shape));
    // 4 x 1000 segments near 10 MB, so 4 x 10,000 near 100 MB.
    EXPECT_GT(full.size(), 8'000'000u);
    EXPECT_LT(full.size(), 12'500'000u);
    const auto doc = ParseJson(full);
    EXPECT_GE(doc["materials"]["texts"][0].MemberCount(), 55u);

    shape.fullStyles = false;
    // Multiplies before dividing, since 2 / 3 alone would be zero in whole numbers.
    EXPECT_LT(GenerateDraftJson(shape).size(), full.size() * 2 / 3);
    // Full styles are put back so that the seed is the only difference in the last comparison.
    shape.fullStyles = true;
    shape.seed = 2;
    EXPECT_NE(GenerateDraftJson(shape), full);
}

// Members the generator writes must be ones JianYing writes.
TEST(GenerateDraftJson, UsesOnlyMembersJianYingWrites) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    const auto real =
        ParseJson(ReadAll(RealFixturesDir() + "/jianying-5.4.5-mac-zh-subtitles.draft_info.json"));
    const auto ours = ParseJson(GenerateDraftJson(Shape(ContentStyle::Mixed, 1, 3, true)));
    // Compares names one way and one level deep: members found only in the real file are fine, and
    // nested objects need a call of their own. The result is a list of names, so a failure prints
    // the ones at fault.
    const auto missing = [](const Value& generated, const Value& reference) {
        std::string names;
        for (const auto& m : generated.GetObject()) {
            if (!reference.HasMember(m.name)) {
                names += std::string(m.name.GetString()) + " ";
            }
        }
        return names;
    };
    EXPECT_EQ(missing(ours, real), "");
    EXPECT_EQ(missing(ours["materials"], real["materials"]), "");
    EXPECT_EQ(missing(ours["materials"]["texts"][0], real["materials"]["texts"][0]), "");
    EXPECT_EQ(missing(*TextTracks(ours)[0], *TextTracks(real)[0]), "");
    EXPECT_EQ(missing((*TextTracks(ours)[0])["segments"][0], (*TextTracks(real)[0])["segments"][0]),
              "");
}

// Every file under a folder, by relative path.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    // A sorted map makes two trees comparable whatever order the file system lists them in.
    // Folders get an entry too, so an empty one still counts.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).generic_string();
        files[relative] = entry.is_regular_file() ? ReadAll(entry.path().string()) : "<folder>";
    }
    return files;
}

const char* const kEntryMembers[] = {"draft_cloud_last_action_download",
                                     "draft_cloud_purchase_info",
                                     "draft_cloud_tutorial_info",
                                     "draft_cover",
                                     "draft_fold_path",
                                     "draft_id",
                                     "draft_json_file",
                                     "draft_name",
                                     "draft_root_path",
                                     "draft_timeline_materials_size",
                                     "tm_draft_cloud_completed",
                                     "tm_draft_cloud_modified",
                                     "tm_draft_create",
                                     "tm_draft_modified",
                                     "tm_duration"};

TEST(GenerateDraftRoot, WritesDraftFoldersAndCatalogsThatPointAtThem) {
    TempDir temp;
    RootSpec shape;
    shape.drafts = 6;
    shape.oldCatalog = true;
    const std::string root = temp / "com.lveditor.draft";
    const auto drafts = GenerateDraftRoot(root, shape);
    ASSERT_EQ(drafts.size(), 6u);
    // A name outside ASCII, which has to come back unchanged from the catalogs below.
    EXPECT_EQ(drafts[0].name, "5月12日");
    EXPECT_EQ(drafts[1].name, "Draft 2");

    for (const char* file : {"root_meta_info.json", "root_draft_meta_info.json"}) {
        SCOPED_TRACE(file);
        const auto catalog = ParseJson(ReadAll(root + "/" + file));
        EXPECT_EQ(Str(catalog["root_path"]), root);
        EXPECT_EQ(catalog["draft_ids"].GetInt(), 6);
        const auto& store = catalog["all_draft_store"];
        ASSERT_EQ(store.Size(), 6u);
        // With zero as the start, the first draft's time must be positive, and equal times for two
        // drafts fail.
        std::int64_t previous = 0;
        for (rapidjson::SizeType i = 0; i < store.Size(); ++i) {
            const auto& entry = store[i];
            for (const char* member : kEntryMembers) {
                EXPECT_TRUE(entry.HasMember(member)) << member;
            }
            const GeneratedDraft& d = drafts[i];
            EXPECT_EQ(Str(entry["draft_name"]), d.name);
            EXPECT_EQ(Str(entry["draft_fold_path"]), d.folder);
            EXPECT_EQ(Str(entry["draft_json_file"]), d.document);
            EXPECT_EQ(Str(entry["draft_fold_path"]).find('\\'), std::string::npos);
            EXPECT_TRUE(IsFolder(d.folder));
            EXPECT_TRUE(IsFile(d.document));
            EXPECT_TRUE(IsFile(Str(entry["draft_cover"])));
            // Newest last: every draft was saved after the one before it.
            const std::int64_t modified = entry["tm_draft_modified"].GetInt64();
            EXPECT_EQ(modified, d.modified);
            EXPECT_GT(modified, previous);
            // A present-day Unix time has sixteen digits in microseconds, thirteen in milliseconds
            // and ten in seconds.
            EXPECT_EQ(std::to_string(modified).size(), 16u);
            EXPECT_LT(entry["tm_draft_create"].GetInt64(), modified);
            previous = modified;
        }
    }

    const GeneratedDraft& last = drafts.back();
    const auto meta = ParseJson(ReadAll(last.folder + "/draft_meta_info.json"));
    EXPECT_EQ(Str(meta["draft_name"]), last.name);
    EXPECT_EQ(Str(meta["draft_fold_path"]), last.folder);
    // The draft's own file names the cover without a folder, while the catalogs give a path that
    // opens as it stands.
    EXPECT_EQ(Str(meta["draft_cover"]), "draft_cover.jpg");
    EXPECT_EQ(meta["tm_draft_modified"].GetInt64(), last.modified);
    EXPECT_EQ(Str(meta["draft_materials"][0]["value"][0]["extra_info"]), "clip1.mp4");
    EXPECT_TRUE(meta.HasMember("draft_timeline_materials_size_"));

    const auto document = ParseJson(ReadAll(last.document));
    // The duration is stored twice, and both copies have to agree.
    EXPECT_EQ(meta["tm_duration"].GetInt64(), document["duration"].GetInt64());
    EXPECT_EQ(TextTracks(document).size(), ExpectedTracks(last.shape).size());
    EXPECT_NE(ReadAll(drafts[0].document), ReadAll(last.document)) << "drafts share a seed";

    const std::string cover = ReadAll(last.folder + "/draft_cover.jpg");
    // Rules out a file that is nothing but the two JPEG markers checked next, FF D8 at the start
    // and FF D9 at the end.
    ASSERT_GT(cover.size(), 4u);
    EXPECT_EQ(cover.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(cover.substr(cover.size() - 2), "\xFF\xD9");
    EXPECT_TRUE(IsFolder(last.folder + "/adjust_mask"));
    EXPECT_TRUE(fs::is_empty(last.folder + "/adjust_mask"));
    EXPECT_FALSE(fs::is_empty(last.folder + "/Resources"));
    EXPECT_FALSE(fs::is_empty(last.folder + "/.backup"));
}

TEST(GenerateDraftRoot, OptionsLeaveOutWhatIsNotAskedFor) {
    TempDir temp;
    RootSpec shape;
    shape.drafts = 2;
    shape.newCatalog = false;
    shape.oldCatalog = true;
    shape.subfolders = false;
    shape.covers = false;
    shape.documentName_info = true;
    shape.draft.extraTracks = false;
    // The folder "roots" does not exist yet, so the generator has to create the parents as well.
    const std::string root = temp / "roots/com.lveditor.draft";
    const auto drafts = GenerateDraftRoot(root, shape);
    ASSERT_EQ(drafts.size(), 2u);
    EXPECT_FALSE(IsFile(root + "/root_meta_info.json"));
    const auto catalog = ParseJson(ReadAll(root + "/root_draft_meta_info.json"));
    EXPECT_EQ(Str(catalog["all_draft_store"][0]["draft_cover"]), "");
    for (const auto& d : drafts) {
        EXPECT_EQ(BaseName(d.document), "draft_info.json");
        // FolderBytes lists folders too, so even an empty subfolder would raise the count above
        // two.
        EXPECT_EQ(FolderBytes(d.folder).size(), 2u) << "only the document and the meta file";
        const auto meta = ParseJson(ReadAll(d.folder + "/draft_meta_info.json"));
        // Without the extra tracks the list of imported media is empty, but its group is still
        // there for a reader to find.
        EXPECT_EQ(meta["draft_materials"][0]["value"].Size(), 0u);
    }
}

TEST(GenerateDraftRoot, SameSeedSameFilesAndNeverWritesOverAFolderInUse) {
    TempDir temp;
    const std::string root = temp / "com.lveditor.draft";
    RootSpec shape;
    ASSERT_EQ(GenerateDraftRoot(root, shape).size(), 3u);
    const auto first = FolderBytes(root);
    // The second run uses the same path because the catalogs contain it; another root would change
    // their bytes. Equal bytes also mean that no time in the files comes from the clock.
    fs::remove_all(root);
    ASSERT_EQ(GenerateDraftRoot(root, shape).size(), 3u);
    EXPECT_EQ(FolderBytes(root), first);

    // A root that holds anything (a real draft root given by mistake) is left alone.
    shape.seed = 2;
    EXPECT_TRUE(GenerateDraftRoot(root, shape).empty());
    EXPECT_EQ(FolderBytes(root), first);

    // A plain file stands where a parent folder is needed, so the root cannot be created, and the
    // answer is an empty list.
    WriteAll(temp / "file", "x");
    EXPECT_TRUE(GenerateDraftRoot(temp / "file/com.lveditor.draft", shape).empty());
}

} // namespace
} // namespace vorlane::gen
