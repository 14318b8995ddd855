/*
 * Holds JsonTemplate to JsonDoc as its oracle: a template cut at some paths and filled with values
 * must give the very bytes that parsing the document, storing each value and serialising it gives.
 * The first test makes that comparison over a table of documents and slots; the second does the
 * same for the string and number literals such slots take. Values are JSON text and not plain
 * text, so a string value carries its own quotes and escapes.
 */
#include "drafts/JsonTemplate.h"

#include "core/JsonDoc.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// What storing the values with SetValue and serialising gives: the copies must equal it.
std::string StoredAndSerialised(std::string_view json, const std::vector<std::string>& paths,
                                const std::vector<std::string>& values) {
    JsonDoc doc;
    doc.Parse(json);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        doc.SetValue(paths[i], values[i]);
    }
    return doc.Serialize();
}

TEST(JsonTemplate, CopiesEqualTheValueWithItsSlotsStored) {
    struct Case {
        const char* name;
        std::string json;
        std::vector<std::string> paths;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"slots out of text order",
         R"({"a":1,"target_timerange":{"duration":5,"start":7},"id":"x"})",
         {"id", "['target_timerange'].start", "['target_timerange'].duration"},
         {R"("new-id")", "1500000", "-3"}},
        {"array element and nested path",
         R"({"extra_material_refs":["old","keep"],"s":[{"range":[0,1]}]})",
         {"['extra_material_refs'][0]", "s[0].range"},
         {R"("anim")", "[0,12]"}},
        {"missing member is added at the end", R"({"b":true})", {"id"}, {R"("i")"}},
        {"missing step leaves the slot out", R"({"b":true})", {"x.y"}, {R"("never")"}},
        {"index past the end leaves the slot out", R"({"refs":[]})", {"refs[0]"}, {R"("r")"}},
        {"value text that looks like a marker",
         R"({"content":"@vorlane-slot-\"@","id":""})",
         {"content"},
         {R"("一\n二 \"引\" \\")"}},
        {"whole document with arrays",
         R"({"m":{"t":[1,2],"a":[]},"tracks":[{"segments":[3]}]})",
         {"m.t", "m.a", "tracks[0].segments"},
         {R"([{"id":"q"}])", "[]", R"([{"x":1},{"x":2}])"}},
    };
    for (const auto& c : cases) {
        const JsonTemplate copy(c.json, c.paths);
        // The views only borrow from c.values, which outlives them here; their order is that of
        // c.paths, whatever order the slots have in the text.
        std::vector<std::string_view> views(c.values.begin(), c.values.end());
        EXPECT_EQ(copy.Filled(views), StoredAndSerialised(c.json, c.paths, c.values)) << c.name;
        // A second copy with other values reuses the same pieces.
        std::string twice;
        // AppendFilled adds to what the string already holds, so two calls must give the filled
        // text twice over.
        copy.AppendFilled(twice, views);
        copy.AppendFilled(twice, views);
        EXPECT_EQ(twice, copy.Filled(views) + copy.Filled(views)) << c.name;
    }
}

TEST(JsonTemplate, LiteralsAreWrittenAsTheDocumentWritesThem) {
    const std::string texts[] = {"plain",
                                 "C:\\new \"q\"",
                                 "两行\n字幕\r",
                                 "tab\there",
                                 "\x7f\xc2\x85",
                                 "\xe2\x80\xa8 line separator",
                                 "😀",
                                 ""};
    for (const auto& text : texts) {
        JsonDoc doc;
        doc.SetValue("", JsonStringLiteral(text));
        EXPECT_EQ(doc.GetText(""), text); // the literal means the text
        EXPECT_EQ(JsonStringLiteral(text), doc.Serialize()) << text;
    }
    // Bytes that are not UTF-8 never reach the document as they are.
    JsonDoc broken;
    // 0xFF occurs nowhere in UTF-8. The check asks only that the literal still parses to a value,
    // not what takes the byte's place.
    broken.SetValue("", JsonStringLiteral("a\xff"));
    EXPECT_TRUE(broken.HasValue());

    // The document keeps numbers as doubles, so the literal must round as they do:
    // 9007199254740993 is 2^53 + 1, which no double holds, and the cast gives 9007199254740992. A
    // literal printed straight from the integer would differ in its last digit.
    for (const long long n :
         {0LL, -5LL, 1500000LL, 9007199254740991LL, 9007199254740993LL, -9223372036854775807LL}) {
        JsonDoc doc;
        doc.SetNumber("", static_cast<double>(n));
        EXPECT_EQ(JsonNumberLiteral(n), doc.Serialize()) << n;
    }
}

} // namespace
} // namespace vorlane
