#include "app/ui/PreferencesPage.h"

#include "app/ui/MainWindow.h"

namespace vorlane {

PreferencesPage::PreferencesPage(MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {}

void PreferencesPage::RestoreWindowStyle(const IniDocument&) {}
void PreferencesPage::RestoreFontSize(const IniDocument&) {}
void PreferencesPage::RestoreEditingPreferences(const IniDocument&) {}
int PreferencesPage::WindowStyle() const {
    return 0;
}
int PreferencesPage::FontSize() const {
    return 0;
}
int PreferencesPage::EntryState() const {
    return 1;
}
bool PreferencesPage::PinQuickButtons() const {
    return false;
}
bool PreferencesPage::UnlimitedSplit() const {
    return false;
}
bool PreferencesPage::SingleClickEdit() const {
    return true;
}

} // namespace vorlane
