#pragma once

#include <QWidget>

#include <string_view>

#include "drafts/Migration.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vorlane {

class IniDocument;
class AppSession;
class WindowCommands;

// The fifth tab, "迁移"/"导入": the migration and import fields with their placeholders,
// pickers and drop targets, the options and the button 迁移.
class MigrationPage final : public QWidget {
    Q_OBJECT

public:
    MigrationPage(AppSession& session, WindowCommands& commands, QWidget* parent = nullptr);

    // Start-up, in the window's order: the three fields; "打开迁移" (running the migration
    // now when it is ticked); "同步".
    void RestoreFields(const IniDocument& ini);
    void RestoreStartupMigration(const IniDocument& ini);
    void RestoreSync(const IniDocument& ini);

    // The button 迁移 (or 导入). Runs on the window thread; every outcome is reported.
    MigrationSummary RunMigration();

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* MakePathBox(const char* name, std::string_view key, std::string_view placeholder);
    void OnPathChanged(QLineEdit* box, std::string_view key, std::string_view placeholder);
    void StoreTick(std::string_view key, bool ticked);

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
};

} // namespace vorlane
