/*
 * Runs JsonDoc over real draft files and checks that parsing and serialising them loses nothing.
 * ReadableDrafts gathers the drafts that are plain JSON, and the round-trip test compares
 * JsonDoc's output with the source twice: by value through ParsedByRapidJson and by bytes through
 * WithoutWholeFractions. The other tests check that an encrypted draft is refused and that paths
 * reach the tracks, segments and nested content of one known draft.
 */
#include "core/JsonDoc.h"

#include "TestSupport.h"
#include "support/Encoding.h"

// The engine builds RapidJSON with std::string support; use the same class layout here.
#define RAPIDJSON_HAS_STDSTRING 1
#include <rapidjson/document.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorlane {
namespace {

struct Draft {
    std::string name;
    std::string text;
};

std::vector<Draft> ReadableDrafts() {
    std::vector<Draft> drafts;
    // The iterator gives files in no fixed order, so failures are told apart by the stored file
    // name.
    for (const auto& entry : std::filesystem::directory_iterator(test::RealFixturesDir())) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        std::string text = Utf8ToText(test::ReadAll(entry.path().string()));
        if (!text.empty() && text[0] == '{') { // the encrypted drafts are not JSON
            drafts.push_back({entry.path().filename().string(), std::move(text)});
        }
    }
    return drafts;
}

// JianYing writes every double with a fraction ("1.0", "-45.0") where JavaScript's form, which
// Vorlane writes, has none ("1", "-45"). Drops such ".0" outside strings.
std::string WithoutWholeFractions(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\') {
                // Copies the escaped character unseen, so the quote in \" does not end the string.
                out += json[++i];
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        // Outside a string ".0" goes only when no digit or exponent follows: "1.0," becomes "1,"
        // while "1.05", "1.00" and "1.0e5" stay.
        if (c == '"') {
            inString = true;
        } else if (c == '.' && i + 1 < json.size() && json[i + 1] == '0' &&
                   (i + 2 == json.size() || json.find_first_of("0123456789eE", i + 2) != i + 2)) {
            ++i; // skip ".0"
            continue;
        }
        out += c;
    }
    return out;
}

rapidjson::Document ParsedByRapidJson(const std::string& text) {
    rapidjson::Document doc;
    // Full precision rounds each double correctly; the faster default may be off in the last bits,
    // and equal numbers written differently could then compare unequal.
    doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    EXPECT_FALSE(doc.HasParseError());
    return doc;
}

TEST(JsonDocRealDrafts, RoundTripKeepsEveryStringAndMemberOrder) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    const auto drafts = ReadableDrafts();
    // Without this check an empty directory would pass, as the loop would test nothing.
    ASSERT_FALSE(drafts.empty());
    for (const auto& draft : drafts) {
        SCOPED_TRACE(draft.name);
        JsonDoc doc;
        ASSERT_TRUE(doc.ParseOwned(std::string(draft.text)));
        const std::string out = doc.Serialize();
        // Same values: RapidJSON's comparison ignores member order and number kinds...
        EXPECT_TRUE(ParsedByRapidJson(out) == ParsedByRapidJson(draft.text));
        // ...and byte for byte once JianYing's "1.0" is written "1": the only difference.
        EXPECT_EQ(out, WithoutWholeFractions(draft.text));

        JsonDoc copied;
        ASSERT_TRUE(copied.Parse(draft.text));
        EXPECT_EQ(copied.Serialize(), out);
    }
}

TEST(JsonDocRealDrafts, EncryptedDraftDoesNotParse) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    JsonDoc doc;
    EXPECT_FALSE(doc.Parse(Utf8ToText(
        test::ReadAll(test::RealFixturesDir() + "/encrypted-unknown-version.draft_content.json"))));
    // The failed parse leaves a null root, so a count is 0 and no partial tree remains.
    EXPECT_EQ(doc.GetCount("tracks"), 0);
    EXPECT_EQ(doc.Serialize(), "null");
}

TEST(JsonDocRealDrafts, ReadsTextTracksOfAJianYingDraft) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    JsonDoc doc;
    ASSERT_TRUE(doc.ParseOwned(Utf8ToText(test::ReadAll(
        test::RealFixturesDir() + "/jianying-5.4.5-mac-zh-subtitles.draft_info.json"))));
    ASSERT_EQ(doc.GetCount("tracks"), 12);
    int textTracks = 0;
    int textSegments = 0;
    for (int i = 0; i < doc.GetCount("tracks"); ++i) {
        const std::string track = "tracks[" + std::to_string(i) + "]";
        if (doc.GetText(track + ".type") == "text") {
            ++textTracks;
            textSegments += doc.GetCount(track + ".segments");
        }
    }
    EXPECT_EQ(textTracks, 5);
    EXPECT_EQ(textSegments, 39);
    EXPECT_EQ(doc.GetText("tracks[3].segments[0]['target_timerange'].duration"), "433333");
    EXPECT_EQ(doc.GetText("['tracks'][3][\"segments\"][0].material_id"),
              "4625D7FD-7310-4348-9D3C-E9412AD3947F");
    EXPECT_EQ(doc.GetText("tracks[3].segments[0]"), "[object Object]");

    // A text material's content is itself a JSON document.
    JsonDoc content;
    // GetText gives the string with its escapes decoded, which is why the result can be parsed
    // again.
    ASSERT_TRUE(content.Parse(doc.GetText("materials.texts[0].content")));
    EXPECT_EQ(content.GetText("styles[0].range"), "0,8");
}

} // namespace
} // namespace vorlane
