/*
 * Pins down how JsonDoc parses, reads, writes and serialises, and how JsNumberText renders
 * doubles. Most tests are tables of cases: a text is parsed or a value written through a path,
 * then read back by path or compared with the exact output of Serialize. Text and number forms
 * follow JavaScript in many places, so expected strings such as "[object Object]" are deliberate.
 * The tests also separate a document with no root, which serialises as "", from one whose root is
 * null and from a new one, which is "{}".
 */
#include "core/JsonDoc.h"

#include "TestSupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace vorlane {
namespace {

using namespace std::string_literals;

// A small draft-like document covering every kind of value.
constexpr std::string_view kDoc =
    R"({"tracks":[{"type":"text","segments":[{"target_timerange":{"start":32566666,"duration":1.0}}]},)"
    R"({"type":"video","segments":[]}],"flag":true,"off":false,"nil":null,)"
    R"("arr":[1,"a",[2,[3,null]],{"x":1},true,0.5],"obj":{},"neg":-0.0,)"
    R"("big":18446744073709551615,"slash":"a\\nb","num":" 12.5 ","bad":"12abc",)"
    R"("a.b":{"c d":"dotted"},"odd name-1":7})";

// One path with what GetText, GetCount, GetNumber and Exists must each return. All four are
// needed: a JSON null and a missing path both read as "", 0 and 0, and only Exists tells them
// apart.
struct ReadCase {
    const char* path;
    const char* text;
    int count;
    double number;
    bool exists;
};

// GetText turns arrays into text as JavaScript does, joining with commas at every depth and
// leaving null empty: [2,[3,null]] gives "2,3,", so inside "arr" two commas stand before "[object
// Object]". GetCount counts array elements only; the object tracks[0] has two members and still
// gives 0. The value of "big" is 2^64-1, which a double rounds to 2^64, printed with the shortest
// digits that identify it.
TEST(JsonDocRead, ValuesOfEveryKind) {
    JsonDoc doc;
    ASSERT_TRUE(doc.Parse(kDoc));
    const ReadCase cases[] = {
        {"tracks[0].type", "text", 0, 0, true},
        {"tracks[0].segments[0].target_timerange.start", "32566666", 0, 32566666, true},
        {"tracks[0].segments[0].target_timerange.duration", "1", 0, 1, true},
        {"tracks", "[object Object],[object Object]", 2, 0, true},
        {"tracks[1].segments", "", 0, 0, true},
        {"tracks[0]", "[object Object]", 0, 0, true},
        {"", "[object Object]", 0, 0, true},
        {"flag", "true", 0, 0, true},
        {"off", "false", 0, 0, true},
        {"nil", "", 0, 0, true},
        {"arr", "1,a,2,3,,[object Object],true,0.5", 6, 0, true},
        {"arr[2]", "2,3,", 2, 0, true},
        {"obj", "[object Object]", 0, 0, true},
        {"neg", "0", 0, 0, true},
        {"big", "18446744073709552000", 0, 18446744073709551615.0, true},
        {"slash", "a\\nb", 0, 0, true},
        {"num", " 12.5 ", 0, 12.5, true},
        {"bad", "12abc", 0, 0, true},
        {"missing", "", 0, 0, false},
        {"tracks[2]", "", 0, 0, false},
        {"tracks[0].type.length", "", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(doc.GetText(c.path), c.text);
        EXPECT_EQ(doc.GetCount(c.path), c.count);
        // This comparison holds for 0 and -0 alike, so for "neg" it is the text "0" that shows the
        // sign being dropped.
        EXPECT_EQ(doc.GetNumber(c.path), c.number);
        EXPECT_EQ(doc.Exists(c.path), c.exists);
    }
    EXPECT_TRUE(doc.IsString("tracks[0].type"));
    EXPECT_FALSE(doc.IsString("flag"));
    EXPECT_TRUE(doc.IsObject("obj"));
    EXPECT_FALSE(doc.IsObject("arr"));
    // With the flag set GetText gives JSON instead of the joined text: "[2,[3,null]]" where the
    // plain call gives "2,3,".
    EXPECT_EQ(doc.GetText("arr[2]", true), "[2,[3,null]]");
    EXPECT_EQ(doc.GetText("missing", true), "");
}

// A name holding a dot needs the quoted form, since a bare dot separates steps; spaces and hyphens
// are fine unquoted, as in "odd name-1". Index digits may have leading zeros, and an index too
// large for an integer counts as missing instead of wrapping round to a real element.
TEST(JsonDocRead, PathForms) {
    JsonDoc doc;
    ASSERT_TRUE(doc.Parse(kDoc));
    struct PathCase {
        const char* path;
        const char* text; // nullptr: the path is missing
    };
    const PathCase cases[] = {
        {"['tracks'][0]['type']", "text"},
        {R"(["tracks"][0]["type"])", "text"},
        {R"(tracks[0]['segments'][0]["target_timerange"].start)", "32566666"},
        {"['a.b']['c d']", "dotted"},
        {"odd name-1", "7"},
        {"[\"a.b\"]['c d']", "dotted"},
        {"tracks[00].type", "text"},
        // Missing: a step of the wrong kind or past the end.
        {"tracks[0][0]", nullptr},
        {"tracks.type", nullptr},
        {"tracks[99999999999999999999999]", nullptr},
        {"flag[0]", nullptr},
        // Malformed.
        {"tracks[", nullptr},
        {"tracks[0", nullptr},
        {"tracks[a]", nullptr},
        {"tracks[-1]", nullptr},
        {"tracks[]", nullptr},
        {"tracks[0]type", nullptr},
        {"tracks..type", nullptr},
        {"tracks.", nullptr},
        {".tracks", nullptr},
        {"['tracks'", nullptr},
        {"['tracks]", nullptr},
        {"['tracks\"]", nullptr},
        {"[", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(doc.Exists(c.path), c.text != nullptr);
        // A missing path and a malformed one look the same to the caller: empty text and no error.
        EXPECT_EQ(doc.GetText(c.path), c.text ? c.text : "");
    }
}

// A result of false covers both text that does not parse and the valid text "null", so it means
// "no value here", not "syntax error". It does not follow truthiness either: "0" and "false"
// return true. Only the empty text leaves no root at all; the other failures leave null.
TEST(JsonDocParse, InvalidAndEmptyTexts) {
    struct ParseCase {
        // A std::string, because the case with a zero byte would end early as a plain C string.
        std::string text;
        bool result;
        const char* serialized;
    };
    const ParseCase cases[] = {
        {"", false, ""},
        {"null", false, "null"},
        {"{\"a\":", false, "null"},
        {"   ", false, "null"},
        {"[1,]", false, "null"},
        {"{\"a\":1,}", false, "null"},
        {"{} {}", false, "null"},
        {"{}\0{"s, false, "null"},     // a raw zero byte ends nothing early
        {"[\"\xFF\"]", false, "null"}, // not decoded UTF-8
        {"[1e400]", false, "null"},    // beyond the double range
        // Control characters in long strings, which a 16-byte string scan can miss.
        {"[\"a long string of text with \x1B in it\"]", false, "null"},
        {"{\"a long key with a control char \x1F\":1}", false, "null"},
        {" [1] \n", true, "[1]"},
        {"\"text\"", true, "\"text\""},
        {"0", true, "0"},
        {"false", true, "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDoc doc;
        EXPECT_EQ(doc.Parse(c.text), c.result);
        EXPECT_EQ(doc.Serialize(), c.serialized);
        EXPECT_EQ(doc.HasValue(), c.result);
        // Reads on a null, array, string or number root must give the empty defaults, whether or
        // not the parse succeeded.
        EXPECT_EQ(doc.GetCount("a"), 0);
        EXPECT_EQ(doc.GetText("a"), "");

        JsonDoc owned;
        EXPECT_EQ(owned.ParseOwned(std::string(c.text)), c.result);
        EXPECT_EQ(owned.Serialize(), c.serialized);
    }
}

TEST(JsonDocParse, ReplacesEarlierContentsAndKeepsOrder) {
    JsonDoc doc;
    EXPECT_EQ(doc.Serialize(), "{}");
    ASSERT_TRUE(doc.Parse(R"({"b":1,"a":2,"c":3})"));
    doc.SetText("a", "x");
    doc.SetText("d", "y");
    EXPECT_EQ(doc.Serialize(), R"({"b":1,"a":"x","c":3,"d":"y"})");
    // Removal keeps the remaining order. Moving the last member into the gap, which is quicker,
    // would give b, d, c here.
    doc.Remove("a");
    EXPECT_EQ(doc.Serialize(), R"({"b":1,"c":3,"d":"y"})");
    ASSERT_TRUE(doc.Parse("[3]"));
    EXPECT_FALSE(doc.Exists("b"));
    EXPECT_EQ(doc.Serialize(), "[3]");
}

TEST(JsonDocParse, OwnedTextSurvivesWrites) {
    // In-place parsing leaves strings pointing into the owned text; writes copy theirs.
    JsonDoc doc;
    ASSERT_TRUE(doc.ParseOwned(R"({"name":"first\u0000zero","list":["a\"b"]})"));
    doc.SetText("name2", "second");
    // Append takes JSON, not plain text, so a string needs its own quotes inside the fragment.
    doc.Append("list", R"("c")");
    EXPECT_EQ(doc.GetText("name"), "first\0zero"s);
    EXPECT_EQ(doc.Serialize(),
              R"({"name":"first\u0000zero","list":["a\"b","c"],"name2":"second"})");
}

// Parsing, serialising and joining to text must all work without one stack frame per level; at
// 200000 levels a recursive walk would be likely to exhaust the stack. Arrays and objects are
// built separately, so both kinds of nesting are covered.
TEST(JsonDocParse, DeepNestingDoesNotOverflowTheStack) {
    constexpr int kDepth = 200000;
    const std::string nested = std::string(kDepth, '[') + "1" + std::string(kDepth, ']');
    JsonDoc doc;
    ASSERT_TRUE(doc.Parse(nested));
    EXPECT_EQ(doc.Serialize(), nested);
    // Each level has one element and so adds no comma, which leaves just the innermost "1".
    EXPECT_EQ(doc.GetText(""), "1");

    std::string objects;
    for (int i = 0; i < kDepth; ++i) {
        objects += "{\"a\":";
    }
    objects += "null" + std::string(kDepth, '}');
    ASSERT_TRUE(doc.ParseOwned(std::string(objects)));
    EXPECT_EQ(doc.Serialize(), objects);
}

struct EscapeCase {
    const char* name;
    std::string text;
    std::string json; // the serialised string, quotes included
};

// SetText lets backslashes through as they are: a backslash followed by n is written as the
// newline escape, and two backslashes as the JSON escape of one. Quotes and control characters are
// escaped. The Unicode rows probe the ends of the escaped ranges together with their neighbours:
// U+200C and U+200F are escaped, while U+200B just before them is kept.
TEST(JsonDocWrite, SetTextEscapesAsJavaScript) {
    const EscapeCase cases[] = {
        {"quote", "say \"hi\"", R"("say \"hi\"")"},
        {"crlf", "a\r\nb", R"("a\r\nb")"},
        {"backslash n becomes the newline escape", "a\\nb", R"("a\nb")"},
        {"windows path keeps single backslashes", "C:\\Users\\x", R"("C:\Users\x")"},
        {"doubled backslash is the JSON escape of one", "a\\\\b", R"("a\\b")"},
        {"apostrophe and slash as themselves", "it's a/b", R"("it's a/b")"},
        {"short escapes", "\b\t\f", R"("\b\t\f")"},
        {"other controls and DEL", "\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
        {"zero", "a\0b"s, R"("a\u0000b")"},
        {"C1 controls and soft hyphen", "\u0080\u009f\u00ad", R"("\u0080\u009f\u00ad")"},
        {"no-break space kept", "\u00a0\u00ae", "\"\u00a0\u00ae\""},
        {"arabic and syriac formats", "\u0600\u0604\u070f\u0605",
         "\"\\u0600\\u0604\\u070f\u0605\""},
        {"khmer vowels", "\u17b4\u17b5\u17b6", "\"\\u17b4\\u17b5\u17b6\""},
        {"zero-width and separators", "\u200b\u200c\u200f\u2028\u202f\u2030",
         "\"\u200b\\u200c\\u200f\\u2028\\u202f\u2030\""},
        {"word joiner block", "\u205f\u2060\u206f\u2070", "\"\u205f\\u2060\\u206f\u2070\""},
        {"byte order mark and specials", "\ufeff\ufff0\ufffd\uffef",
         "\"\\ufeff\\ufff0\\ufffd\uffef\""},
        {"chinese and astral kept", "字幕😀", "\"字幕😀\""},
        {"U+2400 is an ordinary character", "\u2400\"", "\"\u2400\\\"\""},
        {"stray non-UTF-8 byte", "a\xFF", R"("a?")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDoc doc;
        doc.SetText("content", c.text);
        EXPECT_EQ(doc.Serialize(), "{\"content\":" + c.json + "}");
        // The stray byte is written as "?", so that case is left out of the comparison with the
        // original text.
        if (c.text.find('\xFF') == std::string::npos) {
            EXPECT_EQ(doc.GetText("content"), c.text);
        }
    }
}

// A string's origin decides how its backslash is written, even within one document. A parsed
// backslash is escaped again, so "a" comes out as it went in, while the one that SetText stores in
// "d" is written single. Treating both alike would break either this test or the SetText table
// above.
TEST(JsonDocWrite, ParsedStringsSerialiseAsStandardJson) {
    JsonDoc doc;
    // Parsed escapes: the backslash stays escaped, U+2400 stays itself, \/ loses its escape.
    ASSERT_TRUE(doc.Parse(R"({"a":"x\\ny","b":"\u2400\"","c":"\/\u00e9\u0001"})"));
    EXPECT_EQ(doc.Serialize(), "{\"a\":\"x\\\\ny\",\"b\":\"\u2400\\\"\",\"c\":\"/\u00e9\\u0001\"}");
    EXPECT_EQ(doc.GetText("a"), "x\\ny");
    // GetText with the flag gives what Serialize gives, SetText markers included.
    doc.SetText("d", "p\\q");
    EXPECT_EQ(doc.GetText("d", true), R"("p\q")");
    EXPECT_EQ(doc.GetText("d"), "p\\q");
}

// Whole numbers up to 2^53-1 in magnitude keep every digit; other finite values are cut to 13
// significant digits. Under the 13-digit rule the microsecond stamp 1650456789123456 would become
// 1650456789123000. NaN and the infinities have no JSON form and are written as null.
TEST(JsonDocWrite, SetNumberKeepsIntegersExact) {
    struct NumberCase {
        double value;
        const char* json;
    };
    const NumberCase cases[] = {
        {2, "2"},
        {0.5, "0.5"},
        {-3, "-3"},
        {1650456789123456.0, "1650456789123456"},   // a microsecond stamp
        {-9007199254740991.0, "-9007199254740991"}, // largest exact magnitude
        {9007199254740992.0, "9007199254741000"},   // 2^53: 13 digits
        {1.0 / 3, "0.3333333333333"},
        {62.04, "62.04"},
        {3723.456, "3723.456"},
        {123456.78901234567, "123456.7890123"},
        {1e-7, "1e-7"},
        {1.2345678901234567e25, "1.234567890123e+25"},
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        JsonDoc doc;
        doc.SetNumber("n", c.value);
        EXPECT_EQ(doc.Serialize(), std::string("{\"n\":") + c.json + "}");
    }
    JsonDoc doc;
    doc.SetNumber("n", 1650456789123456.0);
    EXPECT_EQ(doc.GetNumber("n"), 1650456789123456.0);
    doc.SetNumber("n", std::numeric_limits<double>::infinity());
    // The document still holds the infinity; only its JSON form is null.
    EXPECT_EQ(doc.GetText("n"), "Infinity");
}

// A write may create the last step of a path, and only as an object member: "o['new key']" is
// added, but "missing.k" does not create "missing" and "list[2]" does not lengthen the array.
// Failed writes report nothing, so one comparison with the earlier text covers them all.
TEST(JsonDocWrite, PathRulesForWrites) {
    JsonDoc doc;
    ASSERT_TRUE(doc.Parse(R"({"list":[1,2],"o":{"k":1},"s":"x"})"));
    const std::string before = doc.Serialize();
    // Writes that cannot be made change nothing.
    doc.SetText("missing.k", "v"); // an earlier step is missing
    doc.SetText("list[2]", "v");   // index past the end
    doc.SetText("list.k", "v");    // member step on an array
    doc.SetText("o[0]", "v");      // index step on an object
    doc.SetText("s.k", "v");       // member step on a string
    doc.SetText("o.k[", "v");      // malformed
    doc.SetNumber("o..k", 1);      // malformed
    doc.SetValue("o.k", "{bad");   // fragment that does not parse
    doc.SetValue("o.k", "");       // empty fragment
    doc.Append("list", "[1,");     // fragment that does not parse
    doc.Append("missing.k", "1");  // an earlier step is missing
    doc.Append("list[5]", "1");    // index past the end
    doc.Remove("list[2]");
    doc.Remove("o.nothing");
    doc.Remove("o.k.x");
    doc.Remove("");
    EXPECT_EQ(doc.Serialize(), before);

    doc.SetText("list[1]", "two");
    doc.SetValue("o.k", R"({"z":[true,null,"a\\b"]})");
    doc.SetNumber("o['new key']", 2);
    // Later elements move down, so the "two" just written at index 1 ends up at index 0.
    doc.Remove("list[0]");
    EXPECT_EQ(doc.Serialize(),
              R"({"list":["two"],"o":{"k":{"z":[true,null,"a\\b"]},"new key":2},"s":"x"})");
}

// Append turns a null or missing last step into an array before adding to it. The fragment always
// becomes one element: appending "[]" to the missing "extra" gives [[]], not an empty array.
TEST(JsonDocWrite, AppendCreatesTheArray) {
    JsonDoc bcc;
    ASSERT_TRUE(bcc.Parse(R"({"font_size":0.4,"body":null})"));
    JsonDoc line;
    line.SetValue("", "{}");
    line.SetNumber("from", 1.5);
    line.SetNumber("to", 62.04);
    line.SetNumber("location", 2);
    // Backslash and n are stored here as two characters. Serialize writes them as the newline
    // escape and Append parses that text, so the last check reads a real line feed.
    line.SetText("content", "one\\ntwo");
    bcc.Append("body", line.Serialize());
    EXPECT_EQ(bcc.GetCount("body"), 1);
    bcc.Append("body", "2");
    bcc.Append("['extra']", "[]");
    bcc.Append("s.deeper", "1"); // earlier step missing: nothing
    EXPECT_EQ(bcc.Serialize(), R"({"font_size":0.4,"body":[{"from":1.5,"to":62.04,"location":2,)"
                               R"("content":"one\ntwo"},2],"extra":[[]]})");
    EXPECT_EQ(bcc.GetText("body[0].content"), "one\ntwo");
}

// Without a root, a member write is dropped but an append to the empty path starts an array. A
// null root is different again: HasValue is false, yet Exists("") is true.
TEST(JsonDocWrite, RootWrites) {
    JsonDoc doc;
    EXPECT_FALSE(doc.Parse(""));
    doc.SetText("a", "x"); // no root to hold it
    EXPECT_EQ(doc.Serialize(), "");
    EXPECT_FALSE(doc.Exists(""));
    doc.Append("", "1");
    EXPECT_EQ(doc.Serialize(), "[1]");
    doc.Append("", "{\"k\":2}");
    EXPECT_EQ(doc.Serialize(), "[1,{\"k\":2}]");
    doc.SetValue("", "{}");
    doc.SetText("content", "t");
    EXPECT_EQ(doc.Serialize(), R"({"content":"t"})");
    doc.SetNumber("", 5);
    EXPECT_EQ(doc.Serialize(), "5");
    doc.SetValue("", "null");
    EXPECT_FALSE(doc.HasValue());
    EXPECT_TRUE(doc.Exists(""));
}

TEST(JsonDocWrite, MovedDocumentsStayUsable) {
    JsonDoc source;
    source.SetText("a", "1");
    JsonDoc target(std::move(source));
    EXPECT_EQ(target.Serialize(), R"({"a":"1"})");
    // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from document reads as empty.
    EXPECT_EQ(source.Serialize(), "");
    // The moved-from document serialises as "", like one that parsed an empty text, but here a
    // member write starts a new object, while in RootWrites the same write is dropped.
    source.SetText("b", "2");
    EXPECT_EQ(source.Serialize(), R"({"b":"2"})");
}

// Uses the shortest digits that read back to the same double, without the 13-digit limit of
// SetNumber, so 0.1 + 0.2 shows all its digits. Plain decimals run from 0.000001 to just below
// 1e21; outside that range the exponent form begins.
TEST(JsNumberTextTest, JavaScriptForms) {
    struct NumberCase {
        double value;
        const char* text;
    };
    const NumberCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {123e-20, "1.23e-18"},
        {0.000001, "0.000001"},
        {0.0000012, "0.0000012"},
        {-1e-7, "-1e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123.456, "123.456"},
        {-2.5, "-2.5"},
        {32566666, "32566666"},
        {1650456789123456.0, "1650456789123456"},
        {18446744073709551615.0, "18446744073709552000"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsNumberText(c.value), c.text);
    }
}

// The whole string must be a decimal number once surrounding white space, including U+3000 and
// U+00A0, is taken off; "12abc" gives 0, not 12. It is narrower than JavaScript's Number, which
// would give 26 for "0x1A", 1 for true and 5 for [5]. Overflow inside a string gives infinity,
// whereas a bare 1e400 makes the parse fail.
TEST(JsonDocRead, NumbersInStrings) {
    struct StringCase {
        const char* json;
        double number;
    };
    const StringCase cases[] = {
        {R"(" 12.5 ")", 12.5},
        {R"("\t-3e2\n")", -300},
        {R"("+.5")", 0.5},
        {R"("5.")", 5},
        {"\"\u3000"
         "7\u00a0\"",
         7},
        {R"("")", 0},
        {R"("  ")", 0},
        {R"("12abc")", 0},
        {R"("0x1A")", 0},
        {R"("Infinity")", 0},
        {R"("1e")", 0},
        {R"(".")", 0},
        {R"("1 2")", 0},
        {R"("1e400")", std::numeric_limits<double>::infinity()},
        {R"("-1e-400")", 0},
        {R"("0.00000000000000000000000000000000000000000000000000000000000000000001e-300")", 0},
        {"true", 0},
        {"[5]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        JsonDoc doc;
        ASSERT_TRUE(doc.Parse(std::string("{\"v\":") + c.json + "}"));
        EXPECT_EQ(doc.GetNumber("v"), c.number);
    }
}

} // namespace
} // namespace vorlane
