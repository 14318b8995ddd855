#include "drafts/DraftScanner.h"

#include "ScannerReference.h"
#include "TestSupport.h"
#include "core/JsonDoc.h"
#include "core/TimeText.h"
#include "draftgen/DraftGenerator.h"
#include "drafts/DraftReader.h"
#include "drafts/JsonStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unordered_map>

namespace vorlane {
namespace {

std::vector<std::string> ScannedTracks(const std::string& text) {
    NullReportSink quiet;
    const DraftReadResult result = ExtractTracks(text, "", quiet);
    return result.store.All();
}

// The same document read from a file, as drafts are: the quick scan first.
std::vector<std::string> FileTracks(const std::string& text) {
    test::TempDir dir;
    const std::string path = dir / "draft_content.json";
    test::WriteAll(path, text);
    NullReportSink quiet;
    return ReadDraftFile(path, "", quiet).store.All();
}

// Nesting deeper than the quick scan takes (and than a call stack would), around text tracks.
std::string DeeplyNested(std::size_t depth) {
    const std::string open(depth, '[');
    const std::string close(depth, ']');
    return R"({"materials":{"deep":)" + open + R"({"text":"[no]"})" + close +
           R"(,"texts":[{"content":"[one]","id":"a"},{"content":"[two]","id":"b"}]},)" +
           R"("tracks":[{"deep":)" + open + close +
           R"(,"segments":[{"material_id":"b","target_timerange":{"start":1000000,"duration":5}}],"type":"text"},{"type":"text","segments":[{"material_id":"a"}]}]})";
}

TEST(DraftScanner, OddDocumentsReadAsTheAccessorReadsThem) {
    const char* documents[] = {
        // Members named twice: the first counts.
        R"({"tracks":[{"type":"text","type":"video","segments":[{"target_timerange":
            {"start":1000,"start":9000,"duration":5000}}]}],"tracks":[],
            "materials":{"texts":[{"content":"[a]","content":"[b]"}]}})",
        // Times spelt as strings, missing, or of the wrong kind.
        R"({"materials":{"texts":[{"content":"x"},{"content":"y"},{"content":"z"}]},
            "tracks":[{"type":"text","segments":[
              {"target_timerange":{"start":" 1500000 ","duration":"2e6"}},
              {"target_timerange":{"start":true,"duration":[1]}},
              {"target_timerange":[1,2]}]}]})",
        // Ids and contents of other kinds, and elements that are not objects.
        R"({"materials":{"texts":[{"id":7,"content":["[p]",["[q]",null],{"a":1}]},
              "loose",{"id":["7"],"content":12.50},{"id":"s","content":{"styles":[]}}]},
            "tracks":[7,{"type":["text"],"segments":[{}]},{"type":"text","segments":[
              {"material_id":7},{"material_id":"7"},"gap",{"material_id":"s"},
              {"material_id":true}]}]})",
        // Tracks after materials, and a track whose segments are not an array.
        R"({"tracks":[{"segments":{"0":{}},"type":"text"},{"type":"text"}],
            "materials":{"texts":[]}})",
        // Escapes and line breaks inside contents.
        R"({"materials":{"texts":[{"content":"{\"text\":\"a\\nb\",\"styles\":[]}"},
              {"content":"<font a=\"1\">[x\ny]</font>"},{"content":"\u0041\ud83d\ude00"}]},
            "tracks":[{"type":"text","segments":[{"material_id":""},{},{}]}]})",
        // A control character inside a long content: not JSON.
        "{\"materials\":{\"texts\":[{\"content\":\"a content long enough \x1B to scan\"}]},"
        "\"tracks\":[{\"type\":\"text\",\"segments\":[{}]}]}",
        // Not JSON, or not an object.
        "[1,2]",
        "\"text\"",
        "12",
        "{\"tracks\":[",
        "{} {}",
        "{\"a\":1e400}",
        "",
    };
    for (const char* document : documents) {
        EXPECT_EQ(ScannedTracks(document), test::ReferenceTracks(document)) << document;
        EXPECT_EQ(FileTracks(document), test::ReferenceTracks(document)) << document;
    }
    for (const std::size_t depth : {std::size_t{150}, std::size_t{250}, std::size_t{20000}}) {
        const std::string document = DeeplyNested(depth);
        const std::vector<std::string> expected = {"00:00:01,000||00:00:01,000||two",
                                                   "00:00:00,000||00:00:00,000||one"};
        EXPECT_EQ(test::ReferenceTracks(document), expected) << depth;
        EXPECT_EQ(ScannedTracks(document), expected) << depth;
        EXPECT_EQ(FileTracks(document), expected) << depth;
    }
}

TEST(DraftScanner, GeneratedAndRealDraftsReadAsTheAccessorReadsThem) {
    for (const auto style : {gen::ContentStyle::Mixed, gen::ContentStyle::Markup}) {
        gen::DraftSpec shape;
        shape.textTracks = 3;
        shape.segmentsPerTrack = 30;
        shape.content = style;
        shape.fullStyles = true;
        const std::string text = gen::GenerateDraftJson(shape);
        EXPECT_EQ(ScannedTracks(text), test::ReferenceTracks(text));
    }
    if (!test::HaveRealFixtures()) {
        GTEST_SKIP() << "real drafts not found at " << test::RealFixturesDir();
    }
    for (const auto& entry : std::filesystem::directory_iterator(test::RealFixturesDir())) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        const std::string text = test::ReadAll(entry.path().string());
        EXPECT_EQ(ScannedTracks(text), test::ReferenceTracks(text)) << entry.path();
    }
}

TEST(DraftScanner, ObjectTextMemberTakesTheFirstTextOfAnObject) {
    struct Case {
        const char* json;
        bool found;
        const char* text;
    };
    const Case cases[] = {
        {R"({"styles":[],"text":"你好"})", true, "你好"},
        {R"({"text":"a\nb"})", true, "a\nb"},
        {R"({"text":1,"text":"late"})", false, ""},
        {R"({"inner":{"text":"deep"}})", false, ""},
        {R"(["text"])", false, ""},
        {R"({"text":"x"} trailing)", false, ""},
        {R"({"text":"x","n":1e999})", false, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(ObjectTextMember(c.json, text), c.found) << c.json;
        if (c.found) {
            EXPECT_EQ(text, c.text) << c.json;
        }
    }
}

TEST(DraftFileStream, PiecesOfAnySizeScanAsTheWholeText) {
    gen::DraftSpec shape;
    shape.textTracks = 2;
    shape.segmentsPerTrack = 12;
    shape.fullStyles = true; // contents are JSON with escapes, texts Chinese: sequences cut
    std::string text = gen::GenerateDraftJson(shape);
    text.insert(1, "\"pad\":\"\\u00e9\\\"\\\\ \xE4\xB8\xAD\xF0\x9F\x98\x80\",");
    test::TempDir dir;
    const std::string path = dir / "draft_content.json";
    test::WriteAll(path, text);
    std::string whole = text;
    const std::string expected = test::ScanFindings(ScanDraft(whole));
    ASSERT_NE(expected.rfind("parsed", 0), std::string::npos);
    // Read on the parser's thread, and ahead of it on a thread of the stream's own.
    for (const bool readAhead : {false, true}) {
        for (const std::size_t piece : test::PieceSizes({1, 2, 3, 5, 16, 17, 4096, 1 << 20})) {
            SCOPED_TRACE(std::string(readAhead ? "read ahead" : "read in turn") + ", pieces of " +
                         std::to_string(piece));
            DraftFileStream stream;
            ASSERT_TRUE(stream.Open(path, 0, piece, readAhead));
            EXPECT_EQ(test::ScanFindings(ScanDraft(stream)), expected);
            EXPECT_TRUE(stream.Clean() && stream.AtEnd() && !stream.Failed());
            stream.Seek(0); // again from the start, as a rewrite that starts again reads it
            EXPECT_EQ(test::ScanFindings(ScanDraft(stream)), expected);
            // A seek while the next piece is on its way (a scan stopped part way).
            stream.Seek(text.size() / 2);
            stream.Seek(0);
            EXPECT_EQ(test::ScanFindings(ScanDraft(stream)), expected);
        }
    }
}

TEST(DraftFileStream, AByteThatIsNotCleanUtf8EndsTheStreamUnclean) {
    const std::string good =
        R"({"materials":{"texts":[{"id":"a","content":"中文字幕"}]},"tracks":[]})";
    // Each bad byte stands where the parser itself would take it (inside a string, or after the
    // root where RapidJSON sees a zero byte as the end): only the stream's check finds it.
    const std::size_t inText = good.find("文") + 1; // inside a three-byte sequence
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"zero byte", good.substr(0, 30) + std::string(1, '\0') + good.substr(30)},
        {"0xFF", good.substr(0, 30) + "\xFF" + good.substr(30)},
        {"cut sequence", good.substr(0, inText) + good.substr(inText + 1)},
        {"lone continuation", good.substr(0, 3) + "\x80" + good.substr(3)},
        {"zero byte after the root", good + std::string(1, '\0') + "}"},
    };
    test::TempDir dir;
    const std::string path = dir / "draft_content.json";
    for (const Case& c : cases) {
        test::WriteAll(path, c.text);
        for (const std::size_t piece : test::PieceSizes({1, 3, 7, 4096})) {
            for (const bool readAhead : {false, true}) {
                DraftFileStream stream;
                ASSERT_TRUE(stream.Open(path, 0, piece, readAhead));
                ScanDraft(stream);
                EXPECT_FALSE(stream.Clean()) << c.what << ", pieces of " << piece;
            }
        }
    }
    test::WriteAll(path, good);
    DraftFileStream stream;
    ASSERT_TRUE(stream.Open(path, 0, 3));
    EXPECT_TRUE(ScanDraft(stream).parsed);
    EXPECT_TRUE(stream.Clean() && stream.AtEnd());
}

} // namespace
} // namespace vorlane
