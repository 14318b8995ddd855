/*
 * Covers the subtitle list and the text helpers around it. Rows become a snapshot of
 * "start||end||text" lines, and LoadTrack rebuilds the list from that text, so the tests check
 * that the round trip keeps the rows and that the character count, which the snapshot does not
 * carry, is worked out again. Further tests fix the cutting rule, the events sent to observers and
 * the numbering of stored tracks.
 */
#include "core/SubtitleList.h"
#include "core/SnapshotLine.h"
#include "core/SubtitleText.h"
#include "core/TextCut.h"
#include "core/TrackStore.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// A separator closes the piece before it, so one at the end adds no empty piece: "a||b||" gives
// two pieces and "||" gives one empty piece. Empty text gives none.
TEST(CutText, FollowsTheOneCuttingRule) {
    using V = std::vector<std::string>;
    EXPECT_EQ(CutTextCopy("", "||"), V{});
    EXPECT_EQ(CutTextCopy("a||b", "||"), (V{"a", "b"}));
    EXPECT_EQ(CutTextCopy("a||||b", "||"), (V{"a", "", "b"}));
    EXPECT_EQ(CutTextCopy("a||b||", "||"), (V{"a", "b"}));
    EXPECT_EQ(CutTextCopy("||a", "||"), (V{"", "a"}));
    EXPECT_EQ(CutTextCopy("||", "||"), (V{""}));
}

// The marker is removed before counting, so "你（hh）好" counts 2. "（HH）" is not the marker and counts
// 4: two brackets and two letters.
TEST(VisibleCharCount, CountsOnTheGbkWalkWithoutMarkers) {
    struct Case {
        const char* text;
        int count;
    };
    const Case cases[] = {
        {"abc", 3},    {"你好", 2}, {"你（hh）好", 2}, {"（hh）", 0},
        {"a，b", 3},   {"", 0},     {"a😀", 2}, // a character GBK lacks counts as "?"
        {"（HH）", 4},                         // only the exact marker is removed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleCharCount(c.text), c.count) << c.text;
    }
}

TEST(SubtitleList, SnapshotRoundTripKeepsEveryCell) {
    SubtitleList list;
    list.AppendRow(SubtitleRow::Make("00:00:01,000", "00:00:02,000", "你好（hh）世界"));
    list.AppendRow(SubtitleRow::Make("00:00:03,000", "00:00:04,000", ""));
    list.AppendRow(SubtitleRow::Make("x", "y", "abc"));
    const std::string snapshot = list.RenderSnapshot();
    // CRLF stands between rows, not after the last one, and a row with empty text keeps its second
    // separator.
    EXPECT_EQ(snapshot, "00:00:01,000||00:00:02,000||你好（hh）世界\r\n"
                        "00:00:03,000||00:00:04,000||\r\n"
                        "x||y||abc");
    SubtitleList copy;
    copy.LoadTrack(snapshot);
    EXPECT_EQ(copy.Rows(), list.Rows());
    EXPECT_EQ(copy.Cell(0, kColumnCount), "4");
    EXPECT_EQ(copy.Cell(1, kColumnCount), "0");
}

TEST(SubtitleList, LoadTrackEdgeCases) {
    SubtitleList list;
    list.LoadTrack("");
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.RenderSnapshot(), "");

    list.LoadTrack("00:00:01,000||00:00:02,000||");
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.Cell(0, kColumnText), "");
    EXPECT_EQ(list.Cell(0, kColumnCount), "0");

    // Loading replaces the earlier rows, and the closing CRLF does not add an empty one.
    list.LoadTrack("00:00:01,000||00:00:02,000||a||b\r\n");
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.Cell(0, kColumnText), "a||b");
    EXPECT_EQ(list.Cell(0, kColumnHidden), "");
    EXPECT_EQ(list.Cell(5, kColumnText), "");
}

// Only the first two separators cut a line: whatever the text holds comes back as it was.
TEST(SnapshotLine, TextKeepsItsSeparators) {
    // "complete" is true only when both separators are present, which is how "1||2||" with empty
    // text differs from "1||2".
    struct Case {
        const char* line;
        const char* start;
        const char* end;
        const char* text;
        bool complete;
    };
    const Case cases[] = {
        {"00:00:01,000||00:00:02,000||A||B 甲||乙", "00:00:01,000", "00:00:02,000", "A||B 甲||乙",
         true},
        {"1||2||||开头", "1", "2", "||开头", true},
        {"1||2||结尾||", "1", "2", "结尾||", true},
        {"1||2|||x", "1", "2", "|x", true},
        {"1||2||", "1", "2", "", true},
        {"1||2", "1", "2", "", false},
        {"1", "1", "", "", false},
        {"", "", "", "", false},
    };
    for (const auto& c : cases) {
        const SnapshotFields fields = ParseSnapshotLine(c.line);
        EXPECT_EQ(fields.start, c.start) << c.line;
        EXPECT_EQ(fields.end, c.end) << c.line;
        EXPECT_EQ(fields.text, c.text) << c.line;
        EXPECT_EQ(fields.complete, c.complete) << c.line;
        // An incomplete line cannot come back unchanged, because formatting writes both
        // separators: "1||2" would become "1||2||".
        if (c.complete) {
            EXPECT_EQ(FormatSnapshotLine(fields.start, fields.end, fields.text), c.line);
        }
    }

    SubtitleList list;
    list.AppendRow(SubtitleRow::Make("00:00:01,000", "00:00:02,000", "A||B 甲||乙"));
    list.AppendRow(SubtitleRow::Make("00:00:03,000", "00:00:04,000", "||开头"));
    SubtitleList copy;
    copy.LoadTrack(list.RenderSnapshot());
    EXPECT_EQ(copy.Rows(), list.Rows());
    EXPECT_EQ(copy.Cell(1, kColumnText), "||开头");
}

struct RecordingObserver : SubtitleListObserver {
    std::vector<std::string> events;
    void ListReset() override { events.push_back("reset"); }
    void RowsInserted(int f, int l) override {
        events.push_back("ins " + std::to_string(f) + "-" + std::to_string(l));
    }
    void RowsRemoved(int f, int l) override {
        events.push_back("rem " + std::to_string(f) + "-" + std::to_string(l));
    }
    void CellChanged(int r, int c) override {
        events.push_back("cell " + std::to_string(r) + "," + std::to_string(c));
    }
};

// The order of events matters. Both rows go in at index 0, and one SetText reports two cells.
// RemoveRows reaches past the end but reports only the rows that existed, 0-1. A load sends a
// single reset, and a write to the absent row 9 sends nothing.
TEST(SubtitleList, TellsObserversAboutEveryChange) {
    SubtitleList list;
    RecordingObserver observer;
    list.AddObserver(&observer);
    list.AppendRow({});
    list.InsertRow(0, {});
    list.SetText(1, "ab");
    list.RemoveRows(0, 5);
    list.LoadTrack("a||b||c");
    list.SetCell(9, kColumnText, "ignored");
    const std::vector<std::string> expected = {"ins 0-0",  "ins 0-0", "cell 1,4",
                                               "cell 1,3", "rem 0-1", "reset"};
    EXPECT_EQ(observer.events, expected);
    EXPECT_EQ(list.Cell(0, kColumnCount), "1");
    // The observer is destroyed before the list, being declared later, so it is taken off while
    // both still exist.
    list.RemoveObserver(&observer);
}

// Track numbers start at 1. Inserting at 2 moves "b" to 3 and "c" to 4, and the numbers just
// outside, 0 and 5, read as empty text.
TEST(TrackStore, InsertMovesLaterTracksUp) {
    TrackStore store;
    store.Resize(3);
    store.Set(1, "a");
    store.Set(2, "b");
    store.Set(3, "c");
    store.Insert(2, "new");
    ASSERT_EQ(store.Count(), 4);
    EXPECT_EQ(store.Get(1), "a");
    EXPECT_EQ(store.Get(2), "new");
    EXPECT_EQ(store.Get(3), "b");
    EXPECT_EQ(store.Get(4), "c");
    EXPECT_EQ(store.Get(0), "");
    EXPECT_EQ(store.Get(5), "");
}

} // namespace
} // namespace vorlane
