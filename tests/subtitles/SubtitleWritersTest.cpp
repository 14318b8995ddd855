/*
 * Pins the exact text that RenderSubtitles makes from a list of rows in each format, and the time
 * conversions these formats rest on. Most tests are tables: a small list is built with Row and
 * ListOf, rendered once and compared as a whole string, so a changed line end or separator shows.
 * BCC is also read back through JsonDoc, because there the content a JSON reader sees matters more
 * than its spelling. ASS yields an empty string here, as it is not made by walking the rows.
 */
#include "subtitles/SubtitleWriters.h"

#include "core/JsonDoc.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// Reset takes a vector, so the braced rows of a test are copied into one first.
SubtitleList ListOf(std::initializer_list<SubtitleRow> rows) {
    SubtitleList list;
    list.Reset(std::vector<SubtitleRow>(rows));
    return list;
}

SubtitleRow Row(const char* start, const char* end, const char* text) {
    return SubtitleRow::Make(start, end, text);
}

// Rows 1, 3 and 4 hold text, row 2 is empty; row 3 has two lines.
SubtitleList GappedList() {
    // The times matter for LRC: row 1 ends exactly where row 2 starts, while row 3 ends at 4.5 s,
    // half a second before row 4.
    return ListOf({Row("00:00:01,000", "00:00:02,000", "A"),
                   Row("00:00:02,000", "00:00:03,000", ""),
                   Row("00:00:03,000", "00:00:04,500", "B（hh）C"),
                   Row("00:00:05,000", "00:00:06,000", "D")});
}

// The same rows followed by an empty last row.
SubtitleList TrailingEmptyList() {
    // Two breaks in a row make an empty line inside the text, and a third one stands at its end.
    // In LRC the two inner ones become two spaces, and the last leaves none behind.
    return ListOf({Row("00:00:01,000", "00:00:02,000", "A（hh）（hh）B（hh）"),
                   Row("00:00:02,000", "00:00:09,000", "")});
}

// Empty rows are skipped in each format, and SRT counts the rows it writes, so the fourth row D
// gets the number 3. Keeping line breaks writes a backslash and an n in SRT and plain text; LRC
// uses a space even with the option on, since its text must stay on one stamped line.
TEST(RenderSubtitles, RowWalkPerFormat) {
    struct Case {
        const char* name;
        SubtitleList list;
        SubtitleFormat format;
        bool keep;
        std::string text;
    };
    const Case cases[] = {
        {"srt numbers without gaps", GappedList(), SubtitleFormat::Srt, false,
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
         "2\r\n00:00:03,000 --> 00:00:04,500\r\nB\r\nC\r\n\r\n"
         "3\r\n00:00:05,000 --> 00:00:06,000\r\nD\r\n"},
        {"srt keeping line breaks", GappedList(), SubtitleFormat::Srt, true,
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
         "2\r\n00:00:03,000 --> 00:00:04,500\r\nB\\nC\r\n\r\n"
         "3\r\n00:00:05,000 --> 00:00:06,000\r\nD\r\n"},
        {"srt with a skipped last row", TrailingEmptyList(), SubtitleFormat::Srt, false,
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\nB\r\n\r\n"},
        {"plain text", GappedList(), SubtitleFormat::PlainText, false, "A\r\nB\r\nC\r\nD"},
        {"plain text keeping line breaks", GappedList(), SubtitleFormat::PlainText, true,
         "A\r\nB\\nC\r\nD"},
        {"plain text with a skipped last row", TrailingEmptyList(), SubtitleFormat::PlainText,
         false, "A\r\n\r\nB\r\n"},
        {"timed text", GappedList(), SubtitleFormat::TimedText, false,
         "00:00:01,000 --> 00:00:02,000 A\r\n00:00:03,000 --> 00:00:04,500 B\r\nC\r\n"
         "00:00:05,000 --> 00:00:06,000 D"},
        // Row 1 ends where the (empty) row 2 starts: no end stamp. Row 3 ends before row 4.
        {"lrc", GappedList(), SubtitleFormat::Lrc, true,
         "[00:01.00]A\r\n[00:03.00]B C\r\n[00:04.50]\r\n[00:05.00]D\r\n[00:06.00]"},
        {"lrc with a skipped last row", TrailingEmptyList(), SubtitleFormat::Lrc, false,
         "[00:01.00]A  B\r\n"},
        {"bcc", GappedList(), SubtitleFormat::Bcc, false,
         R"({"font_size":0.4,"font_color":"#FFFFFF","background_alpha":0.5,)"
         R"("background_color":"#9C27B0","Stroke":"none","body":[)"
         R"({"from":1,"to":2,"location":2,"content":"A"},)"
         R"({"from":3,"to":4.5,"location":2,"content":"B\nC"},)"
         R"({"from":5,"to":6,"location":2,"content":"D"}]})"},
        {"ass is not a row walk", GappedList(), SubtitleFormat::Ass, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderSubtitles(c.format, c.list, c.keep), c.text) << c.name;
    }
}

// A list of nothing but empty rows must render like a list without rows. The four text formats
// give an empty string for both.
TEST(RenderSubtitles, EmptyTextsAndEmptyLists) {
    const SubtitleList empties =
        ListOf({Row("00:00:01,000", "00:00:02,000", ""), Row("00:00:02,000", "00:00:03,000", "")});
    for (const SubtitleList& list : {empties, SubtitleList()}) {
        for (const auto format : {SubtitleFormat::Srt, SubtitleFormat::Lrc,
                                  SubtitleFormat::PlainText, SubtitleFormat::TimedText}) {
            EXPECT_EQ(RenderSubtitles(format, list, false), "") << static_cast<int>(format);
        }
        // BCC keeps its header and an empty body array, so the result is still a complete JSON
        // document.
        EXPECT_EQ(RenderSubtitles(SubtitleFormat::Bcc, list, false),
                  R"({"font_size":0.4,"font_color":"#FFFFFF","background_alpha":0.5,)"
                  R"("background_color":"#9C27B0","Stroke":"none","body":[]})");
    }
}

TEST(RenderSubtitles, LrcEndStampOnlyWhereTheNextRowStartsLater) {
    // a ends at 5 s, where b starts, and gets no end stamp. c has no row after it, so its end is
    // written, with an hour part because it reaches one hour.
    const SubtitleList list =
        ListOf({Row("00:00:01,000", "00:00:05,000", "a"), Row("00:00:05,000", "00:00:06,004", "b"),
                Row("00:00:06,000", "01:00:00,000", "c")});
    // 06,004 and 06,000 give the same stamp, so b needs no end line either.
    EXPECT_EQ(RenderSubtitles(SubtitleFormat::Lrc, list, false),
              "[00:01.00]a\r\n[00:05.00]b\r\n[00:06.00]c\r\n[01:00:00.00]");
}

// One time text goes through three conversions. The LRC stamp and the ASS time round to
// hundredths, while the seconds keep the milliseconds: 01:02:03,456 is 3600 + 120 + 3 + 0.456 =
// 3723.456, but its stamps end in 03.46. LRC leaves out an hour of zero; ASS always writes it,
// without a leading zero.
TEST(TimeTexts, StampsAndSeconds) {
    struct Case {
        const char* time;
        const char* lrc;
        const char* ass;
        const char* seconds; // as a JSON number
    };
    // The digits after the comma count as whole milliseconds, so "2,5" is 2.005 s and rounds to
    // 2.01. A dot in place of the comma, or nothing after it, gives empty stamps and 0 seconds.
    // Letters between colons pass into the stamps unchecked, so these functions do not tell
    // whether a time is valid.
    const Case cases[] = {
        {"00:01:02,456", "[01:02.46]", "0:01:02.46", "62.456"},
        {"01:01:02,456", "[01:01:02.46]", "1:01:02.46", "3662.456"},
        {"01:02:03,456", "[01:02:03.46]", "1:02:03.46", "3723.456"},
        {"00:00:03,050", "[00:03.05]", "0:00:03.05", "3.05"},
        {"00:00:01,500", "[00:01.50]", "0:00:01.50", "1.5"},
        {"00:00:10,000", "[00:10.00]", "0:00:10.00", "10"},
        {"00:01:02,040", "[01:02.04]", "0:01:02.04", "62.04"},
        {"00:00:03,004", "[00:03.00]", "0:00:03.00", "3.004"},
        {"00:00:03,005", "[00:03.01]", "0:00:03.01", "3.005"},
        {"00:00:03,994", "[00:03.99]", "0:00:03.99", "3.994"},
        // Rounding 995..999 up would give 100 hundredths; they are held at 99.
        {"00:00:03,995", "[00:03.99]", "0:00:03.99", "3.995"},
        {"00:00:59,999", "[00:59.99]", "0:00:59.99", "59.999"},
        {"100:00:00,000", "[100:00:00.00]", "100:00:00.00", "360000"},
        {"0:1:2,5", "[1:2.01]", "0:1:2.01", "62.005"},
        {"00:00:01.500", "[]", "", "0"},
        {"00:00:01,", "[]", "", "0"},
        {"", "[]", "", "0"},
        {"a:b:c:d", "[b:c.00]", "0:b:c.00", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeTextToLrcStamp(c.time), c.lrc) << c.time;
        EXPECT_EQ(TimeTextToAssTime(c.time), c.ass) << c.time;
        // The number text has no padding zeros: 10,000 gives 10 and 3,050 gives 3.05.
        EXPECT_EQ(JsNumberText(TimeTextToSeconds(c.time)), c.seconds) << c.time;
    }
}

TEST(RenderSubtitles, BccContentIsAlwaysValidJsonAndKeepsEveryRow) {
    struct Case {
        const char* typed;   // the text as stored in the list
        const char* content; // what a JSON reader finds in "content"
    };
    const Case cases[] = {
        {"A（hh）B", "A\nB"},
        {R"(typed\nbreak)", "typed\nbreak"},
        {R"(C:\Users\me)", R"(C:\Users\me)"},
        {R"(trailing\)", R"(trailing\)"},
        {R"(two\\one)", R"(two\one)"},
        {R"(say \"hi\")", R"(say "hi")"},
        {R"(tab\there)", "tab\there"},
        {R"(\u4e2d文)", "中文"},
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {R"(\ud800 lone)", R"(\ud800 lone)"},
        {R"(\udc00)", R"(\udc00)"},
        {R"(\u0000)", R"(\u0000)"},
        {R"(\u12)", R"(\u12)"},
        {R"(\x41)", R"(\x41)"},
        {"quote \" and \r CR", "quote \" and \r CR"},
    };
    for (const auto& c : cases) {
        const SubtitleList list = ListOf({Row("00:00:01,000", "00:00:02,000", c.typed)});
        JsonDoc file;
        // Asserted, because the reads below mean nothing if the file does not parse.
        ASSERT_TRUE(file.Parse(RenderSubtitles(SubtitleFormat::Bcc, list, false))) << c.typed;
        // A text that broke out of its string could still leave valid JSON, but it would be likely
        // to disturb the body, so the row count is checked too.
        EXPECT_EQ(file.GetCount("body"), 1) << c.typed;
        EXPECT_EQ(file.GetText("body[0].content"), c.content) << c.typed;
    }
}

} // namespace
} // namespace vorlane
