#pragma once

#include <QWidget>

#include "drafts/DraftReader.h"
#include "subtitles/SubtitleFormat.h"
#include "subtitles/SubtitleSaver.h"

class QPushButton;

namespace vorlane {

class IniDocument;
class MainWindow;

// The third tab, "保存": the save folder, the format, the naming style, the auto-save mode with
// its interval and timer 时钟2, the reminder and keep-line-breaks; and the save commands of the
// buttons, menus and hotkeys.
class SavePage final : public QWidget {
    Q_OBJECT

public:
    explicit SavePage(MainWindow& window, QWidget* parent = nullptr);

    // Start-up, in the window's order.
    void RestoreSaveSettings(const IniDocument& ini);
    void RestoreAutoSaveInterval(const IniDocument& ini);
    void RestoreKeepLineBreaks(const IniDocument& ini);

    // Wires the save buttons and their arrow buttons of the row above the list.
    void AttachTopRow(QPushButton* saveAs, QPushButton* save, QPushButton* saveAsMenu,
                      QPushButton* saveMenu);

    // After every read: the save of auto-save mode 1.
    void OnReadFinished(const TrackRange& range);

    // Closing the window: the close-time save, overwrite or question.
    void CloseTimeSave();

    void Save(SubtitleFormat format);
    void SaveAs(SubtitleFormat format);
    SubtitleFormat SelectedFormat() const;
    SaveSettings CurrentSaveSettings() const;

private:
    MainWindow& window_;
};

} // namespace vorlane
