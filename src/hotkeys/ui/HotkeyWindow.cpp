/*
 * Assembles the hotkey window and connects its pages to one settings object and one dispatcher,
 * both owned here. Changes flow from the widgets into the settings and come back through Refresh.
 * Refused registrations from either page, and those found while the window is being built, meet in
 * ReportRefused, which sorts them by cause. Hotkey presses take a separate path, straight to the
 * dispatcher, and do not depend on the window being visible. Closing keeps the object alive, so
 * its registrations can go on working.
 */
#include "hotkeys/ui/HotkeyWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "hotkeys/HotkeyDispatcher.h"
#include "hotkeys/HotkeySettings.h"
#include "hotkeys/KeyNames.h"
#include "hotkeys/ui/HotkeySlotsPage.h"
#include "hotkeys/ui/TextHotkeysPage.h"
#include "ui/AppSession.h"
#include "ui/Prompter.h"

namespace vorlane {
namespace {

constexpr const char* kHelpText =
    "快捷键：为了更高的编辑效率！\n"
    "\n"
    "注意：目前快捷键均为全局热键，会与其他软件产生冲突！\n"
    "当发现键盘失灵时，也许就是冲突了，你只需要撤销相应热键即可！\n"
    "\n"
    "目前支持热键(支持与Ctrl、Shift、Alt联用)：\n"
    "F1~F12、A~Z、0~9、←、↑、→、↓、+、-、*、/、Space、Home、Del/Delete、PageUp、PageDown、"
    "；、=、，、.、`、[、]、\\、'、~";

// True when a hotkey of ours holds the combination now.
bool HeldByUs(const HotkeySettings& settings, const KeyCombo& combo) {
    // Looks at the registered name and not the box text, because the box may already show another
    // key. Comparing parsed combinations makes different spellings equal: "Ctrl+ `" and "Ctrl+ ~"
    // both give Ctrl with code 192.
    for (int slot = 1; slot <= HotkeySettings::kSlotCount; ++slot) {
        const HotkeySlot& s = settings.Slot(slot);
        if (s.registeredId != 0 && ParseKeyName(s.registeredName) == combo) {
            return true;
        }
    }
    for (const TextHotkeyRow& row : settings.TextRows()) {
        if (row.id != 0 && row.combo == combo) {
            return true;
        }
    }
    return false;
}

} // namespace

// The settings are declared before the dispatcher, so they exist when it takes its reference and
// are destroyed after it. Qt::Window keeps this a window of its own even when it has a parent.
HotkeyWindow::HotkeyWindow(AppSession& session, HotkeyPlatform& platform, HotkeyCommands& commands,
                           std::string unavailableReason, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session),
      settings_(std::make_unique<HotkeySettings>(platform, session.configPath())),
      dispatcher_(std::make_unique<HotkeyDispatcher>(*settings_, commands, platform)),
      unavailableReason_(std::move(unavailableReason)) {
    setObjectName(QStringLiteral("HotkeyWindow"));
    setWindowTitle(QStringLiteral("快捷键设置"));

    // The window's creation: options, stored keys, and the registration at start when asked.
    settings_->Initialize();

    tabs_ = new QTabWidget(this);
    slotsPage_ = new HotkeySlotsPage(*settings_, tabs_);
    textPage_ = new TextHotkeysPage(*settings_, tabs_);
    tabs_->addTab(slotsPage_, QStringLiteral("更多快捷键"));
    tabs_->addTab(textPage_, QStringLiteral("文本输入"));
    tabs_->addTab(BuildHelpPage(), QStringLiteral("使用帮助"));

    noPrompt_ = new QCheckBox(QStringLiteral("关闭保存无提示"), this);
    noPrompt_->setObjectName(QStringLiteral("选择框1"));
    registerOnStart_ = new QCheckBox(QStringLiteral("软件打开后注册热键"), this);
    registerOnStart_->setObjectName(QStringLiteral("选择框2"));
    auto* options = new QHBoxLayout;
    options->addWidget(noPrompt_);
    options->addWidget(registerOnStart_);
    options->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    // The notice stands above the tabs and is created only when there is a reason to show.
    if (!unavailableReason_.empty()) {
        auto* notice = new QLabel(QString::fromStdString(unavailableReason_), this);
        notice->setObjectName(QStringLiteral("不可用提示"));
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("color: #b00000;"));
        layout->addWidget(notice);
    }
    layout->addWidget(tabs_, 1);
    layout->addLayout(options);

    // The clicked signal is not sent by setChecked, so Refresh can set both options without
    // writing them back to the settings.
    connect(noPrompt_, &QCheckBox::clicked, this,
            [this](bool on) { settings_->SetNoPromptOnClose(on); });
    connect(registerOnStart_, &QCheckBox::clicked, this,
            [this](bool on) { settings_->SetRegisterOnStart(on); });
    connect(slotsPage_, &HotkeySlotsPage::refused, this, &HotkeyWindow::ReportRefused);
    connect(textPage_, &TextHotkeysPage::refused, this, &HotkeyWindow::ReportRefused);
    Refresh();
    resize(460, 420);

    // Without registration at start, an unticked slot was simply not asked for and is no refusal.
    // With it, a slot that has a key but no tick, or a checked text row with id 0, counts as
    // refused.
    if (settings_->registerOnStart()) {
        std::vector<std::string> refused;
        for (int slot = 1; slot <= HotkeySettings::kSlotCount; ++slot) {
            const HotkeySlot& s = settings_->Slot(slot);
            if (s.boxText != kNoHotkeyName && !s.ticked) {
                refused.push_back(s.boxText);
            }
        }
        for (const TextHotkeyRow& row : settings_->TextRows()) {
            if (row.checked && row.id == 0) {
                refused.push_back(row.keyName);
            }
        }
        ReportRefused(refused);
    }
}

HotkeyWindow::~HotkeyWindow() = default;

QWidget* HotkeyWindow::BuildHelpPage() {
    // The page takes the tab widget as its parent, so tabs_ has to exist before this is called.
    auto* page = new QWidget(tabs_);
    auto* text = new QLabel(QString::fromUtf8(kHelpText), page);
    text->setObjectName(QStringLiteral("帮助文本"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(text, 1);
    return page;
}

// Reads everything from the settings and changes nothing there, so it can be repeated after any
// change.
void HotkeyWindow::Refresh() {
    noPrompt_->setChecked(settings_->noPromptOnClose());
    registerOnStart_->setChecked(settings_->registerOnStart());
    slotsPage_->Refresh();
    textPage_->Refresh();
}

void HotkeyWindow::ShowAndActivate() {
    // A plain show would leave a minimized window minimized. The normal state is asked for only in
    // that case, so a maximized window keeps its size.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void HotkeyWindow::OnHotkey(int id) {
    dispatcher_->OnHotkey(id);
}

void HotkeyWindow::ReleaseAll() {
    // The registrations go first, so that the pages then show the slots and rows as released.
    settings_->ReleaseAll();
    slotsPage_->Refresh();
    textPage_->Refresh();
}

void HotkeyWindow::ReportRefused(const std::vector<std::string>& names) {
    if (names.empty()) {
        return;
    }
    // When hotkeys are unavailable as a whole, the reason is given once and the names are not
    // sorted, as no single key is to blame.
    if (!unavailableReason_.empty()) {
        session_.Report(unavailableReason_);
        return;
    }
    std::string incomplete;
    std::string ours;
    std::string taken;
    for (const std::string& name : names) {
        const KeyCombo combo = ParseKeyName(name);
        // The order of the tests matters: a name without a key, such as "Ctrl+ ", is incomplete
        // whoever holds what. Next come combinations held by this program, and what remains is put
        // down to other programs. The reference picks the string that the next line extends.
        std::string& list = combo.keyCode == 0            ? incomplete
                            : HeldByUs(*settings_, combo) ? ours
                                                          : taken;
        // The separator is chosen before the name is added, so the first name in a list gets none.
        list += (list.empty() ? "" : "、") + name;
    }
    // One call can give up to three messages, one for each cause that has names.
    if (!taken.empty()) {
        session_.Report("快捷键：" + taken + "  已被其他程序占用，注册失败！");
    }
    if (!ours.empty()) {
        session_.Report("快捷键：" + ours + "  已用于本程序的其他热键，注册失败！");
    }
    if (!incomplete.empty()) {
        session_.Report("快捷键：" + incomplete + "  不是完整的热键，未注册！");
    }
}

void HotkeyWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; the registrations stay.
    event->ignore();
    // With the prompt turned off, closing counts as the answer yes.
    bool keep = true;
    if (!settings_->noPromptOnClose()) {
        keep = Prompter::Current().AskYesNo(this, QStringLiteral("是否保存快捷键"));
    }
    settings_->OnCloseRequest(keep);
    // Runs after the settings have handled the answer, so the window shows their current state
    // when it is opened again.
    Refresh();
    // Needed because the ignored event no longer makes Qt hide the window.
    hide();
}

} // namespace vorlane
