#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drafts/DraftCatalog.h"
#include "ui/JobRunner.h"

class QComboBox;
class QPushButton;
class QTimer;

namespace vorlane {

class AppSession;
class WindowCommands;

// The fourth tab, "覆写": the overwrite target drop-downs with their refresh triggers, the
// buttons 覆写 and 恢复 and their notices; and the timed and close-time overwrites. While an
// overwrite runs or waits, its progress is in the status bar and the button 覆写 reads "取消":
// a click stops every overwrite still before its commit, leaving their drafts as they were.
class OverwritePage final : public QWidget {
    Q_OBJECT

public:
    OverwritePage(AppSession& session, WindowCommands& commands, QWidget* parent = nullptr);
    ~OverwritePage() override;

    // The tab became the current one: refresh the drafts and reselect the one last read.
    void OnTabShown();

    // Refills both drop-downs from a fresh catalog on a worker thread. Refreshes run one after
    // the other, each refilling the boxes completely.
    void RefreshDraftList(bool reselect);

    // The button 覆写: starts an overwrite, or cancels those running while it reads "取消".
    void Overwrite();
    void Restore();
    // Stops the overwrites that run or wait, each before its commit.
    void CancelOverwrites();
    // True while an overwrite runs or waits (a restore alone does not count).
    bool Overwriting() const { return !overwriteJobs_.empty(); }

    // The overwrite of the draft the list was read from (auto-save modes 3 and 5), without
    // the lock test,
    // of the rows as they stand (the close path commits an open edit first, the timer does
    // not). Nothing when the list has no rows or no draft was read.
    void StartTimedOverwrite();
    // Runs `then` on the window thread once no overwrite or restore runs or waits: at once, or
    // from the event loop when the last one ends. Steps run in the order they were queued.
    void WhenOverwriteDone(std::function<void()> then);
    // True while an overwrite or restore runs or waits.
    bool Busy() const { return writes_->Busy(); }
    // True while a refresh runs or waits, or its result is not yet shown.
    bool Refreshing() const { return refreshes_->Busy(); }
    // While held, queued overwrites and restores wait and none begins (a migration is moving
    // the drafts).
    void SetHeld(bool held);

    // Blocks, without handling events, until the running write and refresh return; what still
    // waits is dropped. The window calls it before the session they write into goes away,
    // after its shutdown let every write asked for end.
    void StopWorkers();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Renders the shown track into the store and writes the store into the draft at `path`.
    void StartOverwrite(const std::string& name, const std::string& path);
    static std::string TargetDiffersQuestion(const AppSession& session, const std::string& target);
    static bool SameDocument(const std::string& a, const std::string& b);
    void ShowTargets(const OverwriteTargetList& targets);
    void ClearTargets();
    void ShowOverwriting();

    AppSession& session_;
    WindowCommands& commands_;
    QComboBox* names_ = nullptr;
    QComboBox* paths_ = nullptr;
    QPushButton* overwrite_ = nullptr;
    QPushButton* restore_ = nullptr;
    // One runner each: writes of drafts never run side by side, and refreshes fill the boxes
    // in the order they were asked for.
    std::unique_ptr<JobRunner> writes_;
    std::unique_ptr<JobRunner> refreshes_;
    std::vector<int> overwriteJobs_; // started and not yet ended, in order
    bool cancelling_ = false;        // cancelled, and some of them not yet ended
    QTimer* buttonSettling_ = nullptr;
};

} // namespace vorlane
