/*
 * Drives an in-memory document of sections, keys and values from text and from disk, and compares
 * what it holds and writes byte for byte. ParseText takes GBK and ToText returns it, while names
 * and values go through WriteValue and ReadValue as UTF-8, so the tests convert at that border.
 * The later tests save one section into a file that may have changed since it was loaded. Each
 * test builds its own documents, and those that touch the disk work in a temporary directory.
 */
#include "settings/IniDocument.h"

#include "settings/SettingsFile.h"
#include "support/Gbk.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// The document's content as UTF-8, in the file form.
std::string Content(const IniDocument& doc) {
    // Goes through ToText, so a comparison covers the parsed structure and the writer at once.
    return GbkToText(doc.ToText());
}

TEST(IniDocument, ParsesLinesByTheFileRules) {
    struct Case {
        const char* name;
        const char* text; // UTF-8; parsed as its GBK form
        const char* content;
    };
    // A line ends at CR LF only. In the first lone LF case `[b]\nk=1\n` is therefore one line: a
    // header for b whose tail after the ] is ignored, and b, left without entries, is not written.
    // `[c=1` begins with a [ and so is no entry either, although it has a =. Blanks at the end of
    // a line go, those right after the = belong to the value.
    const Case cases[] = {
        {"duplicate headers continue the first section, last value wins",
         "[a]\r\nk=1\r\n[b]\r\nk=2\r\n[a]\r\nk=3\r\n", "[a]\r\nk=3\r\n[b]\r\nk=2\r\n"},
        {"a repeated key keeps its first position", "[a]\r\nx=1\r\ny=2\r\nx=3\r\n",
         "[a]\r\nx=3\r\ny=2\r\n"},
        {"entries before any header and empty keys are dropped", "k=0\r\n[a]\r\n=v\r\nk=1\r\n",
         "[a]\r\nk=1\r\n"},
        {"blanks around the key go, blanks after the = stay", "[a]\r\n  k  =  v  \r\n",
         "[a]\r\nk=  v\r\n"},
        {"ideographic spaces are trimmed, tabs are not", "　[a]　\r\n\tk=v\r\n　k2　=x　\r\n",
         "[a]\r\n\tk=v\r\nk2=x\r\n"},
        {"only the first = separates", "[a]\r\nk=a=b\r\n", "[a]\r\nk=a=b\r\n"},
        {"a [ without ] is ignored and the section stays", "[a]\r\n[b\r\n[c=1\r\nk=1\r\n",
         "[a]\r\nk=1\r\n"},
        {"text after the ] is ignored; no final CR LF needed", "[a]x]\r\nk=1", "[a]\r\nk=1\r\n"},
        {"lines with neither form are ignored", "[a]\r\njunk\r\n\r\n   \r\nk=1\r\n",
         "[a]\r\nk=1\r\n"},
        {"an empty header name opens no section", "[a]\r\nj=0\r\n[]\r\nk=1\r\n", "[a]\r\nj=0\r\n"},
        {"a header without entries adds no section", "[a]\r\n[b]\r\nk=1\r\n", "[b]\r\nk=1\r\n"},
        {"a lone LF does not end a line", "[a]\r\nj=0\r\n[b]\nk=1\n", "[a]\r\nj=0\r\n"},
        {"a lone LF stays inside a value", "[a]\r\nk=1\nj=2\r\n", "[a]\r\nk=1\nj=2\r\n"},
    };
    for (const auto& c : cases) {
        IniDocument doc;
        doc.ParseText(TextToGbk(c.text));
        EXPECT_EQ(Content(doc), c.content) << c.name;
    }
}

TEST(IniDocument, ParseReplacesTheContentAndTellsWhetherThereWasALine) {
    IniDocument doc;
    EXPECT_TRUE(doc.ParseText("[a]\r\nk=1\r\n"));
    // An empty text has no line, yet it still clears what the earlier parse stored.
    EXPECT_FALSE(doc.ParseText(""));
    EXPECT_EQ(Content(doc), "");
    EXPECT_FALSE(doc.ParseText("\r\n  \r\n"));
    // The result tells of a line that is not blank, not of a stored entry: junk gives true and an
    // empty document.
    EXPECT_TRUE(doc.ParseText("junk"));
    EXPECT_EQ(Content(doc), "");
}

TEST(IniDocument, ReadValueGivesTheDefaultOnlyWhenNothingIsStored) {
    IniDocument doc;
    doc.ParseText("[a]\r\nk=1\r\nempty=\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // `empty=` is a stored value and wins over the default. An unknown section, an empty section
    // name and an empty key all fall back to it.
    const Case cases[] = {
        {"a", "k", "1"},   {"a", "empty", ""}, {"a", "missing", "def"},
        {"b", "k", "def"}, {"", "k", "def"},   {"a", "", "def"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doc.ReadValue(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;
    }
}

TEST(IniDocument, LineBreaksInValuesAreStoredEscapedOnOneLine) {
    IniDocument doc;
    // Unescaped, the value would put `b||c` on a line of its own, which has neither form and would
    // be dropped on the next parse. The escape holds it on the entry's line, and ReadValue turns
    // it back into CR LF.
    ASSERT_TRUE(doc.WriteValue("修改", "默认", "1||a\r\nb||c"));
    EXPECT_EQ(doc.ToText(), TextToGbk("[修改]\r\n默认=1||a{\\r\\n}b||c\r\n"));
    EXPECT_EQ(doc.ReadValue("修改", "默认", ""), "1||a\r\nb||c");

    // A second document starts from the written bytes alone, so the round trip does not rest on
    // what the first still holds in memory.
    IniDocument reread;
    reread.ParseText(doc.ToText());
    EXPECT_EQ(reread.ReadValue("修改", "默认", ""), "1||a\r\nb||c");
}

TEST(IniDocument, ToTextIsGbkWithCrLfAfterEveryLine) {
    IniDocument doc;
    doc.WriteValue("读取", "锁定", "真");
    doc.WriteValue("b", "k", "");
    // The bytes are spelled out so that an error in TextToGbk cannot hide one in ToText. An empty
    // value still gets its `k=` line.
    EXPECT_EQ(doc.ToText(), "[\xB6\xC1\xC8\xA1]\r\n\xCB\xF8\xB6\xA8=\xD5\xE6\r\n[b]\r\nk=\r\n");
}

TEST(IniDocument, RefusesNamesThatWouldChangeTheFileStructure) {
    struct Case {
        const char* section;
        const char* key;
    };
    // Written as they are, these names would read back as something else: `a]b` ends at a, `k=v`
    // splits into the key k, and `[x]` looks like a header. Blanks in front, ideographic ones too,
    // are trimmed on reading, so ` [x]` is refused like `[x]`, and a key of blanks would come back
    // empty. A CR or LF is refused even alone.
    const Case cases[] = {
        {"", "k"},    {"a]b", "k"}, {"a\rb", "k"}, {"a\nb", "k"}, {"a", ""},     {"a", "k=v"},
        {"a", "k\r"}, {"a", "\nk"}, {"a", "[x]"},  {"a", " [x]"}, {"a", "　[x"}, {"a", "   "},
    };
    for (const auto& c : cases) {
        // A new document for each case, so the empty text shows that the refused write left
        // nothing behind.
        IniDocument doc;
        EXPECT_FALSE(doc.WriteValue(c.section, c.key, "v")) << c.section << "/" << c.key;
        EXPECT_EQ(doc.ToText(), "") << c.section << "/" << c.key;
    }
    IniDocument doc;
    // A bracket is refused only where it would change the reading. `[[a]` still closes at its one
    // ], and `k[` does not begin with a [. The value needs the escape, or `[w]` would become a
    // header.
    EXPECT_TRUE(doc.WriteValue("[a", "k[", "[v]\r\n[w]"));
    IniDocument reread;
    reread.ParseText(doc.ToText());
    EXPECT_EQ(reread.ListKeys("[a"), std::vector<std::string>{"k["});
    EXPECT_EQ(reread.ReadValue("[a", "k[", ""), "[v]\r\n[w]");
}

TEST(IniDocument, DeleteKeyAndListKeys) {
    IniDocument doc;
    doc.ParseText(TextToGbk("[修改]\r\n默认=\r\n甲=1\r\n乙=2\r\n"));
    EXPECT_EQ(doc.ListKeys("修改"), (std::vector<std::string>{"默认", "甲", "乙"}));
    EXPECT_TRUE(doc.ListKeys("missing").empty());

    EXPECT_TRUE(doc.DeleteKey("修改", "甲"));
    // Deleting is judged by the outcome: a key that is already gone or a section that never
    // existed counts as success. An empty section name is refused.
    EXPECT_TRUE(doc.DeleteKey("修改", "甲"));
    EXPECT_TRUE(doc.DeleteKey("missing", "x"));
    EXPECT_FALSE(doc.DeleteKey("", "x"));
    EXPECT_EQ(doc.ReadValue("修改", "乙", ""), "2");
    // A deleted key loses its place, so 甲 returns at the end, whereas a key written twice in a
    // file keeps its first position.
    doc.WriteValue("修改", "甲", "3");
    EXPECT_EQ(doc.ListKeys("修改"), (std::vector<std::string>{"默认", "乙", "甲"}));
}

TEST(IniDocument, LoadFileLeavesTheDocumentAloneWhenTheFileIsMissing) {
    test::TempDir dir;
    IniDocument doc;
    doc.WriteValue("a", "k", "1");
    // A failed load must not clear the document, or a missing file would cost the caller the
    // values already set.
    EXPECT_FALSE(doc.LoadFile(dir / "missing"));
    EXPECT_EQ(doc.ReadValue("a", "k", ""), "1");

    test::WriteAll(dir / "config", TextToGbk("[读取]\r\n读取时隔=5\r\n"));
    EXPECT_TRUE(doc.LoadFile(dir / "config"));
    EXPECT_EQ(doc.ReadValue("读取", "读取时隔", ""), "5");
    // A successful load replaces the content and does not merge: the a/k set before it is gone.
    EXPECT_EQ(doc.ReadValue("a", "k", "none"), "none");
}

TEST(IniDocumentSaveSection, ReplacesOneSectionAndKeepsWhatOthersWroteSinceLoading) {
    test::TempDir dir;
    const std::string path = dir / "config";
    test::WriteAll(path, TextToGbk("[读取]\r\n读取时隔=2\r\n[修改]\r\n默认=x\r\n旧类=y\r\n"
                                   "[保存]\r\n样式=1\r\n"));
    IniDocument rules;
    ASSERT_TRUE(rules.LoadFile(path));
    // The loaded document knows nothing of these two writes. Saving 修改 must leave 读取 at the 5 now
    // in the file, not the 2 that was loaded, but it replaces 修改 whole, so 别人=z disappears along
    // with 旧类.
    ASSERT_TRUE(WriteSetting(path, "读取", "读取时隔", "5"));
    ASSERT_TRUE(WriteSetting(path, "修改", "别人", "z"));
    rules.WriteValue("修改", "默认", "1||a\r\nb||");
    rules.DeleteKey("修改", "旧类");
    rules.WriteValue("修改", "新类", "0||c||d");

    ASSERT_TRUE(rules.SaveSection(path, "修改"));
    EXPECT_EQ(GbkToText(test::ReadAll(path)),
              "[读取]\r\n读取时隔=5\r\n[修改]\r\n默认=1||a{\\r\\n}b||\r\n新类=0||c||d\r\n"
              "[保存]\r\n样式=1\r\n");
}

// A byte GBK does not know reads as U+FFFD and is written as "?": a key spelled with one is
// another key than the one spelled with "?", and saving a section never merges or renames them.
TEST(IniDocumentSaveSection, KeysWithBytesGbkDoesNotKnowStayDistinctAndUnchanged) {
    test::TempDir dir;
    const std::string path = dir / "config";
    // The section that is not saved holds the same pair of spellings. Passing it through UTF-8 and
    // back would turn both keys into `k?`.
    const std::string other = "[" + TextToGbk("其他") + "]\r\nk\xFF=1\r\nk?=2\r\n";
    const std::string header = "[" + TextToGbk("修改") + "]\r\n";
    test::WriteAll(path, other + header + "r\xFF=a\r\nr?=b\r\n");
    IniDocument rules;
    ASSERT_TRUE(rules.LoadFile(path));
    // Had parsing merged the two spellings, one value would be lost before any save.
    ASSERT_EQ(rules.ListKeys("修改").size(), 2u);

    ASSERT_TRUE(rules.SaveSection(path, "修改"));
    EXPECT_EQ(test::ReadAll(path), other + header + "r\xFF=a\r\nr?=b\r\n");

    // A changed value stays on its own key's bytes.
    rules.WriteValue("修改", "r?", "c");
    // 新 has no line in the file yet and goes behind the section's existing keys.
    rules.WriteValue("修改", "新", "d");
    ASSERT_TRUE(rules.SaveSection(path, "修改"));
    EXPECT_EQ(test::ReadAll(path),
              other + header + "r\xFF=a\r\nr?=c\r\n" + TextToGbk("新") + "=d\r\n");
    ASSERT_TRUE(rules.LoadFile(path));
    EXPECT_EQ(rules.ReadValue("修改", "r?", ""), "c");
    // These three bytes are U+FFFD in UTF-8, the spelling under which the key with the unknown
    // byte is reached.
    EXPECT_EQ(rules.ReadValue("修改", "r\xEF\xBF\xBD", ""), "a");
}

TEST(IniDocumentSaveSection, AppendsTheSectionOrCreatesTheFile) {
    test::TempDir dir;
    IniDocument rules;
    rules.WriteValue("修改", "默认", "");
    // Neither file saved below may contain this section, since the other one is named in the call.
    rules.WriteValue("其他", "k", "not saved");

    ASSERT_TRUE(rules.SaveSection(dir / "new", "修改"));
    EXPECT_EQ(GbkToText(test::ReadAll(dir / "new")), "[修改]\r\n默认=\r\n");

    // The file ends without CR LF. One has to be added first, or the new header would become part
    // of the value 假.
    test::WriteAll(dir / "old", TextToGbk("[读取]\r\n锁定=假"));
    ASSERT_TRUE(rules.SaveSection(dir / "old", "修改"));
    EXPECT_EQ(GbkToText(test::ReadAll(dir / "old")), "[读取]\r\n锁定=假\r\n[修改]\r\n默认=\r\n");

    // A folder as the target and a target inside a missing folder are both reported through the
    // return value.
    EXPECT_FALSE(rules.SaveSection(dir.path(), "修改"));
    EXPECT_FALSE(rules.SaveSection(dir / "missing-folder/config", "修改"));
}

} // namespace
} // namespace vorlane
