/*
 * Lets the user edit the list of ASS styles, the two fade times and the tick that suppresses the
 * question on closing. The style list in memory is the master copy: paste, import and the row menu
 * change it, and the tree is then rebuilt from it, so a row's position equals its index in the
 * list. The widgets are created first and filled from the config file afterwards. An ASS save asks
 * for a snapshot, which works while the window is hidden too, because closing hides the window
 * instead of destroying it. The styles go back to the config file on closing or through an
 * explicit store.
 */
#include "subtitles/ui/AssSettingsWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/SettingsFile.h"
#include "ui/AppSession.h"
#include "ui/Prompter.h"
#include "ui/QtText.h"

namespace vorlane {
namespace {

constexpr const char* kSection = "ASS";
constexpr const char* kNoQuestionKey = "无提示窗口";

} // namespace

AssSettingsWindow::AssSettingsWindow(AppSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName(QStringLiteral("AssSettingsWindow"));
    setWindowTitle(QStringLiteral("ASS设置"));
    // Creates the widgets used by the lines below, so it has to come first; the member pointers
    // are null until then.
    BuildWindow();
    const std::string& config = session_.configPath();
    fadeIn_->setText(ToQt(LoadFadeText(config, "淡入")));
    fadeOut_->setText(ToQt(LoadFadeText(config, "浅出")));
    {
        const QSignalBlocker block(noQuestion_);
        noQuestion_->setChecked(IsTicked(session_.ReadSetting(kSection, kNoQuestionKey, "真")));
    }
    styles_ = LoadAssStyles(config);
    FillList();
    resize(640, 360);
}

void AssSettingsWindow::BuildWindow() {
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("列表框"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("样式名"), QStringLiteral("样式参数")});
    list_->setRootIsDecorated(false);
    list_->setColumnWidth(0, 120);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setToolTip(QStringLiteral("第 1 个样式用于字幕轨 1，第 2 个用于字幕轨 2，依此类推"));

    editBox_ = new QLineEdit(this);
    editBox_->setObjectName(QStringLiteral("编辑框"));
    editBox_->setPlaceholderText(QStringLiteral("Style: 名称,字体,字号,…"));
    auto* paste = new QPushButton(QStringLiteral("粘贴"), this);
    paste->setObjectName(QStringLiteral("粘贴"));
    auto* import = new QPushButton(QStringLiteral("导入"), this);
    import->setObjectName(QStringLiteral("导入"));

    fadeIn_ = new QLineEdit(this);
    fadeIn_->setObjectName(QStringLiteral("淡入"));
    fadeOut_ = new QLineEdit(this);
    fadeOut_->setObjectName(QStringLiteral("浅出"));
    for (QLineEdit* box : {fadeIn_, fadeOut_}) {
        box->setValidator(new QIntValidator(0, 3600000, box));
        box->setFixedWidth(70);
        // Never empty: an emptied box holds 0 at once.
        connect(box, &QLineEdit::textChanged, this, [box](const QString& text) {
            const QString kept = ToQt(NormalizeFadeText(FromQt(text)));
            if (text.trimmed().isEmpty() || text.startsWith(QLatin1Char('-'))) {
                box->setText(kept);
            }
        });
        connect(box, &QLineEdit::editingFinished, this,
                [box] { box->setText(ToQt(NormalizeFadeText(FromQt(box->text())))); });
    }
    noQuestion_ = new QCheckBox(QStringLiteral("关闭保存无提示"), this);
    noQuestion_->setObjectName(QStringLiteral("选择框1"));

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(editBox_, 1);
    editRow->addWidget(paste);
    editRow->addWidget(import);
    auto* optionRow = new QHBoxLayout;
    optionRow->addWidget(new QLabel(QStringLiteral("淡入(毫秒)："), this));
    optionRow->addWidget(fadeIn_);
    optionRow->addSpacing(12);
    optionRow->addWidget(new QLabel(QStringLiteral("淡出(毫秒)："), this));
    optionRow->addWidget(fadeOut_);
    optionRow->addStretch(1);
    optionRow->addWidget(noQuestion_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(editRow);
    layout->addLayout(optionRow);

    connect(paste, &QPushButton::clicked, this, &AssSettingsWindow::Paste);
    connect(import, &QPushButton::clicked, this, &AssSettingsWindow::Import);
    // clicked comes from the user's action and not from setChecked, so filling the box at start-up
    // does not write the setting back. The tick is stored at once and does not wait for the window
    // to close.
    connect(noQuestion_, &QCheckBox::clicked, this, [this](bool ticked) {
        session_.WriteSetting(kSection, kNoQuestionKey, BoolText(ticked));
    });
    connect(list_, &QTreeWidget::customContextMenuRequested, this, &AssSettingsWindow::ShowRowMenu);
    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("行菜单"));
    connect(rowMenu_->addAction(QStringLiteral("上移")), &QAction::triggered, this,
            [this] { RunRowCommand(&AssStyleList::MoveUp); });
    connect(rowMenu_->addAction(QStringLiteral("下移")), &QAction::triggered, this,
            [this] { RunRowCommand(&AssStyleList::MoveDown); });
    connect(rowMenu_->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [this] { RunRowCommand(&AssStyleList::Delete); });
}

void AssSettingsWindow::FillList() {
    // The index has to be read before clear(), which deletes the items. If three rows shrink to
    // two while index 2 was current, the check at the end fails and no row is selected.
    const int current =
        list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    list_->clear();
    for (const AssStyle& style : styles_.Styles()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, ToQt(style.name));
        item->setText(1, ToQt(style.fields));
    }
    // The selection stays at its index; it does not move with the row.
    if (current >= 0 && current < list_->topLevelItemCount()) {
        list_->setCurrentItem(list_->topLevelItem(current));
    }
}

void AssSettingsWindow::ShowWindow() {
    show();
    raise();
    activateWindow();
}

AssSettings AssSettingsWindow::Settings() const {
    AssSettings settings;
    settings.styles = styles_;
    // Normalized again because the box can still hold text in the middle of typing, before
    // editingFinished has tidied it.
    settings.fadeIn = NormalizeFadeText(FromQt(fadeIn_->text()));
    settings.fadeOut = NormalizeFadeText(FromQt(fadeOut_->text()));
    return settings;
}

void AssSettingsWindow::Paste() {
    const QString text = QGuiApplication::clipboard()->text();
    // Any other clipboard text is ignored and the edit box keeps what it had.
    if (AssStyleList::IsPastable(FromQt(text))) {
        editBox_->setText(text);
    }
}

void AssSettingsWindow::Import() {
    if (editBox_->text().isEmpty()) {
        return;
    }
    if (styles_.Import(FromQt(editBox_->text()))) {
        FillList();
    }
    // Cleared whether or not the import was accepted; the tree is rebuilt only when the list
    // reports a change.
    editBox_->clear();
}

void AssSettingsWindow::ShowRowMenu(const QPoint& at) {
    QTreeWidgetItem* item = list_->currentItem();
    // An item can be current without being selected, and a command on it would then hit a row the
    // user does not see marked. The row comes from the current item; the click position only
    // places the menu.
    if (!item || !item->isSelected()) {
        return;
    }
    // popup() returns at once and the command runs later, so the row is kept in a member until
    // then.
    menuRow_ = list_->indexOfTopLevelItem(item);
    rowMenu_->popup(list_->viewport()->mapToGlobal(at));
}

void AssSettingsWindow::RunRowCommand(bool (AssStyleList::*command)(int)) {
    // The member pointer lets all the menu entries share this path. A command that returns false
    // leaves the tree untouched.
    if ((styles_.*command)(menuRow_)) {
        FillList();
    }
}

bool AssSettingsWindow::HasUnsavedChanges() const {
    // Compares with the file on every call instead of keeping a changed flag, so an edit that was
    // undone by hand counts as no change.
    return !(styles_ == LoadAssStyles(session_.configPath()));
}

bool AssSettingsWindow::SavesWithoutAsking() const {
    return noQuestion_->isChecked();
}

bool AssSettingsWindow::StoreStyles() {
    if (StoreAssStyles(session_.configPath(), styles_)) {
        return true;
    }
    session_.Report("ASS样式未能写入配置文件");
    return false;
}

void AssSettingsWindow::closeEvent(QCloseEvent* event) {
    // A ticked box skips the question and keeps the edits. Answering no reloads the stored styles
    // first, so the store below writes back what the file already held.
    if (!noQuestion_->isChecked() &&
        !Prompter::Current().AskYesNo(this, QStringLiteral("是否保存字幕样式"))) {
        styles_ = LoadAssStyles(session_.configPath());
        FillList();
    }
    StoreStyles();
    hide();
    // Refusing the event keeps the object and its contents alive after the hide, so later ASS
    // saves can still read the styles and fades from it.
    event->ignore();
}

} // namespace vorlane
