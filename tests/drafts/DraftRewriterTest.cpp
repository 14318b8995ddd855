#include "drafts/DraftRewriter.h"
#include "drafts/JsonStream.h"

#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// Parts that write fixed, recognisable JSON and note what they were handed.
class FixedParts : public DraftRewriter::Parts {
public:
    void Animations(std::string_view first, std::string& out) override {
        seen += "A:" + std::string(first) + "\n";
        out += R"([{"id":"anim"}])";
    }
    bool NewTexts(std::string_view first, std::string& out) override {
        seen += "T:" + std::string(first) + "\n";
        out += R"({"id":"new","content":"新"})";
        return true;
    }
    void Segments(std::size_t slot, std::string_view first, std::string& out) override {
        seen += "S" + std::to_string(slot) + ":" + std::string(first) + "\n";
        out += R"([{"material_id":"new"}])";
    }
    void AddedTrack(std::size_t slot, std::size_t flag, std::string& out) override {
        out += R"({"type":"text","flag":)" + std::to_string(flag) +
               ",\"slot\":" + std::to_string(slot) + "}";
    }
    std::string seen;
};

// Pieces of any size, cutting strings, escapes, numbers and UTF-8 sequences anywhere, give the
// bytes the rewrite of the whole text gives; the kept segments of a non-text track are read
// again from the file across piece boundaries.
TEST(DraftRewriter, AFileStreamedInPiecesRewritesAsTheWholeText) {
    gen::DraftSpec shape;
    shape.textTracks = 2;
    shape.segmentsPerTrack = 6;
    shape.fullStyles = true;
    std::string text = gen::GenerateDraftJson(shape);
    text.insert(1, "\"odd\":[1.50,-0.0,2e3,\"\\u00e9\\\"\\\\ \xE4\xB8\xAD\xF0\x9F\x98\x80\"],");
    test::TempDir dir;
    const std::string path = dir / "draft_content.json";
    test::WriteAll(path, text);
    for (const std::size_t slots : {1, 3}) {
        FixedParts wholeParts;
        std::string whole;
        ASSERT_EQ(DraftRewriter::Rewrite(text.c_str(), text.size(), slots, wholeParts, whole),
                  DraftRewriter::Result::Rewritten);
        for (const std::size_t piece : test::PieceSizes({1, 2, 3, 7, 64, 4096, 1 << 20})) {
            FixedParts parts;
            std::string out;
            EXPECT_EQ(DraftRewriter::RewriteFile(path, slots, parts, out, nullptr, piece),
                      DraftRewriter::Result::Rewritten)
                << piece;
            EXPECT_TRUE(out == whole) << "slots " << slots << ", pieces of " << piece;
            EXPECT_EQ(parts.seen, wholeParts.seen) << piece;
        }
    }
}

// Takes every piece offered; counts its restarts.
class CollectingSink : public DraftRewriter::Sink {
public:
    bool Take(std::string& out) override {
        taken += out;
        out.clear();
        return true;
    }
    void Restart() override {
        taken.clear();
        ++restarts;
    }
    std::string taken;
    int restarts = 0;
};

// Old text materials are judged as they end from the references met before; one named only
// later (by a later material, by a track that keeps its segments, by a member after the
// tracks) is kept all the same: the rewrite starts again, through the sink's restart where it
// has handed text on. Without such references it is one pass, and unused materials go. Ids
// longer than the strings first noted make the scan start again noting every string.
TEST(DraftRewriter, AMaterialNamedOnlyLaterIsKept) {
    const std::string head = R"({"materials":{"texts":[{"id":"t0","content":"a"},)";
    const std::string textTrack = R"({"segments":[{"material_id":"t0"}],"type":"text"})";
    const std::string tracks =
        R"("tracks":[)" + textTrack + R"(,{"segments":[{"material_id":"t2"}],"type":"video"}])";
    const std::string longId(80, 'L');
    struct Case {
        const char* name;
        std::string draft;
        std::string kept; // the old materials after the new one
        int restarts;
    };
    const Case cases[] = {
        {"named by nothing", head + R"({"id":"t1","content":"b"}]},"tracks":[)" + textTrack + "]}",
         "", 0},
        {"named by a later material",
         head + R"({"id":"t1","content":"b"},{"id":"t3","note":"t1"}]},)" + tracks + "}",
         R"(,{"id":"t1","content":"b"})", 1},
        {"named by a kept track", head + R"({"id":"t2","content":"c"}]},)" + tracks + "}",
         R"(,{"id":"t2","content":"c"})", 1},
        {"named after the tracks",
         head + R"({"id":"t1","content":"b"}]},)" + tracks + R"(,"z":{"t1":1}})",
         R"(,{"id":"t1","content":"b"})", 1},
        {"a long id named by nothing",
         head + R"({"id":")" + longId + R"(","content":"b"}]},)" + tracks + "}", "", 1},
        {"a long id named after the tracks",
         head + R"({"id":")" + longId + R"(","content":"b"}]},)" + tracks + R"(,"z":[")" + longId +
             R"("]})",
         R"(,{"id":")" + longId + R"(","content":"b"})", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expectedTexts = R"("texts":[{"id":"new","content":"新"})" + c.kept + "]";
        FixedParts parts;
        std::string whole;
        ASSERT_EQ(DraftRewriter::Rewrite(c.draft.c_str(), c.draft.size(), 1, parts, whole),
                  DraftRewriter::Result::Rewritten);
        EXPECT_NE(whole.find(expectedTexts), std::string::npos) << whole;

        CollectingSink restartable;
        std::string rest;
        ASSERT_EQ(
            DraftRewriter::Rewrite(c.draft.c_str(), c.draft.size(), 1, parts, rest, &restartable),
            DraftRewriter::Result::Rewritten);
        EXPECT_EQ(restartable.taken + rest, whole);
        EXPECT_EQ(restartable.restarts, c.restarts);
    }
}

// What the streamed rewrite does not take goes to the rewrite of the text held whole.
TEST(DraftRewriter, AFileNotCleanUtf8NestingTooDeepOrNotThereIsNotStreamed) {
    test::TempDir dir;
    const std::string path = dir / "draft_content.json";
    FixedParts parts;
    std::string out;
    EXPECT_EQ(DraftRewriter::RewriteFile(path, 1, parts, out),
              DraftRewriter::Result::NotStreamable);
    test::WriteAll(path, "{\"tracks\":[],\"materials\":{\"texts\":[{\"id\":\"a\xFF\"}]}}");
    EXPECT_EQ(DraftRewriter::RewriteFile(path, 1, parts, out, nullptr, 5),
              DraftRewriter::Result::NotStreamable);
    test::WriteAll(path, "{\"tracks\":[}");
    EXPECT_EQ(DraftRewriter::RewriteFile(path, 1, parts, out, nullptr, 5),
              DraftRewriter::Result::NotJson);
    // A stream meets its nesting only as it goes; the text held whole is measured first and
    // parsed once.
    const std::string deep = "{\"deep\":" + std::string(kQuickParseDepth + 1, '[') +
                             std::string(kQuickParseDepth + 1, ']') + ",\"tracks\":[]}";
    test::WriteAll(path, deep);
    EXPECT_EQ(DraftRewriter::RewriteFile(path, 1, parts, out, nullptr, 5),
              DraftRewriter::Result::NotStreamable);
    std::string whole;
    EXPECT_EQ(DraftRewriter::Rewrite(deep.c_str(), deep.size(), 1, parts, whole),
              DraftRewriter::Result::Rewritten);
}

} // namespace
} // namespace vorlane
