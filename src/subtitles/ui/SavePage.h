#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

#include "drafts/DraftReader.h"
#include "subtitles/SubtitleFormat.h"
#include "subtitles/SubtitleSaver.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace vorlane {

class IniDocument;
class AppSession;
class WindowCommands;

// The third tab, "保存": the save folder, the format, the naming style, the auto-save mode with
// its interval and timer 时钟2, the reminder and keep-line-breaks; and the save commands of the
// buttons, menus and hotkeys.
class SavePage final : public QWidget {
    Q_OBJECT

public:
    SavePage(AppSession& session, WindowCommands& commands, QWidget* parent = nullptr);

    // Start-up, in the window's order.
    void RestoreSaveSettings(const IniDocument& ini);
    void RestoreAutoSaveInterval(const IniDocument& ini);
    void RestoreKeepLineBreaks(const IniDocument& ini);

    // Wires the save buttons and their arrow buttons of the row above the list.
    // Where an ASS save takes its styles and fades from (the ASS settings window); without
    // one, from the config file.
    void SetAssSettingsSource(std::function<AssSettings()> source) {
        assSettings_ = std::move(source);
    }

    void AttachTopRow(QPushButton* saveAs, QPushButton* save, QPushButton* saveAsMenu,
                      QPushButton* saveMenu);

    // After every read: the save of auto-save mode 1.
    void OnReadFinished(const TrackRange& range);

    // Closing the window: the close-time save, overwrite or question.
    void CloseTimeSave();

    // Saves into the save folder / asks for a file; both take an open edit first.
    void Save(SubtitleFormat format);
    void SaveAs(SubtitleFormat format);
    // The same with the format chosen in 保存样式; nothing when the box shows no choice (a
    // stored index out of range).
    void SaveSelected();
    void SaveAsSelected();

    // The format chosen in 保存样式; SRT when the box shows no choice.
    SubtitleFormat SelectedFormat() const;
    SaveSettings CurrentSaveSettings() const;
    int AutoSaveMode() const;
    QTimer* timer() const { return timer_; }

    // A user's choice in 自动保存模式.
    void ChooseAutoSaveMode(int mode);

    // One tick of 时钟2: the timed save (mode 2) or the timed overwrite (mode 3).
    void Tick();

    // The folder button "...": the chosen folder becomes the save folder.
    void ChooseSaveFolder();
    // 拖放对象2: a dropped file or folder makes its folder the save folder.
    void DropSaveFolder(const QString& path);

signals:
    // The user chose an auto-save mode (mode 1 changes the draft table's columns).
    void autoSaveModeChosen(int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<AssSettings()> assSettings_;
    // Saves the rows as they stand, an open edit left open.
    void SaveRows(SubtitleFormat format);
    QMenu* MakeFormatMenu(const char* name, void (SavePage::*command)(SubtitleFormat));
    void ShowIntervalOf(int mode, const std::string& interval);
    void ApplyTimerPeriod();
    void StoreTick(std::string_view section, std::string_view key, bool ticked);
    std::string DefaultSaveFolder() const;
    // Where the save-as dialog opens.
    std::string SaveAsStartFolder() const;

    AppSession& session_;
    WindowCommands& commands_;
    QLineEdit* folder_ = nullptr;
    QPushButton* folderButton_ = nullptr;
    QLabel* openFolder_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* autoMode_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QComboBox* naming_ = nullptr;
    QCheckBox* remind_ = nullptr;
    QCheckBox* keepBreaks_ = nullptr;
    QMenu* saveAsMenu_ = nullptr;
    QMenu* saveMenu_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace vorlane
