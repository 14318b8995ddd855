#pragma once

#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <string>

#include "drafts/DraftCatalog.h"

class QComboBox;
class QPushButton;

namespace vorlane {

class AppSession;
class WindowCommands;

// The fourth tab, "覆写": the overwrite target drop-downs with their refresh triggers, the
// buttons 覆写 and 恢复 and their notices; and the timed and close-time overwrites.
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

    void Overwrite();
    void Restore();

    // The overwrite of the draft the list was read from (auto-save modes 3 and 5), without
    // the lock test,
    // of the rows as they stand (the close path commits an open edit first, the timer does
    // not). Nothing when the list has no rows or no draft was read.
    void StartTimedOverwrite();
    // Blocks until no overwrite runs, handling the window's events meanwhile.
    void WaitForOverwrite();
    // Runs `then` on the window thread once no overwrite or restore runs or waits: at once, or
    // from the event loop when the last one ends. Steps run in the order they were queued.
    void WhenOverwriteDone(std::function<void()> then);
    // True while an overwrite or restore runs or waits.
    bool Busy() const { return pendingWrites_.load() > 0; }
    // True while a refresh runs or waits, or its result is not yet shown.
    bool Refreshing() const { return pendingRefreshes_ > 0; }

    // Blocks, without handling events, until the workers are done: the window calls it before
    // the session they write into goes away.
    void StopWorkers();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Renders the shown track into the store and writes the store into the draft at `path`.
    void StartOverwrite(const std::string& name, const std::string& path);
    static std::string TargetDiffersQuestion(const AppSession& session, const std::string& target);
    static bool SameDocument(const std::string& a, const std::string& b);
    // Runs `job` on the write worker after every overwrite and restore asked for before it.
    void StartWrite(std::function<void()> job);
    void ShowTargets(const OverwriteTargetList& targets);
    void ClearTargets();

    AppSession& session_;
    WindowCommands& commands_;
    QComboBox* names_ = nullptr;
    QComboBox* paths_ = nullptr;
    QPushButton* overwrite_ = nullptr;
    QPushButton* restore_ = nullptr;
    std::atomic<int> pendingWrites_{0};
    std::deque<std::function<void()>> afterWrites_; // steps queued by WhenOverwriteDone
    void RunStepsAfterWrites();
    int pendingRefreshes_ = 0;
    // One thread each: writes of drafts never run side by side, and refreshes fill the boxes
    // in the order they were asked for.
    QThreadPool writeWorker_;
    QThreadPool refreshWorker_;
};

} // namespace vorlane
