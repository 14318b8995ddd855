/*
 * Shows the text hotkeys held by the settings object and passes the user's actions back to it. The
 * settings own the rows; the list is only a copy, and list row i stands for settings row i. An
 * action changes the settings first and then calls Refresh, which rewrites the list, the
 * select-all box and the key box. Ticking a row's check box is the exception: the list has already
 * changed, so OnItemChanged only carries the tick to the settings and updates the select-all box.
 */
#include "hotkeys/ui/TextHotkeysPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "hotkeys/HotkeySettings.h"
#include "hotkeys/ui/HotkeyKeyBox.h"
#include "ui/QtText.h"

namespace vorlane {
namespace {

// The order must match the header labels and the width table in the constructor. The loops there
// also rely on it: kCheck to kStatus are the columns with a width, kModifiers to kId the hidden
// ones.
enum Column { kCheck = 0, kKey, kSnippet, kStatus, kModifiers, kKeyCode, kId, kColumnCount };

// Relies on list and settings having the same order, so call it before the settings add or drop
// rows. An item that is not at the top level gives -1, which becomes the largest std::size_t.
std::size_t RowOf(const QTreeWidget* list, QTreeWidgetItem* item) {
    return static_cast<std::size_t>(list->indexOfTopLevelItem(item));
}

} // namespace

TextHotkeysPage::TextHotkeysPage(HotkeySettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    auto* input = new QGroupBox(QStringLiteral("文本输入："), this);
    auto* grid = new QGridLayout(input);
    grid->setContentsMargins(6, 4, 6, 4);
    keyBox_ = new HotkeyKeyBox(input);
    keyBox_->setObjectName(QStringLiteral("快捷键"));
    snippet_ = new QPlainTextEdit(input);
    snippet_->setObjectName(QStringLiteral("文本"));
    snippet_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    snippet_->setFixedHeight(54);
    auto* buttons = new QVBoxLayout;
    const auto makeButton = [input, buttons](const char* caption) {
        auto* button = new QPushButton(QString::fromUtf8(caption), input);
        button->setObjectName(QString::fromUtf8(caption));
        buttons->addWidget(button);
        return button;
    };
    QPushButton* add = makeButton("添加");
    QPushButton* registerRows = makeButton("注册");
    QPushButton* revoke = makeButton("撤销");
    grid->addWidget(new QLabel(QStringLiteral("快捷键："), input), 0, 0);
    grid->addWidget(keyBox_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("文本："), input), 1, 0, Qt::AlignTop);
    grid->addWidget(snippet_, 1, 1);
    grid->addLayout(buttons, 0, 2, 2, 1);

    selectAll_ = new QCheckBox(QStringLiteral("全选"), this);
    selectAll_->setObjectName(QStringLiteral("总选择框"));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("列表框"));
    list_->setColumnCount(kColumnCount);
    list_->setHeaderLabels({QString(), QStringLiteral("热键"), QStringLiteral("文本"),
                            QStringLiteral("状态"), QStringLiteral("功能键"),
                            QStringLiteral("主热键"), QStringLiteral("热键ID")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setExpandsOnDoubleClick(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    const int widths[] = {20, 160, 220, 100};
    // One width for each visible column, 0 to 3; a new visible column needs an entry in the table,
    // or this loop reads past its end.
    for (int column = kCheck; column <= kStatus; ++column) {
        list_->setColumnWidth(column, widths[column]);
    }
    // The modifier set, key code and id ride along unseen.
    for (int column = kModifiers; column <= kId; ++column) {
        list_->setColumnHidden(column, true);
    }

    menu_ = new QMenu(QStringLiteral("列表"), this);
    menu_->setObjectName(QStringLiteral("列表"));
    menu_->addAction(QStringLiteral("删除"), this, &TextHotkeysPage::RemoveSelected);
    menu_->addAction(QStringLiteral("清空"), this, &TextHotkeysPage::Clear);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(input);
    layout->addWidget(selectAll_);
    layout->addWidget(list_, 1);

    // The settings keep the pressed combination and decide its text; the box only shows the
    // result. Add depends on this, since it passes on the snippet alone.
    connect(keyBox_, &HotkeyKeyBox::keyPressed, this, [this](int key, int state) {
        settings_.OnTextKeyBoxKey(key, state);
        keyBox_->setText(ToQt(settings_.TextKeyBox()));
    });
    connect(add, &QPushButton::clicked, this, &TextHotkeysPage::Add);
    connect(registerRows, &QPushButton::clicked, this, &TextHotkeysPage::Register);
    connect(revoke, &QPushButton::clicked, this, &TextHotkeysPage::Revoke);
    // clicked comes from the user's clicks and not from setChecked, so Refresh and OnItemChanged
    // can update the box without setting every row again.
    connect(selectAll_, &QCheckBox::clicked, this, &TextHotkeysPage::SelectAll);
    connect(list_, &QTreeWidget::itemChanged, this, &TextHotkeysPage::OnItemChanged);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        settings_.ToggleRowChecked(RowOf(list_, item));
        Refresh();
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!list_->selectedItems().isEmpty()) {
            // The position is relative to the viewport, not to the whole widget with its header,
            // so it is mapped from there.
            menu_->popup(list_->viewport()->mapToGlobal(pos));
        }
    });
    Refresh();
}

void TextHotkeysPage::Refresh() {
    // Filling the cells would otherwise emit itemChanged, and OnItemChanged would write
    // half-updated rows back to the settings. The view still repaints, because its model is a
    // separate object.
    const QSignalBlocker quiet(list_);
    // Taken before rows are removed, as the current item may be among them; -1 when there is none.
    const int current = list_->indexOfTopLevelItem(list_->currentItem());
    const std::vector<TextHotkeyRow>& rows = settings_.TextRows();
    // Items are reused and only the surplus at the end is deleted. Removing the first of three
    // rows therefore deletes the third item, and the loop below moves the remaining texts up.
    while (list_->topLevelItemCount() > static_cast<int>(rows.size())) {
        delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
    }
    while (list_->topLevelItemCount() < static_cast<int>(rows.size())) {
        auto* item = new QTreeWidgetItem(list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TextHotkeyRow& row = rows[i];
        QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i));
        item->setCheckState(kCheck, row.checked ? Qt::Checked : Qt::Unchecked);
        item->setText(kKey, ToQt(row.keyName));
        item->setText(kSnippet, ToQt(row.snippet));
        item->setToolTip(kSnippet, ToQt(row.snippet));
        item->setText(kStatus, ToQt(row.status));
        item->setText(kModifiers, QString::number(row.combo.modifiers));
        item->setText(kKeyCode, QString::number(row.combo.keyCode));
        item->setText(kId, QString::number(row.id));
    }
    // The position is kept, not the row's content: with current 0, the row that moved up to 0
    // becomes current. If the last of three rows was current and went away, 2 is out of range and
    // nothing is restored.
    if (current >= 0 && current < list_->topLevelItemCount()) {
        list_->setCurrentItem(list_->topLevelItem(current));
    }
    selectAll_->setChecked(settings_.AllRowsChecked());
    keyBox_->setText(ToQt(settings_.TextKeyBox()));
}

void TextHotkeysPage::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (column != kCheck) {
        return;
    }
    settings_.SetRowChecked(RowOf(list_, item), item->checkState(kCheck) == Qt::Checked);
    selectAll_->setChecked(settings_.AllRowsChecked());
}

void TextHotkeysPage::Add() {
    // On false nothing is redrawn. On success the snippet box keeps its text, as Refresh does not
    // touch it.
    if (settings_.AddTextHotkey(FromQt(snippet_->toPlainText()))) {
        Refresh();
    }
}

void TextHotkeysPage::Register() {
    settings_.RegisterTextHotkeys();
    Refresh();
    // A ticked row that still has id 0 after the attempt got no registration. The list is
    // refreshed before the signal goes out, so a receiver that opens a dialog does so over current
    // statuses.
    std::vector<std::string> names;
    for (const TextHotkeyRow& row : settings_.TextRows()) {
        if (row.checked && row.id == 0) {
            names.push_back(row.keyName);
        }
    }
    if (!names.empty()) {
        emit refused(names);
    }
}

void TextHotkeysPage::Revoke() {
    settings_.RevokeTextHotkeys();
    Refresh();
}

void TextHotkeysPage::SelectAll(bool on) {
    // Few rows: they are set here, on the window thread, in one go.
    for (std::size_t row = 0; row < settings_.TextRows().size(); ++row) {
        settings_.SetRowChecked(row, on);
    }
    // Also sets the select-all box from the settings, so it ends up showing what they report, not
    // merely what was clicked.
    Refresh();
}

void TextHotkeysPage::RemoveSelected() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (!selected.isEmpty()) {
        settings_.RemoveTextRow(RowOf(list_, selected.constFirst()));
        Refresh();
    }
}

void TextHotkeysPage::Clear() {
    settings_.ClearTextRows();
    Refresh();
}

} // namespace vorlane
