/*
 * Checks two answers against slower or earlier ones: whether a draft's JSON has a non-empty
 * materials.texts array, and what a table scan remembers between runs. The probe cases go through
 * a table, then generated files, then real drafts, with a full parse as the reference. The scanner
 * test keeps one DraftTableScanner over three scans, since its probe count depends on what the
 * earlier scans saw. The last test derives cover paths from document paths without touching the
 * disk.
 */
#include "drafts/DraftTableScanner.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/JsonDoc.h"
#include "draftgen/DraftGenerator.h"
#include "drafts/TextMaterialProbe.h"
#include "support/Encoding.h"

namespace vorlane {
namespace {

// The reference: the whole document parsed, materials.texts counted.
bool ParsedHasTexts(const std::string& text) {
    // The result of Parse is ignored on purpose: a document that does not parse is expected to
    // count 0, and the broken, binary and empty cases rely on that.
    JsonDoc doc;
    doc.Parse(Utf8ToText(text));
    return doc.GetCount("materials.texts") > 0;
}

struct ProbeCase {
    const char* name;
    const char* json;
    bool expected;
};

// The depth and the first occurrence decide. In "texts after other materials", the texts arrays
// inside "a" and inside audios are passed over, and [0] directly under the root's materials gives
// true. With duplicate members the first one settles it: an empty texts followed by a second
// materials with [1] stays false.
const ProbeCase kProbeCases[] = {
    {"one text", R"({"materials":{"texts":[{"id":"a","content":"x"}]}})", true},
    {"empty texts", R"({"materials":{"texts":[]},"tracks":[]})", false},
    {"texts after other materials",
     R"({"a":[1,{"texts":[1]}],"materials":{"audios":[{"texts":[2]}],"texts":[0]}})", true},
    {"no texts member", R"({"materials":{"videos":[{"id":1}]},"texts":[1]})", false},
    {"no materials", R"({"tracks":[{"type":"text"}]})", false},
    {"texts not an array", R"({"materials":{"texts":{"0":1}}})", false},
    {"texts a string", R"({"materials":{"texts":"[1]"}})", false},
    {"materials an array", R"({"materials":[{"texts":[1]}]})", false},
    {"first materials counts", R"({"materials":{"texts":[]},"materials":{"texts":[1]}})", false},
    {"first texts counts", R"({"materials":{"texts":null,"texts":[1]}})", false},
    {"nested texts deeper", R"({"x":{"materials":{"texts":[1]}},"materials":{}})", false},
    {"root array", R"([{"materials":{"texts":[1]}}])", false},
    {"null element counts", R"({"materials":{"texts":[null]}})", true},
    {"byte order mark", "\xEF\xBB\xBF{\"materials\":{\"texts\":[1]}}", false},
    {"broken before texts", R"({"materials":{"audios":[}})", false},
    {"not JSON", "\x01\x02 encrypted", false},
    {"empty", "", false},
};

TEST(TextMaterialProbe, AgreesWithTheParsedDocument) {
    for (const ProbeCase& c : kProbeCases) {
        EXPECT_EQ(TextHasTextMaterials(c.json), c.expected) << c.name;
        // The document accessor skips a byte order mark; the reader and the overwrite refuse
        // a document that starts with one, and so does the probe.
        if (std::string_view(c.name) != "byte order mark") {
            EXPECT_EQ(ParsedHasTexts(c.json), c.expected) << "reference: " << c.name;
        }
    }
}

TEST(TextMaterialProbe, StopsAtTheFirstTextMaterialOfALargeDraft) {
    // A draft cut off after its first text material: the probe has its answer before the break,
    // which shows it did not read on.
    gen::DraftSpec shape;
    // Two text tracks of 300 segments leave a long stretch of document behind the cut.
    shape.textTracks = 2;
    shape.segmentsPerTrack = 300;
    const std::string full = gen::GenerateDraftJson(shape);
    // The pattern holds the opening brace, so it finds an array whose first element is an object.
    // It depends on the generator writing no spaces between these tokens.
    const std::size_t texts = full.find("\"texts\":[{");
    ASSERT_NE(texts, std::string::npos);
    // The pattern is 10 characters long, so texts + 12 keeps two characters of the first element
    // and ends inside it. No full parse could accept that prefix.
    EXPECT_TRUE(TextHasTextMaterials(std::string_view(full).substr(0, texts + 12)));
    EXPECT_TRUE(ParsedHasTexts(full));
}

TEST(TextMaterialProbe, FilesAndRealDrafts) {
    test::TempDir dir;
    gen::DraftSpec none;
    none.textTracks = 0;
    test::WriteAll(dir / "none.json", gen::GenerateDraftJson(none));
    test::WriteAll(dir / "some.json", gen::GenerateDraftJson(gen::DraftSpec{}));
    EXPECT_FALSE(HasTextMaterials(dir / "none.json"));
    EXPECT_TRUE(HasTextMaterials(dir / "some.json"));
    // A path that cannot be read as a document answers false instead of throwing.
    EXPECT_FALSE(HasTextMaterials(dir / "missing.json"));
    EXPECT_FALSE(HasTextMaterials(dir.path())); // a folder
    // A file that is not clean UTF-8 is judged from its decoded text, as the reader reads it; a
    // byte order mark is refused, as the reader refuses it.
    test::WriteAll(dir / "latin1.json", "{\"name\":\"caf\xE9\",\"materials\":{\"texts\":[{}]}}");
    test::WriteAll(dir / "bom.json", "\xEF\xBB\xBF{\"materials\":{\"texts\":[{}]}}");
    // The byte E9 would open a three-byte UTF-8 sequence, but a quote follows it, so the file is
    // invalid UTF-8. The one empty object in texts still counts.
    EXPECT_TRUE(HasTextMaterials(dir / "latin1.json"));
    EXPECT_FALSE(HasTextMaterials(dir / "bom.json"));

    // The rest needs real drafts, so it comes last, after the generated files have been checked.
    VORLANE_REQUIRE_REAL_FIXTURES();
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::RealFixturesDir())) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        const std::string path = entry.path().string();
        EXPECT_EQ(HasTextMaterials(path), ParsedHasTexts(test::ReadAll(path))) << path;
        ++compared;
    }
    // Without this a folder holding no .json file would pass with nothing compared.
    EXPECT_GT(compared, 0);
}

TEST(DraftTableScanner, ReusesWhatItLearntUntilADocumentChanges) {
    test::TempDir dir;
    gen::RootSpec shape;
    shape.drafts = 3;
    shape.draft.textTracks = 1;
    shape.draft.segmentsPerTrack = 3;
    const auto drafts = gen::GenerateDraftRoot(dir / "root", shape);
    // Asserted, not just expected, because entries 0 to 2 are indexed below.
    ASSERT_EQ(drafts.size(), 3u);
    const DraftCatalog catalog = ReadCatalog(dir / "root");
    ASSERT_EQ(catalog.size(), 3u);

    DraftTableScanner scanner;
    const auto first = scanner.Scan(catalog);
    ASSERT_EQ(first.size(), 3u);
    // A new scanner remembers nothing, so it has to open all three documents.
    EXPECT_EQ(scanner.ProbedLastScan(), 3);
    // Rows come back in catalog order, which lets a row be matched to its entry by index.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].name, catalog[i].name);
        EXPECT_EQ(first[i].document, catalog[i].document);
        EXPECT_TRUE(first[i].hasTexts);
        EXPECT_GT(first[i].coverStamp.size, 0);
    }

    EXPECT_EQ(scanner.Scan(catalog).size(), 3u);
    // Nothing changed on disk, so the second scan answers from memory, yet still returns a full
    // table.
    EXPECT_EQ(scanner.ProbedLastScan(), 0);

    // The second draft loses its subtitles: a new size, so it is opened again.
    gen::DraftSpec none;
    none.textTracks = 0;
    // The catalog is not read again: the same entries are passed in, and the change shows only in
    // the document on disk.
    test::WriteAll(catalog[1].document, gen::GenerateDraftJson(none));
    const auto third = scanner.Scan(catalog);
    // The count covers the last scan alone, so it is 1 here and not 3 + 0 + 1.
    EXPECT_EQ(scanner.ProbedLastScan(), 1);
    EXPECT_TRUE(third[0].hasTexts);
    EXPECT_FALSE(third[1].hasTexts);
    EXPECT_TRUE(third[2].hasTexts);
}

TEST(DraftTableScanner, CoverSitsBesideEitherDocument) {
    // Whatever follows the last separator, backslash or slash, is replaced by the cover's name;
    // the document's own name plays no part.
    EXPECT_EQ(test::Slashed(CoverPathOf("C:\\d\\a\\draft_content.json")),
              test::Slashed("C:\\d\\a/draft_cover.jpg"));
    EXPECT_EQ(test::Slashed(CoverPathOf("/d/b/draft_info.json")), "/d/b/draft_cover.jpg");
}

} // namespace
} // namespace vorlane
