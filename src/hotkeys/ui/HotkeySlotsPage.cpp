/*
 * Builds the page of command hotkeys and keeps its widgets in step with the settings object, which
 * holds the real state. A key press, a preset choice or the register button first changes the
 * settings, and Refresh then copies the result into the boxes. Only after that do the key and
 * register paths compare each slot's text with its tick, to find registrations that failed and
 * emit them as names. The widgets belong to their Qt parents, while the settings are held by
 * reference and must outlive the page's use of them.
 */
#include "hotkeys/ui/HotkeySlotsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "hotkeys/HotkeySettings.h"
#include "hotkeys/KeyNames.h"
#include "hotkeys/ui/HotkeyKeyBox.h"
#include "ui/QtText.h"

namespace vorlane {
namespace {

// The labels are read up to the first nullptr, so a group's unused places must come last.
struct SlotGroup {
    const char* caption;
    std::array<const char*, 3> labels; // nullptr past the group's last slot
};

// Slot numbers follow from the order here: the first group takes 1 to 3, the next 4 and 5, then 6
// and 7, then 8 and 9. Moving a label moves its command to another slot, and more than nine labels
// would overrun the widget arrays.
constexpr std::array<SlotGroup, 4> kGroups{{
    {"编辑：", {"向下合并", "分割当行", "删除当行"}},
    {"保存：", {"保存", "另存为", nullptr}},
    {"窗口：", {"批量修改", "快捷键设置", nullptr}},
    {"字幕轨：", {"向上切换", "向下切换", nullptr}},
}};

} // namespace

HotkeySlotsPage::HotkeySlotsPage(HotkeySettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QGridLayout;
    int slot = 1;
    int groupIndex = 0;
    for (const SlotGroup& group : kGroups) {
        auto* box = new QGroupBox(QString::fromUtf8(group.caption), this);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(6, 4, 6, 4);
        int line = 0;
        for (const char* label : group.labels) {
            if (label == nullptr) {
                break;
            }
            const int index = slot - 1;
            auto* keyBox = new HotkeyKeyBox(box);
            keyBox->setObjectName(QStringLiteral("热键%1").arg(slot));
            keyBox->setMinimumWidth(130);
            auto* status = new QCheckBox(box);
            status->setObjectName(QStringLiteral("状态框%1").arg(slot));
            // It shows the registration; only the key box changes it.
            status->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Ignoring the mouse does not stop the keyboard; without focus, Space cannot toggle
            // the box either.
            status->setFocusPolicy(Qt::NoFocus);
            status->setToolTip(QStringLiteral("√：注册成功"));
            grid->addWidget(new QLabel(QString::fromUtf8(label), box), line, 0);
            grid->addWidget(keyBox, line, 1);
            grid->addWidget(status, line, 2);
            keyBoxes_[static_cast<std::size_t>(index)] = keyBox;
            statusBoxes_[static_cast<std::size_t>(index)] = status;
            // The slot is captured by value because the loop goes on counting; a reference would
            // not keep this box's own number.
            connect(keyBox, &HotkeyKeyBox::keyPressed, this,
                    [this, slot](int key, int state) { OnSlotKey(slot, key, state); });
            ++line;
            ++slot;
        }
        // Two groups to a row: index 3 lands in row 1, column 1.
        groups->addWidget(box, groupIndex / 2, groupIndex % 2);
        ++groupIndex;
    }
    layout->addLayout(groups);

    auto* row = new QHBoxLayout;
    preset_ = new QComboBox(this);
    preset_->setObjectName(QStringLiteral("快捷键配置"));
    preset_->addItems({QStringLiteral("参考快捷键"), QStringLiteral("自定义快捷键")});
    auto* registerAll = new QPushButton(QStringLiteral("一键注册"), this);
    registerAll->setObjectName(QStringLiteral("一键注册"));
    row->addWidget(preset_);
    row->addWidget(registerAll);
    row->addStretch(1);
    layout->addLayout(row);

    auto* hint =
        new QLabel(QStringLiteral("提示：\n"
                                  "①注册：键入快捷键后，按Enter进行注册，若显示√则注册热键成功\n"
                                  "②撤销：按Backspace后再按Enter确定，若√消失则撤销热键成功"),
                   this);
    hint->setObjectName(QStringLiteral("提示"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch(1);

    // The activated signal comes only from a user's choice, so setting the index in Refresh does
    // not choose a preset again.
    connect(preset_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        settings_.ChoosePreset(index == 0 ? KeyPreset::Reference : KeyPreset::Custom);
        Refresh();
    });
    connect(registerAll, &QPushButton::clicked, this, &HotkeySlotsPage::RegisterAll);
    // Has to come last, as it uses the key boxes, the status boxes and the preset box without
    // checking for null.
    Refresh();
}

HotkeyKeyBox* HotkeySlotsPage::keyBox(int slot) const {
    // Slots count from 1 and the array from 0. Callers outside the range get nullptr, but Refresh
    // does not test for it, so kSlotCount must not exceed nine.
    return slot >= 1 && slot <= 9 ? keyBoxes_[static_cast<std::size_t>(slot - 1)] : nullptr;
}

QCheckBox* HotkeySlotsPage::statusBox(int slot) const {
    return slot >= 1 && slot <= 9 ? statusBoxes_[static_cast<std::size_t>(slot - 1)] : nullptr;
}

void HotkeySlotsPage::Refresh() {
    for (int slot = 1; slot <= HotkeySettings::kSlotCount; ++slot) {
        const HotkeySlot& s = settings_.Slot(slot);
        HotkeyKeyBox* box = keyBox(slot);
        const QString text = ToQt(s.boxText);
        if (box->text() != text) {
            box->setText(text);
        }
        // Done even when the text is unchanged, since a click may have moved the cursor.
        box->setCursorPosition(static_cast<int>(text.size()));
        statusBox(slot)->setChecked(s.ticked);
    }
    // Keeps listeners of the preset box from taking this update for a change of preset.
    const QSignalBlocker quiet(preset_);
    preset_->setCurrentIndex(settings_.preset() == KeyPreset::Reference ? 0 : 1);
}

void HotkeySlotsPage::OnSlotKey(int slot, int keyCode, int modifierState) {
    settings_.OnSlotKey(slot, keyCode, modifierState);
    Refresh();
    // Enter asked for the box's key; any other key asks again only for the key registered last.
    const HotkeySlot& s = settings_.Slot(slot);
    // Enter on "无" asks for no registration, so an empty tick is no refusal there. Enter on "Ctrl+
    // S" that leaves the slot unticked is one.
    const bool asked = keyCode == kKeyEnter
                           ? s.boxText != kNoHotkeyName
                           : !s.registeredName.empty() && s.boxText == s.registeredName;
    if (asked && !s.ticked) {
        emit refused({s.boxText});
    }
}

void HotkeySlotsPage::RegisterAll() {
    settings_.RegisterAllSlots();
    Refresh();
    // The names are gathered into one signal, so the receiver can report them together; slots set
    // to "无" are left out.
    std::vector<std::string> names;
    for (int slot = 1; slot <= HotkeySettings::kSlotCount; ++slot) {
        const HotkeySlot& s = settings_.Slot(slot);
        if (s.boxText != kNoHotkeyName && !s.ticked) {
            names.push_back(s.boxText);
        }
    }
    if (!names.empty()) {
        emit refused(names);
    }
}

} // namespace vorlane
