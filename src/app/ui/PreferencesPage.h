#pragma once

#include <QWidget>

#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QSize;

namespace vorlane {

class IniDocument;
class AppSession;
class WindowCommands;

// The sixth tab, "偏好": window style and font size, the editor's entry state, the options
// 固定, 无限分 and 左键 with their labels, and the buttons for the hotkey and ASS windows and
// the sponsor window.
class PreferencesPage final : public QWidget {
    Q_OBJECT

public:
    PreferencesPage(AppSession& session, WindowCommands& commands, QWidget* parent = nullptr);

    // Start-up, in the window's order.
    void RestoreWindowStyle(const IniDocument& ini);
    void RestoreFontSize(const IniDocument& ini);
    void RestoreEditingPreferences(const IniDocument& ini);

    // The choices shown; -1 when a stored index was out of range (no item chosen).
    int WindowStyle() const;      // 0 small, 1 large
    int FontSize() const;         // 0 小, 1 中, 2 大
    int EntryState() const;       // 0 select all, 1 caret at the end
    bool PinQuickButtons() const; // 固定
    bool UnlimitedSplit() const;  // 无限分
    bool SingleClickEdit() const; // 左键

    // The style last applied; a selection of the same style does nothing.
    int RememberedStyle() const { return rememberedStyle_; }

    // The minimum (and initial) size of a window style: 800 × 750 large, else 625 × 515.
    static QSize StyleSize(int style);

    // A selection in 窗口样式 or 字号, as the user makes it.
    void ChooseWindowStyle(int index);
    void ChooseFontSize(int index);

signals:
    // A right press on the label "固定快捷按钮": the quick buttons go back to their home.
    void quickButtonsHomeRequested();
    // The buttons 快捷键设置, ASS设置 and 赞助.
    void hotkeySettingsRequested();
    void assSettingsRequested();
    void sponsorRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* MakeOption(const char* name, const char* label, const char* tip,
                          std::string_view key, bool ticked, QLabel*& caption);
    void RestoreTick(const IniDocument& ini, QCheckBox* box, std::string_view key,
                     std::string_view defaultValue);
    void StoreIndex(std::string_view key, int index);

    AppSession& session_;
    WindowCommands& commands_;
    QComboBox* windowStyle_ = nullptr;
    QComboBox* fontSize_ = nullptr;
    QComboBox* entryState_ = nullptr;
    QCheckBox* pin_ = nullptr;
    QCheckBox* unlimitedSplit_ = nullptr;
    QCheckBox* singleClick_ = nullptr;
    QLabel* pinLabel_ = nullptr;
    int rememberedStyle_ = 0;
};

} // namespace vorlane
