#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

#include "drafts/ReadScheduler.h"
#include "ui/WindowCommands.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace vorlane {

class AppSession;
class CloseGuard;
class ListDropImporter;
struct ReadEnd;
class AssSettingsWindow;
class BatchEditWindow;
class CorrectionPage;
class HotkeyPlatform;
class HotkeyWindow;
struct HotkeyCommandTable;
class DraftTableWindow;
class IniDocument;
class MigrationPage;
class OverwritePage;
class PreferencesPage;
class ReadController;
class ReadPage;
class SavePage;
class SubtitleTableModel;
class SubtitleView;
class TrackSelector;
class WindowLayout;

// The program: the tabbed panel with its six pages, the row of save buttons and the track
// selector, the subtitle list and the status bar. It composes the pages, wires them, answers
// the commands they ask of it, and runs start-up and shutdown in their fixed order; each page
// owns its controls and their commands.
class MainWindow final : public QMainWindow, public WindowCommands {
    Q_OBJECT

public:
    // The session must outlive the window: the pages, the list and the workers reach into it
    // until the last of them is gone.
    explicit MainWindow(AppSession& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: restores every setting in its fixed order and shows the window; what can wait
    // (the secondary windows and the hotkeys they register) follows its first paint.
    void StartUp();
    // True once the start-up's work after the first paint is done: the secondary windows exist
    // and the hotkeys are registered.
    bool StartUpDone() const { return secondaryWindowsMade_; }

    // Shutdown: stores the rules, runs the close-time save or overwrite, drops the overwrite
    // backup. Begins once, from the close event; the steps that wait for a running read or
    // overwrite are queued behind it, and the last one closes the window for good.
    void ShutDown();

    // True once the shutdown has run to its end and the window may go.
    bool ShutDownDone() const { return shutDownDone_; }

    // The version compiled into the program, cut to five characters.
    static QString VersionText();

    // The status bar's double click at horizontal position x: the help part and the version
    // open the users' guide shipped beside the program, the message part the run log.
    void OpenStatusLink(int x);

    AppSession& session() { return session_; }
    ReadController& reads() { return *reads_; }
    QTableView* listView() const { return listView_; }
    SubtitleView* subtitleView() const { return subtitleView_; }
    WindowLayout& windowLayout() { return *layout_; }
    SubtitleTableModel* listModel() const { return model_; }
    TrackSelector* trackSelector() const { return trackSelector_; }
    QTabWidget* tabs() const { return tabs_; }

    ReadPage* readPage() const { return readPage_; }
    CorrectionPage* correctionPage() const { return correctionPage_; }
    SavePage* savePage() const { return savePage_; }
    OverwritePage* overwritePage() const { return overwritePage_; }
    MigrationPage* migrationPage() const { return migrationPage_; }
    PreferencesPage* preferencesPage() const { return preferencesPage_; }
    HotkeyWindow* hotkeyWindow() const { return hotkeyWindow_; }

    // The button 快捷键设置 and hotkey slot 7: the hotkey window, shown and activated.
    void ShowHotkeyWindow();
    // The draft table window, created hidden at start-up.
    DraftTableWindow* draftTable() const { return draftTable_; }

    // The row above the list.
    QPushButton* saveAsButton() const { return saveAsButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* saveAsMenuButton() const { return saveAsMenuButton_; }
    QPushButton* saveMenuButton() const { return saveMenuButton_; }
    QPushButton* editModeButton() const { return editModeButton_; }
    // The status bar's "读取新版本": shown while a newer version of a draft waits because the
    // list holds unsaved edits (F5 does the same).
    QPushButton* readNewerButton() const { return readNewerButton_; }

    // The secondary windows (created hidden by the start-up; null before it).
    BatchEditWindow* batchWindow() const { return batchWindow_; }
    AssSettingsWindow* assSettingsWindow() const { return assWindow_; }

    // Shows the batch rules window (the button 更多 and its hotkey).
    void ShowBatchWindow();
    // Shows the ASS settings window (the button ASS设置).
    void ShowAssSettingsWindow();
    // Opens a new sponsor window (the button 赞助, and the first start).
    void OpenSponsorWindow();

    // Starts reading a dropped file or a draft; also used by the read timer. Behind a running
    // read the drop waits its turn (drops are taken in the order they came).
    void ImportDroppedFile(const QString& path);

    // The one gate of every path that replaces the list: true when the list holds no unsaved
    // edits or the user agrees to replace them.
    bool MayReplaceList(const std::string& name) override;

    // The commands the pages ask of the window.
    void CommitOpenEdit() override;
    void StartRead(SourceKind kind, const std::string& path, const std::string& name,
                   bool byTimer) override;
    bool ReadBusy() const override;
    void WhenReadsDone(std::function<void()> then) override;
    void ShowTrackRange(const TrackRange& range) override;
    void StartTimedOverwrite() override;
    bool OverwriteBusy() const override;
    void WhenOverwriteDone(std::function<void()> then) override;
    std::string DraftRoot() const override;
    CatalogSwitches Switches() const override;
    EditPreferences EditingPreferences() const override;
    // A new choice of 窗口样式, and once at start.
    void ApplyWindowStyle() override;
    // The font-size table of the chosen 字号, applied to the list and its editor.
    void ApplyFontSize() override;

    // Replace what CommitOpenEdit and ApplyFontSize do (the list view's commit and the
    // layout's font table are installed when the window is composed; tests put their own).
    void SetCommitOpenEdit(std::function<void()> commit) { commitOpenEdit_ = std::move(commit); }
    void SetApplyFontSize(std::function<void()> apply) { applyFontSize_ = std::move(apply); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildTopRow();
    void BuildStatusBar();
    void LoadSettings();
    void CreateDraftTableWindow();
    void ShowDraftTableFor(ReadMode mode);
    void CreateSecondaryWindows();
    void CreateBatchWindow();
    void CreateHotkeyWindow();
    // Once, after the window was first painted (or at the latest after a short while).
    void AfterFirstPaint();
    void StopHotkeys();
    void OnReadStarted();
    void OnReadEnded(const ReadEnd& end);
    // The status bar's 列表来源 names the source of the rows shown.
    void ShowListSource();
    void OnTrackRequested(int track);

    AppSession& session_;
    ReadController* reads_ = nullptr;
    SubtitleTableModel* model_ = nullptr;

    QTabWidget* tabs_ = nullptr;
    ReadPage* readPage_ = nullptr;
    CorrectionPage* correctionPage_ = nullptr;
    SavePage* savePage_ = nullptr;
    OverwritePage* overwritePage_ = nullptr;
    MigrationPage* migrationPage_ = nullptr;
    PreferencesPage* preferencesPage_ = nullptr;
    DraftTableWindow* draftTable_ = nullptr;
    QLabel* batchProgress_ = nullptr;

    QPushButton* saveAsButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* saveAsMenuButton_ = nullptr;
    QPushButton* saveMenuButton_ = nullptr;
    QPushButton* editModeButton_ = nullptr;
    TrackSelector* trackSelector_ = nullptr;
    QLabel* trackLabel_ = nullptr;
    QTableView* listView_ = nullptr;
    SubtitleView* subtitleView_ = nullptr; // the list, with its editor and quick buttons
    WindowLayout* layout_ = nullptr;
    AssSettingsWindow* assWindow_ = nullptr;
    BatchEditWindow* batchWindow_ = nullptr;
    QLabel* feedbackLabel_ = nullptr; // receives the hotkey presses

    std::unique_ptr<HotkeyPlatform> hotkeyPlatform_;
    std::unique_ptr<HotkeyCommandTable> hotkeyCommands_;
    HotkeyWindow* hotkeyWindow_ = nullptr;

    QLabel* statusMessage_ = nullptr;
    QLabel* listSource_ = nullptr;
    QLabel* statusVersion_ = nullptr;
    QLabel* statusCredit_ = nullptr;
    QPushButton* readNewerButton_ = nullptr;

    std::function<void()> commitOpenEdit_;
    std::function<void()> applyFontSize_;
    void FinishShutDown();

    std::unique_ptr<CloseGuard> closeGuard_;
    std::unique_ptr<ListDropImporter> drops_;
    bool closeConfirmed_ = false;
    bool shutDown_ = false;
    bool shutDownDone_ = false;
    bool inCloseEvent_ = false;
    bool waitingForFirstPaint_ = false;
    bool secondaryWindowsMade_ = false;
};

} // namespace vorlane
