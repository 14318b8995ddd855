#pragma once

#include <QWidget>

#include <memory>

#include "drafts/DraftCatalog.h"
#include "drafts/ReadScheduler.h"
#include "ui/JobRunner.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vorlane {

class IniDocument;
class AppSession;
class WindowCommands;

// The first tab, "读取": the draft root with its lock, folder button and drop target, the
// read mode with its interval and the poll timer 时钟1, and the catalog switches.
class ReadPage final : public QWidget {
    Q_OBJECT

public:
    ReadPage(AppSession& session, WindowCommands& commands, QWidget* parent = nullptr);
    ~ReadPage() override;

    // Start-up, in the window's order: the draft root and its lock; the read settings; later
    // the read mode is put into effect.
    void RestoreDraftRoot(const IniDocument& ini);
    void RestoreReadSettings(const IniDocument& ini);
    void ApplyReadMode();
    // The user picked an item of 读取模式: the mode is put into effect; choosing
    // "读取最新修改" asks first when the read it brings would replace unsaved edits.
    void ChooseReadMode();

    std::string DraftRoot() const;
    CatalogSwitches Switches() const;
    ReadMode Mode() const;
    ReadScheduler& scheduler() { return scheduler_; }
    QTimer* timer() const { return timer_; }

    // One tick of the poll timer: the newest draft of the catalog is read when its stamp
    // changed since the last read. While the list holds unsaved edits the newer version is
    // not read but announced; it waits until the user reads it (ReadNewerVersion) or the
    // edits are saved. A catalog caught half-written (JianYing rewrites it in place) is read
    // again after a pause on a worker thread, never on the window's.
    void Tick();

    // A newer version of a draft that the timer did not read because of unsaved edits.
    bool HasNewerVersion() const { return !newerDocument_.empty(); }
    // Announces such a version (also when a read of the timer was held back at its end).
    // `changedInJianYing` is false when it waits only because the user declined to read it.
    void HoldNewerVersion(const std::string& document, const std::string& name,
                          bool changedInJianYing = true);
    // The user's word: reads the waiting version now (asking first while edits are unsaved).
    void ReadNewerVersion();

    // The lock check box or its label "锁" was clicked (the box already shows the new state).
    void OnLockClicked(bool byCheckBox);

    // The folder button "...": a folder dialog until a draft root is chosen or the user gives up.
    void ChooseRootFolder();

    // A folder dropped on the path box becomes the root when it is a draft root.
    void DropRootFolder(const QString& path);

signals:
    // The read mode was put into effect: the chosen-draft mode shows the draft table.
    void readModeApplied(vorlane::ReadMode mode);
    // The text of 草稿路径 changed (typed, chosen, dropped or restored).
    void draftRootChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeCatalog(const DraftCatalog& catalog);
    void RetryCatalogOffThread();
    void ApplyTimerPeriod();
    // One poll as soon as the event loop is free, when following the newest draft: the first
    // read after start-up or a change of mode or root does not wait a whole interval.
    void PollSoon();
    void ForgetNewerVersion();

    AppSession& session_;
    WindowCommands& commands_;
    ReadScheduler scheduler_;
    QWidget* rootGroup_ = nullptr;
    QLineEdit* rootPath_ = nullptr;
    QCheckBox* rootLock_ = nullptr;
    QLabel* lockLabel_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* rootButton_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QCheckBox* readOld_ = nullptr;
    QCheckBox* readNew_ = nullptr;
    QCheckBox* filterEmpty_ = nullptr;
    QTimer* timer_ = nullptr;
    bool warningShowing_ = false;
    std::unique_ptr<JobRunner> catalogRetry_; // the read of a catalog caught half-written
    bool pollQueued_ = false;
    bool retryRunning_ = false;
    bool userAskedRead_ = false; // the next read of the timer follows a mode change
    bool declinedRead_ = false;  // ... which the user declined (unsaved edits)
    std::string newerDocument_;
    std::string newerName_;

signals:
    // A newer version now waits (true) or no longer does (false).
    void newerVersionChanged(bool waiting);
};

} // namespace vorlane
