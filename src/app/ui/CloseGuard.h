#pragma once

#include <string>

class QWidget;

namespace vorlane {

class AppSession;
class AssSettingsWindow;
class HotkeyWindow;
class SavePage;
class WindowCommands;

// What closing the program would lose, and the one question about it. Before the window goes,
// everything unsaved is gathered: the list's edits (unless the close-time save mode writes them
// anyway), the hotkey window's and the ASS window's changes (saved at once when that window
// saves on its own close without asking). Then one question offers 保存, 不保存 or 取消; a save
// that fails keeps the window open.
class CloseGuard {
public:
    CloseGuard(AppSession& session, WindowCommands& commands, QWidget* window);

    // The windows whose changes count (any may be null before they exist).
    void SetWindows(SavePage* savePage, HotkeyWindow* hotkeys, AssSettingsWindow* assWindow);

    // True when the close may go on; false when the user cancelled or a save failed.
    bool Confirm();

    // The list's edits were asked about: the close-time reminder must not ask again.
    bool ListAnswered() const { return listAnswered_; }

    // The question's text for what is unsaved (the list's source named when it counts).
    static std::string Question(const std::string& listSource, bool hotkeys, bool assStyles);

private:
    bool CloseTimeSaveWritesList() const;

    AppSession& session_;
    WindowCommands& commands_;
    QWidget* window_;
    SavePage* savePage_ = nullptr;
    HotkeyWindow* hotkeys_ = nullptr;
    AssSettingsWindow* assWindow_ = nullptr;
    bool listAnswered_ = false;
};

} // namespace vorlane
