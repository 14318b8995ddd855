/*
 * Runs row, cell and whole-source edits against a small three-track source and checks that the
 * edit history takes them back and puts them on again exactly. An edit is handed a pointer to the
 * history and records its own step, while the imports are bracketed by hand with a capture and a
 * record. Row edits work on the list, which can run ahead of the store, so states are compared
 * after rendering the list into its track. Further tests cover track switches, the redo branch,
 * the size limits and steps that the data no longer fits.
 */
#include "editing/EditHistory.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "editing/BatchRules.h"
#include "editing/EditingFixtures.h"
#include "editing/FilterReplace.h"
#include "editing/RowOperations.h"

namespace vorlane {
namespace {

using test::Read;

// Chosen so that the edits below find work on a fresh read: 啊 stands in tracks 1 and 2, abc in
// both, and 嗯的确 in the third row of track 1. Track 1 has four rows, so row 3 is its last, and the
// gaps between its rows leave room to move times.
const std::vector<std::string> kTracks = {
    "00:00:01,000||00:00:02,000||啊你好\r\n"
    "00:00:02,500||00:00:04,000||世界ABC\r\n"
    "00:00:05,000||00:00:06,000||嗯的确\r\n"
    "00:00:07,000||00:00:09,000||abcd",
    "00:00:00,000||00:00:03,000||啊第二轨abc\r\n00:00:03,000||00:00:04,000||不变",
    "00:00:00,000||00:00:01,000||第三轨"};

// What the user can see of the source: its tracks (the shown one as the list has it), which
// track is shown, its name and prefix, and the rows.
struct State {
    SourceState source;
    // Compared beside the store because a rendered track holds start, end and text but not the
    // count.
    std::vector<SubtitleRow> rows;
    bool operator==(const State&) const = default;
};

State StateOf(const SourceState& source, const SubtitleList& list) {
    State state{source, list.Rows()};
    if (source.store.IsTrack(source.currentTrack)) {
        // Goes into the copy, so taking a state leaves the real source alone. The guard covers a
        // shown track that has been cut off the store, where there is no slot to render into.
        state.source.store.Set(source.currentTrack, list.RenderSnapshot());
    }
    return state;
}

// The window's track switch: the list goes into its track, the other track is shown.
void SwitchTrack(SourceState& source, SubtitleList& list, int track) {
    // Must come before currentTrack moves, or the outgoing rows would overwrite the track being
    // opened.
    source.store.Set(source.currentTrack, list.RenderSnapshot());
    source.currentTrack = track;
    list.LoadTrack(source.store.Get(track));
}

// The window's SRT import as the history sees it: the list goes into its track, a new track
// comes in behind it (or replaces all), the source is named after the file.
void ImportTrack(SourceState& source, SubtitleList& list, const std::string& snapshot,
                 bool behind) {
    source.store.Set(source.currentTrack, list.RenderSnapshot());
    if (behind) {
        // The pre-increment makes one number serve as insert position and shown track: from track
        // 1, the import becomes track 2 and the old track 2 moves to 3.
        source.store.Insert(++source.currentTrack, snapshot);
    } else {
        source.store.All() = {snapshot};
        source.currentTrack = 1;
    }
    source.currentDraftName = "clip";
    source.sourcePrefix = "文件：";
    list.LoadTrack(snapshot);
}

struct Fixture {
    SourceState source;
    SubtitleList list;
    // Works on the two members above, so they must be declared first. The constructor then fills
    // those same objects, and that read is not a step.
    EditHistory history{source, list};
    Fixture() { Read(source, list, kTracks); }
    State Now() const { return StateOf(source, list); }
};

using Edit = std::function<bool(Fixture&)>;

// The window records an SRT import itself, around the import.
Edit ImportAsTheWindowDoes(bool behind) {
    return [behind](Fixture& f) {
        // Has to be taken before the import overwrites the store, list and names; RecordSource
        // then pairs it with the state it finds afterwards.
        auto before = f.history.CaptureSource();
        ImportTrack(f.source, f.list, "00:00:01,000||00:00:02,000||导入", behind);
        f.history.RecordSource("导入字幕", std::move(before));
        return true;
    };
}

struct NamedEdit {
    // Must equal the text the history reports for the step, which is why both splits and both
    // imports share theirs.
    const char* description;
    Edit edit;
};

std::vector<NamedEdit> EveryKindOfEdit() {
    // Order matters to the mixed walk, which runs these on one fixture. Row 3 exists on a fresh
    // read, for example, but not once the merge has left three rows.
    return {
        {"合并",
         [](Fixture& f) {
             return MergeDown(f.list, {1, 4}, &f.history);
         }},
        {"分割",
         [](Fixture& f) {
             return SplitHalf(f.list, {3, 4}, false, &f.history);
         }},
        {"分割",
         [](Fixture& f) {
             // The text passed in has one character more than the row, so undo must bring back the
             // stored 啊你好 and not the typed version.
             return SplitAtCaret(f.list, {0, 4}, "啊你好呀", 1, false, &f.history).has_value();
         }},
        {"删除",
         [](Fixture& f) {
             return DeleteRow(f.list, {0, 4}, &f.history);
         }},
        {"加时间",
         [](Fixture& f) {
             // On a fresh fixture this moves 4,000 to 4,500, short of the next start at 5,000, so
             // the full step applies.
             return AddTime(f.list, {1, 2}, "500", &f.history);
         }},
        {"减时间",
         [](Fixture& f) {
             return SubtractTime(f.list, {2, 1}, "300", &f.history);
         }},
        {"修改", [](Fixture& f) { return CommitCell(f.list, 2, 4, "改过", &f.history); }},
        {"过滤", [](Fixture& f) { return ApplyFilter("啊", f.source, f.list, &f.history); }},
        {"替换", [](Fixture& f) { return ApplyReplace("abc", "x", f.source, f.list, &f.history); }},
        {"批量修改",
         [](Fixture& f) {
             BatchRules rules;
             rules.Rules() = RuleList({{1, "嗯", ""}, {1, "的确", "确实"}});
             return rules.ApplyRules(true, f.source, f.list, &f.history);
         }},
        {"导入字幕", ImportAsTheWindowDoes(true)},
        {"导入字幕", ImportAsTheWindowDoes(false)},
    };
}

TEST(EditHistory, EveryKindOfEditUndoesAndRedoesExactly) {
    for (const auto& [description, edit] : EveryKindOfEdit()) {
        Fixture f;
        // Kept raw, without the list rendered in, so the check after undo also catches a store
        // that differs from the original beneath the shown rows.
        const SourceState sourceBefore = f.source;
        const std::vector<SubtitleRow> rowsBefore = f.list.Rows();
        const State before = f.Now();
        ASSERT_TRUE(edit(f)) << description;
        const State after = f.Now();
        // An edit that changed nothing would let all the undo checks below pass without proving
        // anything.
        ASSERT_NE(after, before) << description;
        EXPECT_EQ(f.history.UndoDescription(), description);

        const auto undone = f.history.Undo();
        EXPECT_EQ(undone.status, EditHistory::Status::Done) << description;
        EXPECT_EQ(undone.description, description);
        // The fixture's store matches its list, so undo gives back the very same source.
        EXPECT_EQ(f.source, sourceBefore) << description;
        EXPECT_EQ(f.list.Rows(), rowsBefore) << description;
        EXPECT_EQ(f.history.RedoDescription(), description);

        EXPECT_EQ(f.history.Redo().status, EditHistory::Status::Done) << description;
        EXPECT_EQ(f.Now(), after) << description;
        // A second undo shows that redo put back a step that can itself be undone.
        EXPECT_EQ(f.history.Undo().status, EditHistory::Status::Done) << description;
        EXPECT_EQ(f.source, sourceBefore) << description;
    }
}

TEST(EditHistory, WalksBackAndForthThroughAMixedSequence) {
    Fixture f;
    std::vector<State> states{f.Now()};
    for (const auto& [description, edit] : EveryKindOfEdit()) {
        if (edit(f)) {
            states.push_back(f.Now());
        }
    }
    // Ties indexes to steps: states[0] is the start and states[i] follows step i. An edit that
    // returned true without recording would break this, and the walk below would compare the wrong
    // states.
    ASSERT_EQ(f.history.UndoCount(), states.size() - 1);
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_EQ(f.history.Undo().status, EditHistory::Status::Done) << i;
        EXPECT_EQ(f.Now(), states[i - 1]) << "after undoing step " << i;
    }
    EXPECT_FALSE(f.history.CanUndo());
    EXPECT_EQ(f.history.Undo().status, EditHistory::Status::Nothing);
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_EQ(f.history.Redo().status, EditHistory::Status::Done) << i;
        EXPECT_EQ(f.Now(), states[i]) << "after redoing step " << i;
    }
    EXPECT_EQ(f.history.Redo().status, EditHistory::Status::Nothing);
}

TEST(EditHistory, FollowsTheEditsAcrossTrackSwitches) {
    Fixture f;
    const State start = f.Now();
    ASSERT_TRUE(DeleteRow(f.list, {0, 4}, &f.history));
    SwitchTrack(f.source, f.list, 2);
    ASSERT_TRUE(CommitCell(f.list, 1, 4, "二轨改过", &f.history));
    SwitchTrack(f.source, f.list, 3);
    ASSERT_TRUE(ApplyFilter("啊", f.source, f.list, &f.history));
    const State filtered = f.Now();
    // Leaves track 1 on show, so the first undo has to find its own way back to track 3.
    SwitchTrack(f.source, f.list, 1);

    // Each undo shows the track its step was made on again.
    ASSERT_EQ(f.history.Undo().status, EditHistory::Status::Done);
    EXPECT_EQ(f.source.currentTrack, 3);
    ASSERT_EQ(f.history.Undo().status, EditHistory::Status::Done);
    EXPECT_EQ(f.source.currentTrack, 2);
    EXPECT_EQ(f.list.Row(1).text, "不变");
    const auto last = f.history.Undo();
    ASSERT_EQ(last.status, EditHistory::Status::Done);
    // The result also names the row concerned, here the deleted row 0 that has come back.
    EXPECT_EQ(last.row, 0);
    EXPECT_EQ(f.Now(), start);

    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(f.history.Redo().status, EditHistory::Status::Done);
    }
    EXPECT_EQ(f.Now(), filtered);
}

TEST(EditHistory, ANewEditDropsTheRedoBranch) {
    Fixture f;
    ASSERT_TRUE(MergeDown(f.list, {0, 4}, &f.history));
    ASSERT_TRUE(DeleteRow(f.list, {0, 4}, &f.history));
    f.history.Undo();
    ASSERT_TRUE(f.history.CanRedo());
    // At this point the merge is still undoable and the deletion waits for redo. Recording the
    // time step discards the deletion, leaving merge and time step, hence the count of 2.
    ASSERT_TRUE(AddTime(f.list, {0, 2}, "100", &f.history));
    EXPECT_FALSE(f.history.CanRedo());
    EXPECT_EQ(f.history.UndoCount(), 2u);
    EXPECT_EQ(f.history.UndoDescription(), "加时间");
}

TEST(EditHistory, RecordsNothingWhenNothingChanged) {
    Fixture f;
    EXPECT_FALSE(CommitCell(f.list, 0, 4, f.list.Row(0).text, &f.history));
    EXPECT_FALSE(MergeDown(f.list, {3, 4}, &f.history));
    // True here means that the filter ran, not that it found anything, so a caller can't take it
    // as proof of a new step.
    EXPECT_TRUE(ApplyFilter("不在任何字幕里", f.source, f.list, &f.history));
    EXPECT_FALSE(f.history.CanUndo());
}

TEST(EditHistory, KeepsAtMostTheNewestSteps) {
    SourceState source;
    SubtitleList list;
    Read(source, list, kTracks);
    // Three steps at most. Five commits write 第0次 to 第4次; the steps that wrote 2, 3 and 4 survive,
    // and undoing them ends at 第1次.
    EditHistory history(source, list, 3);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(CommitCell(list, 0, 4, "第" + std::to_string(i) + "次", &history));
    }
    EXPECT_EQ(history.UndoCount(), 3u);
    while (history.CanUndo()) {
        history.Undo();
    }
    EXPECT_EQ(list.Row(0).text, "第1次");

    // Over the byte budget the oldest steps go, but the newest always stays.
    EditHistory small(source, list, 200, 1);
    // With a budget of one byte, this step is over the limit yet stays while it is the newest; the
    // commit of "b" then pushes it out, so undo stops at "a".
    ASSERT_TRUE(CommitCell(list, 0, 4, "a", &small));
    ASSERT_TRUE(CommitCell(list, 0, 4, "b", &small));
    EXPECT_EQ(small.UndoCount(), 1u);
    EXPECT_EQ(small.Undo().status, EditHistory::Status::Done);
    EXPECT_EQ(list.Row(0).text, "a");
}

TEST(EditHistory, ClearForgetsEverything) {
    Fixture f;
    ASSERT_TRUE(DeleteRow(f.list, {0, 4}, &f.history));
    // Moves the step to the redo side, giving Clear a redo step to drop.
    f.history.Undo();
    f.history.Clear();
    EXPECT_FALSE(f.history.CanUndo());
    EXPECT_FALSE(f.history.CanRedo());
    EXPECT_EQ(f.history.UndoDescription(), "");
}

TEST(EditHistory, RefusesAStepTheListNoLongerMatches) {
    struct Case {
        const char* name;
        // Changes the data behind the history's back, so the newest step no longer fits it.
        std::function<void(Fixture&)> unrecorded;
    };
    const Case cases[] = {
        {"rows gone", [](Fixture& f) { f.list.Clear(); }},
        {"row changed", [](Fixture& f) { f.list.SetText(0, "别处改的"); }},
        {"track gone", [](Fixture& f) { f.source.store.Resize(1); }},
        {"shown track gone",
         [](Fixture& f) {
             f.source.store.Resize(2);
             f.source.currentTrack = 2;
         }},
    };
    for (const auto& c : cases) {
        Fixture f;
        SwitchTrack(f.source, f.list, 3);
        // Becomes the older of two steps. The replace after it doubles each match, giving 记记录过
        // here and 啊第第二轨abc in track 2, so its undo depends on both tracks.
        ASSERT_TRUE(CommitCell(f.list, 0, 4, "记录过", &f.history));
        // Changes the shown track (and so the list) and track 2.
        ASSERT_TRUE(ApplyReplace("第|记", "$&$&", f.source, f.list, &f.history));
        c.unrecorded(f);
        const State before = f.Now();
        EXPECT_EQ(f.history.Undo().status, EditHistory::Status::Mismatch) << c.name;
        EXPECT_EQ(f.Now(), before) << c.name;
        // Two steps were recorded, so a mismatch discards the older one as well as the refused
        // one.
        EXPECT_FALSE(f.history.CanUndo()) << c.name;
    }
}

} // namespace
} // namespace vorlane
