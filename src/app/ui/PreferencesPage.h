#pragma once

#include <QWidget>

namespace vorlane {

class IniDocument;
class MainWindow;

// The sixth tab, "偏好": window style and font size, the editor's entry state, the options
// 固定, 无限分 and 左键 with their labels, and the buttons for the hotkey and ASS windows and
// the sponsor window.
class PreferencesPage final : public QWidget {
    Q_OBJECT

public:
    explicit PreferencesPage(MainWindow& window, QWidget* parent = nullptr);

    // Start-up, in the window's order.
    void RestoreWindowStyle(const IniDocument& ini);
    void RestoreFontSize(const IniDocument& ini);
    void RestoreEditingPreferences(const IniDocument& ini);

    int WindowStyle() const;      // 0 small, 1 large
    int FontSize() const;         // 0 小, 1 中, 2 大
    int EntryState() const;       // 0 select all, 1 caret at the end
    bool PinQuickButtons() const; // 固定
    bool UnlimitedSplit() const;  // 无限分
    bool SingleClickEdit() const; // 左键

private:
    MainWindow& window_;
};

} // namespace vorlane
