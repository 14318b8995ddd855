#include "subtitles/ui/SavePage.h"

#include "app/ui/MainWindow.h"

namespace vorlane {

SavePage::SavePage(MainWindow& window, QWidget* parent) : QWidget(parent), window_(window) {}

void SavePage::RestoreSaveSettings(const IniDocument&) {}
void SavePage::RestoreAutoSaveInterval(const IniDocument&) {}
void SavePage::RestoreKeepLineBreaks(const IniDocument&) {}
void SavePage::AttachTopRow(QPushButton*, QPushButton*, QPushButton*, QPushButton*) {}
void SavePage::OnReadFinished(const TrackRange&) {}
void SavePage::CloseTimeSave() {}
void SavePage::Save(SubtitleFormat) {}
void SavePage::SaveAs(SubtitleFormat) {}
SubtitleFormat SavePage::SelectedFormat() const {
    return SubtitleFormat::Srt;
}
SaveSettings SavePage::CurrentSaveSettings() const {
    return {};
}

} // namespace vorlane
