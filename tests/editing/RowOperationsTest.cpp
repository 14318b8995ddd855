/*
 * Exercises the row edits directly on a list, without a history: merging, splitting, deleting,
 * shifting times, breaking lines and committing cells. Most tests are tables whose cases each
 * start from fresh data, run one operation and compare the outcome, usually as whole rows so that
 * a stray change elsewhere shows up too. An edit that is refused must return a false or empty
 * result and leave the list untouched. Cells are given as row and column from 0, with start, end,
 * count and text in columns 1 to 4.
 */
#include "editing/RowOperations.h"

#include <gtest/gtest.h>

#include "core/SubtitleList.h"
#include "editing/EditingFixtures.h"

namespace vorlane {
namespace {

using test::Fill;
using test::R;
using Rows = std::vector<SubtitleRow>;

// Merging keeps the first row's start, takes the second row's end and joins the texts with nothing
// between them. The half-second gap between the rows disappears into the merged row, and the third
// row moves up unchanged.
TEST(MergeDown, TakesTheNextEndTimeAndText) {
    SubtitleList list;
    Fill(list, {R("00:00:01,000", "00:00:02,000", "你好"),
                R("00:00:02,500", "00:00:04,000", "世界"), R("00:00:05,000", "00:00:06,000", "x")});
    // The cell before any click is (0, 0): the first two rows merge.
    ASSERT_TRUE(MergeDown(list, CurrentCell{}));
    EXPECT_EQ(list.Rows(), (Rows{R("00:00:01,000", "00:00:04,000", "你好世界"),
                                 R("00:00:05,000", "00:00:06,000", "x")}));
    EXPECT_EQ(list.Row(0).count, "4");
}

TEST(MergeDown, KeepsMarkersAndCountsWithoutThem) {
    SubtitleList list;
    // The second start is not a full time, yet the merge succeeds because that value is dropped
    // with its row. Markers are left out of the count, so a, b and c give 3.
    Fill(list, {R("00:00:01,000", "00:00:02,000", "a（hh）b"), R("1", "00:00:03,000", "（hh）c")});
    ASSERT_TRUE(MergeDown(list, {0, 4}));
    EXPECT_EQ(list.Row(0).text, "a（hh）b（hh）c");
    EXPECT_EQ(list.Row(0).count, "3");
    EXPECT_EQ(list.Row(0).end, "00:00:03,000");
}

TEST(MergeDown, DoesNothingWithoutANextEndTime) {
    // The second row exists but has no end to hand over, so even the first row can't merge.
    const Rows rows{R("00:00:01,000", "00:00:02,000", "a"), R("00:00:03,000", "", "b")};
    struct Case {
        const char* name;
        CurrentCell cell;
    };
    const Case cases[] = {{"next end empty", {0, 4}},
                          {"last row", {1, 4}},
                          {"past the end", {5, 4}},
                          {"no row", {-1, 4}}};
    for (const auto& c : cases) {
        SubtitleList list;
        list.Reset(rows);
        EXPECT_FALSE(MergeDown(list, c.cell)) << c.name;
        EXPECT_EQ(list.Rows(), rows) << c.name;
    }
}

// The text is cut at half its length, rounded down, while the time is measured back from the end:
// duration divided by length, times half the length. Three characters over one second give 333 333
// microseconds each; one and a half of them taken from 2 000 000 leave the cut at 1,500, although
// the text splits one to two. Empty text takes nothing off, so the second half starts and ends at
// the old end.
TEST(SplitHalf, CutsTextAndTimeAsSpecified) {
    struct Case {
        const char* name;
        SubtitleRow row;
        // Lifts the minimum of two characters, which allows a half with no text.
        bool unlimited;
        Rows expected;
    };
    const Case cases[] = {
        {"four letters",
         R("00:00:00,000", "00:00:01,000", "abcd"),
         false,
         {R("00:00:00,000", "00:00:00,500", "ab"), R("00:00:00,500", "00:00:01,000", "cd")}},
        // p = 333 333, P = 2 000 000 - 499 999.5, truncated to 1 500 000.
        {"three characters",
         R("00:00:01,000", "00:00:02,000", "一二三"),
         false,
         {R("00:00:01,000", "00:00:01,500", "一"), R("00:00:01,500", "00:00:02,000", "二三")}},
        {"one character unlimited",
         R("00:00:00,000", "00:00:01,000", "a"),
         true,
         {R("00:00:00,000", "00:00:00,500", ""), R("00:00:00,500", "00:00:01,000", "a")}},
        {"empty text unlimited",
         R("00:00:00,000", "00:00:01,000", ""),
         true,
         {R("00:00:00,000", "00:00:01,000", ""), R("00:00:01,000", "00:00:01,000", "")}},
        // The marker counts as four characters, so the cut may fall inside it.
        {"cut inside a marker",
         R("00:00:00,000", "00:00:06,000", "ab（hh）"),
         false,
         {R("00:00:00,000", "00:00:03,000", "ab（"), R("00:00:03,000", "00:00:06,000", "hh）")}},
        // An unreadable start counts as 0.
        {"damaged start",
         R("1:00,000", "00:00:02,000", "ab"),
         false,
         {R("1:00,000", "00:00:01,000", "a"), R("00:00:01,000", "00:00:02,000", "b")}},
    };
    for (const auto& c : cases) {
        SubtitleList list;
        // A row in front makes the target row 1, so halves put at the wrong index would show.
        Fill(list, {R("00:00:00,000", "00:00:00,000", "before"), c.row});
        ASSERT_TRUE(SplitHalf(list, {1, 4}, c.unlimited)) << c.name;
        Rows expected{R("00:00:00,000", "00:00:00,000", "before")};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(list.Rows(), expected) << c.name;
    }
}

TEST(SplitHalf, NeedsTwoCharactersWithoutUnlimited) {
    // 你 takes several bytes in UTF-8 but is one character, so the minimum has to be counted in
    // characters.
    for (const char* text : {"a", "", "你"}) {
        SubtitleList list;
        Fill(list, {R("00:00:00,000", "00:00:01,000", text)});
        EXPECT_FALSE(SplitHalf(list, {0, 4}, false)) << text;
        EXPECT_EQ(list.RowCount(), 1);
    }
}

// Here the time runs forward from the start in proportion to the caret. With four characters over
// four seconds from 1,000, caret 1 cuts at 2,000 and caret 2 at 3,000.
TEST(SplitAtCaret, CutsTheEditorTextForwardFromTheStart) {
    struct Case {
        const char* name;
        const char* editorText;
        int caret;
        bool unlimited;
        Rows expected; // empty: no split
        // What the editor should hold afterwards: the first half, with the caret at its end.
        EditorText editor;
    };
    const Case cases[] = {
        {"after the first character",
         "你好世界",
         1,
         false,
         {R("00:00:01,000", "00:00:02,000", "你"), R("00:00:02,000", "00:00:05,000", "好世界")},
         {"你", 1}},
        // What was typed and not yet committed is what gets split.
        {"uncommitted typing",
         "abcd",
         2,
         false,
         {R("00:00:01,000", "00:00:03,000", "ab"), R("00:00:03,000", "00:00:05,000", "cd")},
         {"ab", 2}},
        {"caret at the start", "abcd", 0, false, {}, {}},
        {"caret at the end", "abcd", 4, false, {}, {}},
        {"caret past the end", "abcd", 9, false, {}, {}},
        {"caret at the start unlimited",
         "abcd",
         0,
         true,
         {R("00:00:01,000", "00:00:01,000", ""), R("00:00:01,000", "00:00:05,000", "abcd")},
         {"", 0}},
    };
    for (const auto& c : cases) {
        SubtitleList list;
        // The stored text differs from every editor text above, so the halves can't have come from
        // the row.
        Fill(list, {R("00:00:01,000", "00:00:05,000", "abc")});
        const auto editor = SplitAtCaret(list, {0, 4}, c.editorText, c.caret, c.unlimited);
        if (c.expected.empty()) {
            EXPECT_FALSE(editor) << c.name;
            // A refused split doesn't commit the typing either: the row still reads abc, not abcd.
            EXPECT_EQ(list.Rows(), (Rows{R("00:00:01,000", "00:00:05,000", "abc")})) << c.name;
            continue;
        }
        ASSERT_TRUE(editor) << c.name;
        EXPECT_EQ(*editor, c.editor) << c.name;
        EXPECT_EQ(list.Rows(), c.expected) << c.name;
    }
}

TEST(DeleteRow, RemovesTheCurrentRowAndSelectsTheNext) {
    SubtitleList list;
    Fill(list, {R("1", "2", "a"), R("3", "4", "b"), R("5", "6", "c")});
    // The default cell is row 0. After the deletion b moves up into that index, so selecting the
    // next row means selecting 0 again.
    ASSERT_TRUE(DeleteRow(list, CurrentCell{}));
    EXPECT_EQ(test::Texts(list), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(list.SelectedRow(), 0);
    ASSERT_TRUE(DeleteRow(list, {1, 4}));
    EXPECT_EQ(test::Texts(list), std::vector<std::string>{"b"});
    EXPECT_FALSE(DeleteRow(list, {1, 4})); // the cell now lies past the last row
    EXPECT_FALSE(DeleteRow(list, {-1, 4}));
    EXPECT_EQ(list.RowCount(), 1);
}

// A moved time stops at the nearest bound in its direction. Going up, a start is held by its own
// end and an end by the next start; going down, an end is held by its own start and a start by the
// previous end, or by 0 in the first row. For example, 1,800 less 1000 would be 0,800 but stops at
// the previous end, 1,000.
TEST(ShiftTime, StopsAtTheNeighbouringTimes) {
    enum Op { Add, Subtract };
    struct Case {
        const char* name;
        Op op;
        CurrentCell cell;
        const char* step;
        const char* expected; // the cell afterwards
    };
    // Rows: 00:00:00,300-00:00:01,000 | 00:00:01,800-00:00:02,000 | 00:00:02,200-00:00:03,000
    const Case cases[] = {
        {"start stops at its end", Add, {1, 1}, "500", "00:00:02,000"},
        {"end stops at the next start", Add, {1, 2}, "500", "00:00:02,200"},
        {"last end gets the full step", Add, {2, 2}, "500", "00:00:03,500"},
        {"start within its row", Add, {0, 1}, "500", "00:00:00,800"},
        {"first start stops at 0", Subtract, {0, 1}, "500", "00:00:00,000"},
        {"start stops at the previous end", Subtract, {1, 1}, "1000", "00:00:01,000"},
        {"end stops at its start", Subtract, {1, 2}, "500", "00:00:01,800"},
        {"end within its row", Subtract, {2, 2}, "500", "00:00:02,500"},
        {"full-width digits count", Add, {2, 2}, "５００", "00:00:03,500"},
    };
    for (const auto& c : cases) {
        SubtitleList list;
        Fill(list, {R("00:00:00,300", "00:00:01,000", "a"), R("00:00:01,800", "00:00:02,000", "b"),
                    R("00:00:02,200", "00:00:03,000", "c")});
        const bool changed =
            c.op == Add ? AddTime(list, c.cell, c.step) : SubtractTime(list, c.cell, c.step);
        EXPECT_TRUE(changed) << c.name;
        EXPECT_EQ(list.Cell(c.cell.row, c.cell.column), c.expected) << c.name;
    }
}

TEST(ShiftTime, DoesNothingOffATimeCellOrWithoutAStep) {
    struct Case {
        const char* name;
        CurrentCell cell;
        const char* step;
    };
    // The negative step is turned down by the shift itself, since TimeStepOf does read such text
    // as a negative number. Otherwise adding -500 would move the time backwards past the bounds
    // meant for the other direction.
    const Case cases[] = {
        {"text column", {0, 4}, "500"},   {"count column", {0, 3}, "500"},
        {"hidden column", {0, 0}, "500"}, {"row past the end", {3, 1}, "500"},
        {"not a number", {0, 1}, "abc"},  {"negative step refused", {0, 2}, "-500"},
    };
    const Rows rows{R("00:00:01,000", "00:00:02,000", "a")};
    for (const auto& c : cases) {
        SubtitleList list;
        list.Reset(rows);
        // Both directions share one list, which works because the first call must leave it as it
        // was.
        EXPECT_FALSE(AddTime(list, c.cell, c.step)) << c.name;
        EXPECT_FALSE(SubtractTime(list, c.cell, c.step)) << c.name;
        EXPECT_EQ(list.Rows(), rows) << c.name;
    }
}

TEST(ShiftTime, AbsurdTimesAndStepsStayInRange) {
    SubtitleList list;
    // These hours exceed 64 bits once counted in microseconds, the end is negative, and the steps
    // below have 23 digits. The arithmetic therefore has to limit its values instead of wrapping
    // round.
    Fill(list, {R("9999999999999:00:00,000", "-5:00:00,000", "a")});
    EXPECT_TRUE(AddTime(list, {0, 2}, "99999999999999999999999"));
    EXPECT_TRUE(SubtractTime(list, {0, 1}, "99999999999999999999999"));
    EXPECT_EQ(list.Row(0).start, "00:00:00,000"); // floored at 0
    // Steps are typed in milliseconds and returned in microseconds; text that is no number gives
    // 0.
    EXPECT_EQ(TimeStepOf("250"), 250000);
    EXPECT_EQ(TimeStepOf("x"), 0);
    EXPECT_EQ(TimeStepOf("-3"), -3000);
}

TEST(StepSpinner, MovesByOneHundredAndNeverBelowZero) {
    struct Case {
        const char* text;
        SpinDirection direction;
        const char* expected;
    };
    // Unreadable or empty text counts as 0. A step down that would pass below zero lands on 1, so
    // 50 gives 1, while 100 reaches exactly 0 and stays there. Going up has no such floor: -300
    // becomes -200.
    const Case cases[] = {
        {"50", SpinDirection::Down, "1"},    {"500", SpinDirection::Down, "400"},
        {"500", SpinDirection::Up, "600"},   {"100", SpinDirection::Down, "0"},
        {"", SpinDirection::Up, "100"},      {"abc", SpinDirection::Down, "1"},
        {"-300", SpinDirection::Up, "-200"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StepSpinner(c.text, c.direction), c.expected) << c.text;
    }
}

TEST(InsertLineBreak, ReplacesTheSelectionWithTheMarker) {
    struct Case {
        const char* text;
        int start;
        int length;
        EditorText expected;
    };
    // Positions count characters, and the marker is four of them, so the caret ends at start plus
    // 4. Starts outside the text are pulled to its nearest end: 7 in abc becomes 3 and gives caret
    // 7, while -2 becomes 0 and gives 4.
    const Case cases[] = {
        {"你好", 1, 0, {"你（hh）好", 5}}, {"abc", 1, 1, {"a（hh）c", 5}},
        {"abc", 0, 3, {"（hh）", 4}},      {"abc", 7, 0, {"abc（hh）", 7}},
        {"abc", -2, 0, {"（hh）abc", 4}},  {"", 0, 0, {"（hh）", 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InsertLineBreak(c.text, c.start, c.length), c.expected) << c.text;
    }
}

TEST(CommitCell, StoresTheTextAsTypedAndRecountsTexts) {
    SubtitleList list;
    Fill(list, {R("00:00:01,000", "00:00:02,000", "a")});
    // The marker stays in the text but not in the count, which covers the three characters around
    // it.
    EXPECT_TRUE(CommitCell(list, 0, 4, "一（hh）二三"));
    EXPECT_EQ(list.Row(0).count, "3");
    EXPECT_TRUE(CommitCell(list, 0, 1, "abc")); // time cells are not validated
    EXPECT_EQ(list.Row(0).start, "abc");
    EXPECT_FALSE(CommitCell(list, 0, 1, "abc")); // a repeated commit changes nothing
    // The count follows from the text and can't be typed in; the next call aims past the last row.
    EXPECT_FALSE(CommitCell(list, 0, 3, "9"));
    EXPECT_FALSE(CommitCell(list, 1, 4, "x"));
    // The rows reflect the two accepted commits and nothing from the three refused ones.
    EXPECT_EQ(list.Rows(), (Rows{R("abc", "00:00:02,000", "一（hh）二三")}));
}

} // namespace
} // namespace vorlane
