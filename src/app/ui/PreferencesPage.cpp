/*
 * Builds the preferences tab and keeps its controls in step with the stored settings. A user's
 * choice arrives through a combo box's activated or a check box's toggled signal and is written
 * through the session at once; window style and font size then also ask the window to apply them.
 * The Restore methods go the other way at start-up: they read a value, show it with signals
 * blocked and, apart from an out-of-range font size, write it back. The getters read the controls
 * directly, so what is shown is also the current state.
 */
#include "app/ui/PreferencesPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <string>

#include "core/TimeText.h"
#include "settings/IniDocument.h"
#include "settings/SettingsFile.h"
#include "ui/AppSession.h"
#include "ui/QtText.h"
#include "ui/WindowCommands.h"

namespace vorlane {
namespace {

// The section and keys are what the settings are saved under; a changed string would no longer
// find a value stored earlier, and the default would be used.
constexpr std::string_view kSection = "偏好";
constexpr std::string_view kStyleKey = "窗样";
constexpr std::string_view kFontSizeKey = "字号";
constexpr std::string_view kEntryStateKey = "编态";
constexpr std::string_view kPinKey = "固定";
constexpr std::string_view kUnlimitedSplitKey = "无限分";
constexpr std::string_view kSingleClickKey = "左键";

// A stored choice: its leading integer, 0 when it has none.
int ChoiceIndex(const std::string& stored) {
    // Clamped before the narrowing, so a huge number cannot wrap into a valid index: 4294967297
    // would narrow to 1, but becomes 1048576 and selects nothing. Every negative number becomes
    // -1.
    const std::int64_t value = LeadingInteger(stored);
    return static_cast<int>(std::clamp<std::int64_t>(value, -1, 1 << 20));
}

// Shows the stored choice; an index out of range shows no choice at all.
void ShowChoice(QComboBox* box, int index) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

// The controls get their defaults before their signals are connected; the stored values come
// later, through the Restore methods.
PreferencesPage::PreferencesPage(AppSession& session, WindowCommands& commands, QWidget* parent)
    : QWidget(parent), session_(session), commands_(commands) {
    const auto makeChoice = [this](const char* name, std::initializer_list<const char*> items) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromUtf8(name));
        for (const char* item : items) {
            box->addItem(QString::fromUtf8(item));
        }
        return box;
    };
    windowStyle_ = makeChoice("窗口样式", {"小窗口", "大窗口"});
    fontSize_ = makeChoice("字号", {"小", "中", "大"});
    entryState_ = makeChoice("编辑进入状态", {"全选所有", "光标置末尾"});
    // A combo box selects its first item when that is added, which suits the other two; this one
    // starts at 1, the same default RestoreEditingPreferences uses.
    entryState_->setCurrentIndex(1);

    QLabel* splitLabel = nullptr;
    QLabel* clickLabel = nullptr;
    // The ticks given here match the defaults in RestoreEditingPreferences. Only the pin label is
    // kept as a member, because eventFilter has to recognise it; the other two are needed just for
    // the layout below.
    pin_ = MakeOption("固定", "固定快捷按钮", "右键单击复原位置", kPinKey, false, pinLabel_);
    unlimitedSplit_ = MakeOption("无限分", "无限分割", "分割文本无限制（可分割出左右空文本",
                                 kUnlimitedSplitKey, false, splitLabel);
    singleClick_ =
        MakeOption("左键", "单击编辑", "左键单击编辑", kSingleClickKey, true, clickLabel);

    QList<QPushButton*> windowButtons;
    auto* hotkeys = new QPushButton(QStringLiteral("快捷键"), this);
    hotkeys->setObjectName(QStringLiteral("快捷键设置"));
    connect(hotkeys, &QPushButton::clicked, this, &PreferencesPage::hotkeySettingsRequested);
    windowButtons.append(hotkeys);
    for (const auto& [name, caption] : {std::pair{"ASS设置", "ASS"}, std::pair{"赞助", "赞助"}}) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        windowButtons.append(button);
    }
    // The indexes follow the order of appending: 0 hotkeys, 1 ASS, 2 sponsor. Reordering the list
    // would connect the wrong signals.
    connect(windowButtons[1], &QPushButton::clicked, this, &PreferencesPage::assSettingsRequested);
    connect(windowButtons[2], &QPushButton::clicked, this, &PreferencesPage::sponsorRequested);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    const struct {
        const char* label;
        QComboBox* box;
    } choices[] = {{"样式：", windowStyle_}, {"字号：", fontSize_}, {"编辑：", entryState_}};
    int column = 0;
    for (const auto& choice : choices) {
        grid->addWidget(new QLabel(QString::fromUtf8(choice.label), this), 0, column++);
        grid->addWidget(choice.box, 0, column++);
    }
    column = 0;
    // Each option spans two columns, starting at 0, 2 and 4, and so sits under one label and combo
    // box pair of the row above.
    for (QLabel* label : {pinLabel_, splitLabel, clickLabel}) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(label->buddy());
        pair->addWidget(label);
        pair->addStretch(1);
        grid->addLayout(pair, 1, column, 1, 2);
        column += 2;
    }
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : windowButtons) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // The activated signal comes only from the user, not from setCurrentIndex, and also when the
    // item already shown is picked again.
    connect(windowStyle_, qOverload<int>(&QComboBox::activated), this,
            &PreferencesPage::ChooseWindowStyle);
    connect(fontSize_, qOverload<int>(&QComboBox::activated), this,
            &PreferencesPage::ChooseFontSize);
    connect(entryState_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { StoreIndex(kEntryStateKey, index); });
}

QCheckBox* PreferencesPage::MakeOption(const char* name, const char* label, const char* tip,
                                       std::string_view key, bool ticked, QLabel*& caption) {
    // The caption is a label of its own beside the box: a left press on it toggles the box.
    auto* box = new QCheckBox(this);
    box->setObjectName(QString::fromUtf8(name));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The default shows before the box is wired: building the page stores nothing.
    box->setChecked(ticked);
    caption = new QLabel(QString::fromUtf8(label), this);
    caption->setObjectName(QString::fromUtf8(label));
    caption->setToolTip(QString::fromUtf8(tip));
    caption->setBuddy(box);
    // A QLabel has no clicked signal, so its mouse presses are caught in eventFilter, which finds
    // the box through the buddy set above.
    caption->installEventFilter(this);
    // The lambda keeps only a view of the key, so the key's text must outlive the box; the
    // constants at the top do.
    connect(box, &QCheckBox::toggled, this,
            [this, key](bool ticked) { session_.WriteSetting(kSection, key, BoolText(ticked)); });
    return box;
}

// Any style but 1 gets the small size, including -1 and other values out of range.
QSize PreferencesPage::StyleSize(int style) {
    return style == 1 ? QSize(800, 750) : QSize(625, 515);
}

void PreferencesPage::StoreIndex(std::string_view key, int index) {
    session_.WriteSetting(kSection, key, std::to_string(index));
}

void PreferencesPage::ChooseWindowStyle(int index) {
    if (index == rememberedStyle_) {
        return;
    }
    // Remembered, sized and stored before the window is asked to apply the style, so the command
    // finds the new state in place.
    rememberedStyle_ = index;
    window()->setMinimumSize(StyleSize(index));
    StoreIndex(kStyleKey, index);
    commands_.ApplyWindowStyle();
}

void PreferencesPage::ChooseFontSize(int index) {
    StoreIndex(kFontSizeKey, index);
    commands_.ApplyFontSize();
}

void PreferencesPage::RestoreWindowStyle(const IniDocument& ini) {
    const std::string stored = ini.ReadValue(kSection, kStyleKey, "0");
    // With a stored 5, no item is shown, 5 is remembered and the small size is used; picking
    // either item then differs from 5 and takes effect.
    const int index = ChoiceIndex(stored);
    ShowChoice(windowStyle_, index);
    // The window itself takes the style when start-up applies it; here the style becomes the
    // one in effect, so choosing it again does nothing.
    rememberedStyle_ = index;
    window()->setMinimumSize(StyleSize(index));
    // The text is written back as read, not as the parsed index; a missing key is thereby stored
    // as 0.
    session_.WriteSetting(kSection, kStyleKey, stored);
}

void PreferencesPage::RestoreFontSize(const IniDocument& ini) {
    const int index = ChoiceIndex(ini.ReadValue(kSection, kFontSizeKey, "0"));
    ShowChoice(fontSize_, index);
    // Any other index leaves the list with its own font and widths.
    if (index >= 0 && index <= 2) {
        // Unlike the window style, the font size is stored and applied right here, by the same
        // path as a user's choice.
        ChooseFontSize(index);
    }
}

void PreferencesPage::RestoreEditingPreferences(const IniDocument& ini) {
    const std::string entry = ini.ReadValue(kSection, kEntryStateKey, "1");
    ShowChoice(entryState_, ChoiceIndex(entry));
    session_.WriteSetting(kSection, kEntryStateKey, entry);
    RestoreTick(ini, pin_, kPinKey, "假");
    RestoreTick(ini, unlimitedSplit_, kUnlimitedSplitKey, "假");
    RestoreTick(ini, singleClick_, kSingleClickKey, "真");
}

void PreferencesPage::RestoreTick(const IniDocument& ini, QCheckBox* box, std::string_view key,
                                  std::string_view defaultValue) {
    const bool ticked = IsTicked(ini.ReadValue(kSection, key, defaultValue));
    {
        const QSignalBlocker quiet(box);
        box->setChecked(ticked);
    }
    // Written even when the tick did not change, so a missing key gets its default and any other
    // spelling becomes BoolText's. The blocker above keeps toggled from storing it a second time.
    session_.WriteSetting(kSection, key, BoolText(ticked));
}

int PreferencesPage::WindowStyle() const {
    return windowStyle_->currentIndex();
}
int PreferencesPage::FontSize() const {
    return fontSize_->currentIndex();
}
int PreferencesPage::EntryState() const {
    return entryState_->currentIndex();
}
bool PreferencesPage::PinQuickButtons() const {
    return pin_->isChecked();
}
bool PreferencesPage::UnlimitedSplit() const {
    return unlimitedSplit_->isChecked();
}
bool PreferencesPage::SingleClickEdit() const {
    return singleClick_->isChecked();
}

// Sees the events of the three option labels. Returning true ends the handling of a press;
// everything else goes on to the base class.
bool PreferencesPage::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && event->type() == QEvent::MouseButtonPress) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton) {
            // Toggled as a click on the box would, and stored the same way.
            auto* box = qobject_cast<QCheckBox*>(label->buddy());
            box->setChecked(!box->isChecked());
            return true;
        }
        // Only the pin label answers a right press, and its tick stays as it is.
        if (button == Qt::RightButton && label == pinLabel_) {
            emit quickButtonsHomeRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorlane
