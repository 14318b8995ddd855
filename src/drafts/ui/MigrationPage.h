#pragma once

#include <QWidget>

namespace vorlane {

class IniDocument;
class MainWindow;

// The fifth tab, "迁移"/"导入": the migration and import fields with their placeholders,
// pickers and drop targets, the options and the button 迁移.
class MigrationPage final : public QWidget {
    Q_OBJECT

public:
    explicit MigrationPage(MainWindow& window, QWidget* parent = nullptr);

    // Start-up, in the window's order: the three fields; "打开迁移" (running the migration
    // now when it is ticked); "同步".
    void RestoreFields(const IniDocument& ini);
    void RestoreStartupMigration(const IniDocument& ini);
    void RestoreSync(const IniDocument& ini);

    // The button 迁移 (or 导入).
    void RunMigration();

private:
    MainWindow& window_;
};

} // namespace vorlane
