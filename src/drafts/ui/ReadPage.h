#pragma once

#include <QWidget>

#include "drafts/DraftCatalog.h"
#include "drafts/ReadScheduler.h"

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

    // Start-up, in the window's order: the draft root and its lock; the read settings; later
    // the read mode is put into effect.
    void RestoreDraftRoot(const IniDocument& ini);
    void RestoreReadSettings(const IniDocument& ini);
    void ApplyReadMode();

    std::string DraftRoot() const;
    CatalogSwitches Switches() const;
    ReadMode Mode() const;
    ReadScheduler& scheduler() { return scheduler_; }
    QTimer* timer() const { return timer_; }

    // One tick of the poll timer: the newest draft of the catalog is read when its stamp
    // changed since the last read.
    void Tick();

    // The lock check box or its label "锁" was clicked (the box already shows the new state).
    void OnLockClicked(bool byCheckBox);

    // The folder button "...": a folder dialog until a draft root is chosen or the user gives up.
    void ChooseRootFolder();

    // A folder dropped on the path box becomes the root when it is a draft root.
    void DropRootFolder(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyTimerPeriod();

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
};

} // namespace vorlane
