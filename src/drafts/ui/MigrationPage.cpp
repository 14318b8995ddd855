#include "drafts/ui/MigrationPage.h"

#include "app/ui/MainWindow.h"

namespace vorlane {

MigrationPage::MigrationPage(MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {}

void MigrationPage::RestoreFields(const IniDocument&) {}
void MigrationPage::RestoreStartupMigration(const IniDocument&) {}
void MigrationPage::RestoreSync(const IniDocument&) {}
void MigrationPage::RunMigration() {}

} // namespace vorlane
