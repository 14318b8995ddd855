/*
 * Decides whether the main window's close may go on, and settles unsaved work first. Confirm
 * gathers three flags, for the list, the hotkeys and the ASS styles, and turns them into a single
 * prompt. MainWindow calls it from its close event before shutdown starts, then reads ListAnswered
 * to decide whether the close-time save still runs.
 */
#include "app/ui/CloseGuard.h"

#include "hotkeys/HotkeySettings.h"
#include "hotkeys/ui/HotkeyWindow.h"
#include "subtitles/ui/AssSettingsWindow.h"
#include "subtitles/ui/SavePage.h"
#include "ui/AppSession.h"
#include "ui/Prompter.h"
#include "ui/QtText.h"
#include "ui/WindowCommands.h"

namespace vorlane {
namespace {

// The auto-save modes that write the list when the program closes.
constexpr int kModeSaveOnClose = 4;
constexpr int kModeOverwriteOnClose = 5;

} // namespace

CloseGuard::CloseGuard(AppSession& session, WindowCommands& commands, QWidget* window)
    : session_(session), commands_(commands), window_(window) {}

void CloseGuard::SetWindows(SavePage* savePage, HotkeyWindow* hotkeys,
                            AssSettingsWindow* assWindow) {
    savePage_ = savePage;
    hotkeys_ = hotkeys;
    assWindow_ = assWindow;
}

// Tells whether the edits can be left out of the question. Without a save page the mode counts as
// 0, which matches neither constant, so the list is asked about.
bool CloseGuard::CloseTimeSaveWritesList() const {
    const int mode = savePage_ ? savePage_->AutoSaveMode() : 0;
    if (mode == kModeSaveOnClose) {
        return !session_.source.currentDraftFile.empty();
    }
    if (mode == kModeOverwriteOnClose) {
        return !session_.listDraftFile.empty() && session_.list.RowCount() > 0;
    }
    return false;
}

// An empty listSource leaves the list's line out: Question("", true, false) names only the hotkey
// settings between the heading and the closing question.
std::string CloseGuard::Question(const std::string& listSource, bool hotkeys, bool assStyles) {
    std::string text = "以下内容还没有保存：";
    if (!listSource.empty()) {
        text += "\n· 列表中的修改（" + listSource + "）";
    }
    if (hotkeys) {
        text += "\n· 快捷键设置";
    }
    if (assStyles) {
        text += "\n· ASS样式";
    }
    return text + "\n关闭前保存吗？";
}

bool CloseGuard::Confirm() {
    listAnswered_ = false;
    // Text still in an open editor must reach the list first, or the check below could miss it.
    commands_.CommitOpenEdit();
    const bool list = session_.HasUnsavedEdits() && !CloseTimeSaveWritesList();
    bool hotkeys = false;
    if (hotkeys_ && hotkeys_->settings().DiffersFromStored()) {
        // The hotkey window saves on its own close without asking unless told to ask.
        if (hotkeys_->settings().noPromptOnClose()) {
            // This write comes before the question, so a later cancel does not take it back.
            if (!hotkeys_->settings().SaveHotkeySettings()) {
                session_.Report("快捷键设置未能写入配置文件，程序未关闭");
                return false;
            }
        } else {
            hotkeys = true;
        }
    }
    bool assStyles = false;
    if (assWindow_ && assWindow_->HasUnsavedChanges()) {
        if (assWindow_->SavesWithoutAsking()) {
            if (!assWindow_->StoreStyles()) {
                return false;
            }
        } else {
            assStyles = true;
        }
    }
    if (!list && !hotkeys && !assStyles) {
        return true;
    }
    const std::string question = Question(list ? session_.MessageHead() : "", hotkeys, assStyles);
    switch (Prompter::Current().AskSaveDiscardCancel(window_, ToQt(question))) {
    case SaveChoice::Cancel:
        return false;
    case SaveChoice::Discard:
        // Stays false when the list was not part of the question, so its close-time save still
        // runs.
        listAnswered_ = list;
        return true;
    case SaveChoice::Save:
        break;
    }
    // Saves run in turn and stop at the first failure; those already written stay written.
    if (hotkeys && !hotkeys_->settings().SaveHotkeySettings()) {
        session_.Report("快捷键设置未能写入配置文件，程序未关闭");
        return false;
    }
    if (assStyles && !assWindow_->StoreStyles()) {
        return false;
    }
    if (list) {
        // Without a save page nothing is written, so the check below keeps the window open.
        if (savePage_) {
            savePage_->SaveSelected();
        }
        // The save says why it failed; the edits stay and so does the window.
        if (session_.HasUnsavedEdits()) {
            return false;
        }
        listAnswered_ = true;
    }
    return true;
}

} // namespace vorlane
