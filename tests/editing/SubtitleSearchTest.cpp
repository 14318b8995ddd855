/*
 * Checks stepping through subtitle rows by their text. The tests fill a list and pass the search
 * text with the selected row to SearchTextChanged, which sets the starting point. SearchDown and
 * SearchUp then return the matching row and select it, or return -1. The position lives in the
 * search object and not in the list, so it outlasts a refill.
 */
#include "editing/SubtitleSearch.h"

#include <gtest/gtest.h>

#include "core/SubtitleList.h"
#include "editing/EditingFixtures.h"

namespace vorlane {
namespace {

using test::Fill;
using test::R;

// Rows 1 to 5 (0 to 4 in the list) with the word only in rows 2 and 4.
void FiveRows(SubtitleList& list) {
    Fill(list, {R("1", "2", "a"), R("1", "2", "有词"), R("1", "2", "b"), R("1", "2", "词尾"),
                R("1", "2", "c")});
}

TEST(SubtitleSearch, StepsFromTheSelectedRowWithoutWrapping) {
    SubtitleList list;
    FiveRows(list);
    list.SetSelectedRow(2);
    SubtitleSearch search;
    search.SearchTextChanged("词", list.SelectedRow());
    EXPECT_EQ(search.SearchDown("词", list), 3);
    EXPECT_EQ(list.SelectedRow(), 3);
    EXPECT_EQ(search.SearchDown("词", list), -1); // no wrap: nothing changes
    EXPECT_EQ(list.SelectedRow(), 3);
    // Position counts from one: list row 3 is position 4, and the failed step down leaves it there
    // for SearchUp to start from.
    EXPECT_EQ(search.Position(), 4);
    EXPECT_EQ(search.SearchUp("词", list), 1); // the row where it stands is not tested again
    EXPECT_EQ(search.SearchUp("词", list), -1);
    EXPECT_EQ(list.SelectedRow(), 1);
}

TEST(SubtitleSearch, MatchesCaseSensitiveSubstringsOfTheText) {
    struct Case {
        const char* name;
        const char* search;
        int expected;
    };
    // Expected rows count from zero. The marker is matched like any other text, while "00:" stands
    // only in the start time of row 0 and so gives -1.
    const Case cases[] = {
        {"first match with nothing selected", "词", 1},
        {"line-break marker", "hh", 2},
        {"letter case counts", "Abc", 4},
        {"lower case does not find upper", "abc", -1},
        {"times are not searched", "00:", -1},
        {"empty text never matches", "", -1},
    };
    for (const auto& c : cases) {
        SubtitleList list;
        Fill(list, {R("00:00:01,000", "2", "a"), R("1", "2", "有词"), R("1", "2", "一（hh）二"),
                    R("1", "2", ""), R("1", "2", "xAbc")});
        SubtitleSearch search;
        search.SearchTextChanged(c.search, list.SelectedRow());
        EXPECT_EQ(search.SearchDown(c.search, list), c.expected) << c.name;
    }
}

TEST(SubtitleSearch, KeepsItsPositionAcrossRefillsUntilTheTextChanges) {
    SubtitleList list;
    FiveRows(list);
    SubtitleSearch search;
    search.SearchTextChanged("词", -1);
    ASSERT_EQ(search.SearchDown("词", list), 1);
    ASSERT_EQ(search.SearchDown("词", list), 3);
    search.SearchTextChanged("", 0); // an empty text leaves the position alone
    EXPECT_EQ(search.Position(), 4);

    Fill(list, {R("1", "2", "词"), R("1", "2", "词")});
    EXPECT_EQ(search.SearchDown("词", list), -1); // past the new last row
    EXPECT_EQ(search.SearchUp("词", list), 1);    // the missing rows are passed over
    // Passing a non-empty text with no selected row puts the start before row 0 again, so the
    // first new row can match.
    search.SearchTextChanged("词", -1);
    EXPECT_EQ(search.SearchDown("词", list), 0);
}

} // namespace
} // namespace vorlane
