#pragma once

#include <QWidget>

#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;

namespace vorlane {

class HotkeyKeyBox;
class HotkeySettings;

// The page "更多快捷键": the nine command slots in their groups, each with its key box
// 热键1…热键9 and status box 状态框1…状态框9, the preset box 快捷键配置, "一键注册" and the hint.
class HotkeySlotsPage final : public QWidget {
    Q_OBJECT

public:
    HotkeySlotsPage(HotkeySettings& settings, QWidget* parent = nullptr);

    // Shows the slots as the settings hold them.
    void Refresh();

    HotkeyKeyBox* keyBox(int slot) const;
    QCheckBox* statusBox(int slot) const;

    // "一键注册".
    void RegisterAll();
    // A key pressed in the key box of a slot.
    void OnSlotKey(int slot, int keyCode, int modifierState);

signals:
    // Registrations the system refused, by key name.
    void refused(const std::vector<std::string>& names);

private:
    HotkeySettings& settings_;
    std::array<HotkeyKeyBox*, 9> keyBoxes_{};
    std::array<QCheckBox*, 9> statusBoxes_{};
    QComboBox* preset_ = nullptr;
};

} // namespace vorlane
