#include "core/TimeText.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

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

TEST(LeadingNumber, ReadsFractionsForIntervals) {
    EXPECT_DOUBLE_EQ(LeadingNumber("2"), 2.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("0.5"), 0.5);
    EXPECT_DOUBLE_EQ(LeadingNumber("1.25s"), 1.25);
    EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0.0);
    EXPECT_DOUBLE_EQ(LeadingNumber(""), 0.0);
    EXPECT_EQ(LeadingInteger("-12x"), -12);
}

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
        {"00:00:01,5000", false}, {"0:00:01,500", false},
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
