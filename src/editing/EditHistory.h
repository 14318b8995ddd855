#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"

namespace vorlane {

// Multi-level undo and redo of the user's edits to the rows and tracks of the current source.
//
// It is bound to the window's one source and list. Every edit records one step through it:
// row operations and cell commits name the rows they replaced (RecordRows); edits of the whole
// source (filter, replace, batch rules, an import) capture the source before they run and
// record afterwards (CaptureSource, RecordSource). A step keeps only what changed: the rows it
// replaced and put in, and per track the snapshot lines that differ. An operation given a
// history must act on the source and list that history is bound to.
//
// While a track is shown, the list is the truth for it: every reader of the store first takes
// the list into TrackStore[CurrentTrack]. Steps therefore compare and restore that snapshot as
// the list renders it. Undo and redo check that the list and the store still hold what the
// step left; when they do not (something changed them without recording), nothing is changed,
// the history is emptied and the outcome says Mismatch.
class EditHistory {
public:
    static constexpr std::size_t kDefaultStepLimit = 200;
    // The oldest steps go once the steps together hold more than this (the newest always stays).
    static constexpr std::size_t kDefaultByteLimit = std::size_t{256} << 20;

    EditHistory(SourceState& source, SubtitleList& list, std::size_t stepLimit = kDefaultStepLimit,
                std::size_t byteLimit = kDefaultByteLimit);
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // The rows before[0..] that stood at `first` have been replaced by the `afterCount` rows now
    // at `first`. Nothing is recorded when they are the same. Drops the redo branch.
    void RecordRows(std::string description, int first, std::vector<SubtitleRow> before,
                    int afterCount);

    // The state an edit of the whole source is later compared with.
    struct SourceCapture {
        SourceState source; // with the shown track's snapshot taken from the list
        std::vector<SubtitleRow> rows;
    };
    SourceCapture CaptureSource() const;

    // Records the change from `before` to the source and list as they are now; nothing when
    // they are the same. Drops the redo branch.
    void RecordSource(std::string description, SourceCapture before);

    enum class Status { Done, Nothing, Mismatch };
    struct Outcome {
        Status status = Status::Nothing;
        std::string description; // of the step undone or redone, e.g. "合并"
        int row = -1;            // first row the step changed in the list now shown, -1 if none
    };
    Outcome Undo();
    Outcome Redo();

    bool CanUndo() const { return next_ > 0; }
    bool CanRedo() const { return next_ < steps_.size(); }
    std::size_t UndoCount() const { return next_; }
    std::size_t RedoCount() const { return steps_.size() - next_; }
    // Descriptions of the step Undo and Redo would take; empty when there is none.
    std::string UndoDescription() const;
    std::string RedoDescription() const;

    // Forgets every step (a new read starts a new history).
    void Clear();

    // Called after every step recorded and every undo or redo that changed the rows, so the
    // owner can tell that the list holds edits not yet written anywhere.
    void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

    struct Step;

private:
    Outcome Apply(Step& step, bool forward);
    void Push(std::unique_ptr<Step> step);
    void ShowTrack(int track);

    SourceState& source_;
    SubtitleList& list_;
    std::size_t stepLimit_;
    std::size_t byteLimit_;
    std::deque<std::unique_ptr<Step>> steps_;
    std::size_t next_ = 0; // steps_[0, next_) can be undone, steps_[next_, end) redone
    std::size_t bytes_ = 0;
    std::function<void()> changed_;
};

} // namespace vorlane
