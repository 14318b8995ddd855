#include "editing/FilterReplace.h"

#include <gtest/gtest.h>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "editing/EditingFixtures.h"
#include "editing/RowOperations.h"

namespace vorlane {
namespace {

using test::R;
using test::Read;
using Rows = std::vector<SubtitleRow>;
using Texts = std::vector<std::string>;

const std::string kTrack1 = "00:00:01,000||00:00:02,000||啊你好啊\r\n"
                            "00:00:02,500||00:00:04,000||世界";
const std::string kTrack2 = "00:00:00,000||00:00:09,000||啊啊";

TEST(ApplyFilter, DeletesTheWordFromEveryTrackKeepingRowsAndTimes) {
    SourceState source;
    SubtitleList list;
    Read(source, list, {kTrack1, kTrack2});
    ASSERT_TRUE(ApplyFilter("啊", source, list));
    EXPECT_EQ(list.Rows(), (Rows{R("00:00:01,000", "00:00:02,000", "你好"),
                                 R("00:00:02,500", "00:00:04,000", "世界")}));
    EXPECT_EQ(list.Row(0).count, "2");
    EXPECT_EQ(source.store.Get(1), "00:00:01,000||00:00:02,000||你好\r\n"
                                   "00:00:02,500||00:00:04,000||世界");
    EXPECT_EQ(source.store.Get(2), "00:00:00,000||00:00:09,000||");
}

TEST(ApplyFilter, TakesTheListsEditsIntoTheShownTrack) {
    SourceState source;
    SubtitleList list;
    Read(source, list, {kTrack1, kTrack2}, 2);
    ASSERT_TRUE(CommitCell(list, 0, 4, "啊一啊二"));
    ASSERT_TRUE(ApplyFilter("啊", source, list));
    EXPECT_EQ(test::Texts(list), Texts{"一二"});
    EXPECT_EQ(source.store.Get(2), "00:00:00,000||00:00:09,000||一二");
    EXPECT_EQ(source.currentTrack, 2);
}

TEST(ApplyReplace, WorksOnTheTextOfEachLineOnly) {
    struct Case {
        const char* name;
        const char* find;
        const char* replacement;
        std::string track;
        std::string expected;
    };
    const Case cases[] = {
        {"letter case is ignored", "ABC", "x", "00:00:01,000||00:00:02,000||abc ABC",
         "00:00:01,000||00:00:02,000||x x"},
        {"empty replacement deletes", "的", "", "00:00:01,000||00:00:02,000||我的书",
         "00:00:01,000||00:00:02,000||我书"},
        {"groups", "(\\d+)元", "$1块", "00:00:01,000||00:00:02,000||5元",
         "00:00:01,000||00:00:02,000||5块"},
        {"digits in times stay", "[0-9]", "", "00:00:01,000||00:00:02,000||第3集",
         "00:00:01,000||00:00:02,000||第集"},
        {"separators stay", "\\|", "", "00:00:01,000||00:00:02,000||a",
         "00:00:01,000||00:00:02,000||a"},
        {"no match across rows", "a[\\s\\S]*b", "", "1||2||xa\r\n3||4||bx", "1||2||xa\r\n3||4||bx"},
        {"a line break put in becomes the marker", "x", "\n", "1||2||axb\r\n3||4||c",
         "1||2||a（hh）b\r\n3||4||c"},
        {"a pattern that does not compile changes nothing", "(", "", "1||2||(a", "1||2||(a"},
        // (a+)+b runs away on the 40 letters; the engine gives up and the step changes nothing,
        // not even the row where it did match.
        {"a runaway pattern is stopped", "(a+)+b", "x", "1||2||ab\r\n3||4||" + std::string(40, 'a'),
         "1||2||ab\r\n3||4||" + std::string(40, 'a')},
    };
    for (const auto& c : cases) {
        SourceState source;
        SubtitleList list;
        Read(source, list, {c.track});
        ASSERT_TRUE(ApplyReplace(c.find, c.replacement, source, list)) << c.name;
        EXPECT_EQ(source.store.Get(1), c.expected) << c.name;
        EXPECT_EQ(list.RenderSnapshot(), c.expected) << c.name;
    }
}

TEST(ApplyFilter, RunawayPatternThroughTheFilterLeavesTextsAndTimes) {
    SourceState source;
    SubtitleList list;
    const std::string track = "00:00:01,000||00:00:02,000||" + std::string(3000, 'a') + "c";
    Read(source, list, {track});
    ASSERT_TRUE(ApplyFilter("(a|aa)+$", source, list));
    EXPECT_EQ(source.store.Get(1), track);
    EXPECT_EQ(list.RowCount(), 1);
}

TEST(ApplyFilter, DoesNothingWithoutATextOrAShownTrack) {
    struct Case {
        const char* name;
        const char* filter;
        int currentTrack;
    };
    const Case cases[] = {
        {"empty filter", "", 1},
        {"nothing read", "啊", 0},
        // A track number outside the store would reload the list empty: refused.
        {"track outside the store", "啊", 3},
    };
    for (const auto& c : cases) {
        SourceState source;
        SubtitleList list;
        Read(source, list, {kTrack1, kTrack2});
        source.currentTrack = c.currentTrack;
        const SourceState before = source;
        const Rows rows = list.Rows();
        EXPECT_FALSE(ApplyFilter(c.filter, source, list)) << c.name;
        EXPECT_FALSE(ApplyReplace(c.filter, "x", source, list)) << c.name;
        EXPECT_EQ(source, before) << c.name;
        EXPECT_EQ(list.Rows(), rows) << c.name;
    }
}

} // namespace
} // namespace vorlane
