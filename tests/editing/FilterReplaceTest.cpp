#include "editing/FilterReplace.h"

#include <gtest/gtest.h>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "editing/BatchRules.h"
#include "editing/EditingFixtures.h"
#include "editing/RowOperations.h"
#include "subtitles/ReplacePatterns.h"

#include <functional>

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

// A track of 40,000 lines, each a run of `letters` "a" and a final "b".
std::string RunawayTrack(int letters) {
    const std::string line = "||" + std::string(static_cast<std::size_t>(letters), 'a') + "b";
    std::string track;
    for (int i = 0; i < 40000; ++i) {
        if (i > 0) {
            track += "\r\n";
        }
        const std::string time = "00:00:" + std::to_string(10 + i % 50) + ",000";
        track += time + "||" + time + line;
    }
    return track;
}

// Catastrophic patterns from the filter, the replace tool and the batch rules stop and leave
// every track and the list as they were. Long runs make the engine give up on the first line;
// short runs stay under the engine's own bound on every line (one line alone is replaced), so
// only the step's time budget stops the 40,000 of them.
TEST(ApplyPatternsToSource, RunawayPatternsOnALongListStopAndChangeNothing) {
    using Apply = std::function<bool(const std::string&, SourceState&, SubtitleList&)>;
    const Apply filter = [](const std::string& p, SourceState& s, SubtitleList& l) {
        return ApplyFilter(p, s, l);
    };
    const Apply replace = [](const std::string& p, SourceState& s, SubtitleList& l) {
        return ApplyReplace(p, "x", s, l);
    };
    const Apply rules = [](const std::string& p, SourceState& s, SubtitleList& l) {
        BatchRules batch;
        batch.Rules() = RuleList({{1, p, "x"}});
        return batch.ApplyRules(true, s, l);
    };
    // The longest run of "a" on which the engine still finishes the short-run pattern within
    // its own bound: the most work per line that the engine lets through.
    const char* shortPattern = "(a+)+c|b";
    int shortRun = 0;
    for (int n = 4; n <= 30; ++n) {
        const std::string run(static_cast<std::size_t>(n), 'a');
        if (ReplacePatterns(run + "b", {shortPattern}, {""}) == run) {
            shortRun = n;
        }
    }
    ASSERT_GE(shortRun, 10);
    struct Case {
        const char* name;
        const Apply* apply;
        const char* pattern;
        int letters;
    };
    const Case cases[] = {
        {"filter, long runs", &filter, "(a+)+$", 40},
        {"replace, long runs", &replace, "(a+)+$", 40},
        {"batch rules, long runs", &rules, "(a+)+$", 40},
        {"filter, short runs", &filter, shortPattern, shortRun},
        {"replace, short runs", &replace, shortPattern, shortRun},
        {"batch rules, short runs", &rules, shortPattern, shortRun},
    };
    for (const Case& c : cases) {
        const std::string track = RunawayTrack(c.letters);
        SourceState source;
        SubtitleList list;
        Read(source, list, {track});
        const Rows rows = list.Rows();
        (*c.apply)(c.pattern, source, list);
        EXPECT_EQ(source.store.Get(1), track) << c.name;
        EXPECT_EQ(list.Rows(), rows) << c.name;
    }
}

} // namespace
} // namespace vorlane
