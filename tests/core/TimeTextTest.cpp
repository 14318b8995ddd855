/*
 * These tests pin how times move between microsecond counts and "HH:MM:SS,mmm" text, and which
 * texts are fit to be written to a draft. Three readings of different strictness are kept apart: a
 * lenient parse that gives 0 for what it can't read, a strict check, and a normalizer that turns
 * typed text into the form the strict check accepts. The row checks then apply the strict rule to
 * whole tracks and to a store of tracks. Most tests loop over a table and print the failing input.
 */
#include "core/TimeText.h"
#include "core/TrackStore.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// Microseconds below a full millisecond are cut, never rounded: 1999999 stays at 999 ms instead of
// becoming two seconds. 3723456789 is 3723 s, so 1 h, 2 min and 3 s, with 456 ms left. Hours
// simply grow past two digits, and a negative count is shown as zero.
TEST(FormatTimeText, CutsSubMillisecondsAndPadsFields) {
    struct Case {
        std::int64_t micros;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00:00,000"},
        {999, "00:00:00,000"},
        {1000000, "00:00:01,000"},
        {1999999, "00:00:01,999"},
        {32566666, "00:00:32,566"},
        {3723456789, "01:02:03,456"},
        {360000000000, "100:00:00,000"},
        {-5, "00:00:00,000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTimeText(c.micros), c.text) << c.micros;
    }
}

// The last piece is a count of milliseconds, not a decimal fraction, so ",5" adds 5 ms and gives
// 1005000. An unreadable piece counts as 0 when all four are there: " 1:x:3,4" is 3600 s + 0 + 3 s
// + 4 ms. A dot doesn't split, which leaves three pieces and a result of 0. Callers can't tell
// that 0 from a real zero time.
TEST(ParseTimeText, NeedsFourPiecesAndReadsMillisecondsAsWritten) {
    struct Case {
        const char* text;
        std::int64_t micros;
    };
    const Case cases[] = {
        {"01:02:03,456", 3723456000},
        {"00:00:01,5", 1005000},
        {"00:00:01.500", 0},
        {"", 0},
        {"10:00:00,000", 36000000000},
        {"1:02,5", 0},
        {"00:00:01,", 0},
        {"０１:０２:０３,４５６", 3723456000}, // full-width digits count
        {" 1:x:3,4", 3603004000},
        {"00:00:01:500", 1500000}, // a colon before the milliseconds reads the same
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTimeText(c.text), c.micros) << c.text;
    }
    EXPECT_EQ(FormatTimeText(ParseTimeText("10:00:00,000")), "10:00:00,000");
}

// Only the numeric start of the text counts; what follows is ignored, and text without such a
// start gives 0.
TEST(LeadingNumber, ReadsFractionsForIntervals) {
    EXPECT_DOUBLE_EQ(LeadingNumber("2"), 2.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("0.5"), 0.5);
    EXPECT_DOUBLE_EQ(LeadingNumber("1.25s"), 1.25);
    EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0.0);
    EXPECT_DOUBLE_EQ(LeadingNumber(""), 0.0);
    EXPECT_EQ(LeadingInteger("-12x"), -12);
}

// Stricter than ParseTimeText: full-width digits, a colon before the milliseconds and outer spaces
// parse there but are refused here.
TEST(IsValidTimeText, AcceptsOnlyTheStrictForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"00:00:00,000", true},   {"01:59:59,999", true},
        {"123:00:01,500", true}, // long drafts pass 99 hours
        {"abc", false},           {"", false},
        {"99:99:99,999", false},  {"00:60:00,000", false},
        {"00:00:60,000", false},  {"00:00:01,5", false},
        {"00:00:01,5000", false}, {"0:00:01,500", true},
        {"00:00:01.500", false},  {"00:00:01:500", false},
        {" 00:00:01,500", false}, {"00:00:01,500 ", false},
        {"-0:00:01,500", false},  {"０１:０２:０３,４５６", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidTimeText(c.text), c.valid) << c.text;
    }
}

} // namespace
} // namespace vorlane

namespace vorlane {
namespace {

// Only the hours may be a single digit: "0:59:59,999" passes, while "00:0:01,000" does not.
TEST(IsValidTimeText, TakesOnlyTheFormFilesAndDraftsCanHold) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"00:00:01,000", true},
        {"01:02:03,456", true},
        {"100:00:00,000", true},
        {"0:59:59,999", true},
        {"abc", false},
        {"", false},
        {"99:99:99,999", false},
        {"00:60:00,000", false},
        {"00:00:60,000", false},
        {"00:00:01,5", false},
        {"00:00:01.500", false},
        {"00:00:01,0000", false},
        {"00:0:01,000", false},
        {" 00:00:01,000", false},
        {"00:00:01,000 ", false},
        {"-1:00:00,000", false},
        {"００:００:０１,０００", false}, // full-width digits would reach the file as they are
        {"00:00:01:000", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidTimeText(c.text), c.valid) << c.text;
    }
}

// Rows are split at CR LF and counted from 0, so a bad second line is row 1. A span may be empty,
// with start equal to end, but may not run backwards.
TEST(FirstInvalidRow, FindsTheFirstRowThatCannotBeWritten) {
    EXPECT_TRUE(IsValidTimeSpan("00:00:01,000", "00:00:01,000"));
    EXPECT_FALSE(IsValidTimeSpan("00:00:02,000", "00:00:01,999"));

    struct Case {
        const char* name;
        const char* snapshot;
        // Empty when every row is fine, which must stay distinct from row 0.
        std::optional<std::size_t> row;
    };
    const Case cases[] = {
        {"all fine", "00:00:01,000||00:00:02,000||a\r\n00:00:02,000||00:00:03,000||||b", {}},
        {"empty track", "", {}},
        {"garbage start", "00:00:01,000||00:00:02,000||a\r\nabc||00:00:03,000||b", 1},
        {"out of range", "99:99:99,999||00:00:02,000||a", 0},
        {"end before start", "00:00:01,000||00:00:02,000||a\r\n00:00:05,000||00:00:04,000||b", 1},
        {"no separators", "00:00:01,000||00:00:02,000||a\r\nstray line", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstInvalidRow(c.snapshot), c.row) << c.name;
    }

    TrackStore store;
    store.Insert(1, "00:00:01,000||00:00:02,000||a");
    EXPECT_FALSE(FirstInvalidRow(store));
    store.Insert(2, "00:00:01,000||00:00:02,000||a\r\n00:00:03,000||00:00:02,000||b");
    const auto invalid = FirstInvalidRow(store);
    // Stops here if nothing was found, since the lines below dereference the optional.
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->track, 2);
    EXPECT_EQ(invalid->row, 1u);
    // The words count rows from 1, so row 1 reads as the second. With 1 as the last argument the
    // track is left out.
    EXPECT_EQ(InvalidRowWords(*invalid, 2), "第2轨第2行时间无效");
    EXPECT_EQ(InvalidRowWords({1, 0}, 1), "第1行时间无效");
}

} // namespace
} // namespace vorlane

namespace vorlane {
namespace {

// Hours, minutes and seconds may be short and are padded, but milliseconds need all three digits.
TEST(NormalizeTimeText, TakesShortFieldsAndADotAndGivesTheFullForm) {
    struct Case {
        const char* typed;
        const char* normal; // "" when it is no time
    };
    const Case cases[] = {
        {"00:01:05,300", "00:01:05,300"},
        {"0:1:5,300", "00:01:05,300"},
        {"0:01:05.300", "00:01:05,300"},
        {" 1:2:3.004 ", "01:02:03,004"},
        {"123:00:01,500", "123:00:01,500"},
        {"0:1:5,30", ""},
        {"0:60:00,000", ""},
        {"0:001:05,300", ""},
        {"0:1:5;300", ""},
        {"1:5,300", ""},
        {"", ""},
        {"0:1:5.300x", ""},
    };
    for (const Case& c : cases) {
        const auto normal = NormalizeTimeText(c.typed);
        // No accepted time is empty, so "" can stand for a refusal in the table.
        EXPECT_EQ(normal.value_or(""), c.normal) << c.typed;
        if (normal) {
            EXPECT_TRUE(IsValidTimeText(*normal)) << *normal;
        }
    }
}

} // namespace
} // namespace vorlane
