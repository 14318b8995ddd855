#pragma once

#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "drafts/Migration.h"
#include "ui/JobRunner.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vorlane {

class IniDocument;
class AppSession;
class WindowCommands;

// The fifth tab, "迁移"/"导入": the migration and import fields with their placeholders,
// pickers and drop targets, the options and the button 迁移. A run goes on in the background:
// the status bar follows it draft by draft ("迁移 k/n：name"), the button reads "取消" meanwhile
// and stops it between two drafts.
class MigrationPage final : public QWidget {
    Q_OBJECT

public:
    MigrationPage(AppSession& session, WindowCommands& commands, QWidget* parent = nullptr);
    ~MigrationPage() override;

    // Start-up, in the window's order: the three fields; "打开迁移"; "同步".
    void RestoreFields(const IniDocument& ini);
    void RestoreStartupMigration(const IniDocument& ini);
    void RestoreSync(const IniDocument& ini);

    // Start-up, once the window shows: a migration of `draftRoot` cut off in an earlier run is
    // completed or rolled back, then, when "打开迁移" is ticked, the current root is migrated
    // (never importing, never touching JianYing's settings); `then` follows on the window
    // thread. False (and `then` is not called) when there is nothing to do.
    bool RunAtStartUp(const std::string& draftRoot, std::function<void()> then);

    // The button 迁移 (or 导入): starts a run of the boxes as they stand, once no read or
    // overwrite is in flight, and returns at once; during a run it cancels it instead. Every
    // outcome is reported.
    void RunMigration();
    // Stops the run before its next draft; the drafts dealt with stay dealt with.
    void Cancel();
    // True from the click until the run's end is reported.
    bool Running() const { return running_; }
    // Runs `then` on the window thread once no run is going on.
    void WhenStopped(std::function<void()> then);
    // What the last run did.
    const MigrationSummary& LastSummary() const { return last_; }

    // The click on 导入模式: shows the boxes of the chosen mode, captions the button, the sync
    // option and the tab, and moves the target drop onto the visible target box.
    void SwitchImportMode();

    // The click on 路径同化, ticked or not: each import box takes the other's text.
    void AlignImportPaths();

    // The folder buttons: 路径设置3 for 导入路径, 路径设置4 for the visible target box. A
    // cancelled browser empties the box.
    void ChooseImportFolder();
    void ChooseTargetFolder();

    // The box that takes folders dropped as a target (导入目标 in import mode, else 迁移目标).
    QLineEdit* TargetDropBox() const;

    // What the controls hold now, as the engine takes it.
    MigrationRequest CurrentRequest() const;

signals:
    // The caption of the page's tab: "迁移", or "导入" in import mode.
    void captionChanged(const QString& caption);
    // Drafts are being moved (true) or no longer (false): no read or overwrite may begin
    // meanwhile.
    void movingChanged(bool moving);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* MakePathBox(const char* name, std::string_view key, std::string_view placeholder);
    void OnPathChanged(QLineEdit* box, std::string_view key, std::string_view placeholder);
    void StoreTick(std::string_view key, bool ticked);
    // Runs `start` once no read and no overwrite runs or waits.
    void WhenDraftsIdle(std::function<void()> start);
    void Begin(const MigrationRequest& request, std::function<void()> then);
    void StartRun();
    void EndRun();
    void SetMoving(bool moving);
    void ShowRunning(bool running);

    AppSession& session_;
    WindowCommands& commands_;
    QCheckBox* importMode_ = nullptr;
    QLineEdit* migrateTarget_ = nullptr;
    QLineEdit* importFolder_ = nullptr;
    QLineEdit* importTarget_ = nullptr;
    QCheckBox* copyOnly_ = nullptr;
    QCheckBox* alignPaths_ = nullptr;
    QCheckBox* migrateAtStart_ = nullptr;
    QCheckBox* sync_ = nullptr;
    QPushButton* importFolderButton_ = nullptr;
    QPushButton* targetFolderButton_ = nullptr;
    QPushButton* run_ = nullptr;
    QLabel* explanation_ = nullptr;
    bool running_ = false;
    bool cancelled_ = false;                     // the run was cancelled before its job began
    bool moving_ = false;                        // movingChanged(true) was last said
    std::deque<std::function<void()>> afterRun_; // steps queued by WhenStopped
    MigrationSummary last_;
    std::unique_ptr<JobRunner> jobs_;
};

} // namespace vorlane
