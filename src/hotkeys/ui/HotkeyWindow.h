#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QTabWidget;

namespace vorlane {

class AppSession;
class HotkeyCommands;
class HotkeyDispatcher;
class HotkeyPlatform;
class HotkeySettings;
class HotkeySlotsPage;
class TextHotkeysPage;

// The hotkey window "快捷键设置": the nine command hotkeys (page "更多快捷键"), the text-input
// hotkeys (page "文本输入"), the help page, and the two options. It is made hidden at start
// (registering everything when "软件打开后注册热键" is ticked), closing only hides it, and it
// turns every press of a registered hotkey into its command or typed snippet.
class HotkeyWindow final : public QWidget {
    Q_OBJECT

public:
    // `commands` are the main window's; `unavailableReason` is non-empty when the session
    // offers no system-wide hotkeys (every registration then reports it).
    HotkeyWindow(AppSession& session, HotkeyPlatform& platform, HotkeyCommands& commands,
                 std::string unavailableReason, QWidget* parent = nullptr);
    ~HotkeyWindow() override;

    // The button 快捷键设置 and hotkey slot 7: shown and made the active window.
    void ShowAndActivate();

    // A press of a registered hotkey, on the window thread.
    void OnHotkey(int id);

    // The program ends: every registration is freed.
    void ReleaseAll();

    HotkeySettings& settings() { return *settings_; }
    HotkeySlotsPage* slotsPage() const { return slotsPage_; }
    TextHotkeysPage* textPage() const { return textPage_; }

    // Says in the status bar which key names were refused.
    void ReportRefused(const std::vector<std::string>& names);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildHelpPage();
    void Refresh();

    AppSession& session_;
    std::unique_ptr<HotkeySettings> settings_;
    std::unique_ptr<HotkeyDispatcher> dispatcher_;
    std::string unavailableReason_;
    QTabWidget* tabs_ = nullptr;
    HotkeySlotsPage* slotsPage_ = nullptr;
    TextHotkeysPage* textPage_ = nullptr;
    QCheckBox* noPrompt_ = nullptr;
    QCheckBox* registerOnStart_ = nullptr;
};

} // namespace vorlane
