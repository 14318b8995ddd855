#pragma once

#include <QWidget>

namespace vorlane {

class MainWindow;

// The fourth tab, "覆写": the overwrite target drop-downs with their refresh triggers, the
// buttons 覆写 and 恢复 and their notices; and the timed and close-time overwrites.
class OverwritePage final : public QWidget {
    Q_OBJECT

public:
    explicit OverwritePage(MainWindow& window, QWidget* parent = nullptr);

    // The tab became the current one: refresh the drafts and reselect the one last read.
    void OnTabShown();

    void Overwrite();
    void Restore();

    // The overwrite of the draft last read (auto-save modes 3 and 5), without the lock test.
    void StartTimedOverwrite();
    // Blocks until no overwrite runs, handling the window's events meanwhile.
    void WaitForOverwrite();

private:
    MainWindow& window_;
};

} // namespace vorlane
