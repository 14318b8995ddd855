#include "editing/ui/CorrectionPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "editing/FilterReplace.h"
#include "gui/AppSession.h"
#include "gui/PageWidgets.h"
#include "gui/QtText.h"
#include "gui/WindowCommands.h"

namespace vorlane {
namespace {

QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

} // namespace

CorrectionPage::CorrectionPage(AppSession& session, WindowCommands& commands, QWidget* parent)
    : QWidget(parent), session_(session), commands_(commands) {
    searchText_ = new QLineEdit(this);
    searchText_->setObjectName(QStringLiteral("搜索文本"));
    auto* down = MakeButton("下搜索", "▼", this);
    auto* up = MakeButton("上搜索", "▲", this);
    for (QPushButton* arrow : {down, up}) {
        arrow->setFixedWidth(20);
    }
    auto* searchGroup = MakeGroup("分组框3", "搜索：", this, {searchText_, down, up});

    filterText_ = new QComboBox(this);
    filterText_->setObjectName(QStringLiteral("过滤文本"));
    filterText_->setEditable(true);
    filterText_->setInsertPolicy(QComboBox::NoInsert);
    filterText_->setMinimumWidth(90);
    filterText_->addItem(QString());
    for (const std::string_view word : kFilterPresetWords) {
        filterText_->addItem(ToQt(word));
    }
    auto* applyFilter = MakeButton("应用1", "应用", this);
    auto* filterGroup = MakeGroup("分组框4", "过滤：", this, {filterText_, applyFilter});

    findText_ = new QLineEdit(this);
    findText_->setObjectName(QStringLiteral("换1"));
    replaceText_ = new QLineEdit(this);
    replaceText_->setObjectName(QStringLiteral("换2"));
    auto* applyReplace = MakeButton("应用2", "应用", this);
    auto* replaceGroup =
        MakeGroup("分组框5", "替换：", this,
                  {findText_, new QLabel(QStringLiteral("为"), this), replaceText_, applyReplace});

    // The batch rules window comes with its own release.
    auto* more = MakeButton("更多", "更多", this);
    more->setEnabled(false);
    more->setToolTip(QStringLiteral("将在后续版本提供"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(0);
    layout->addWidget(searchGroup, 4);
    layout->addWidget(filterGroup, 3);
    layout->addWidget(replaceGroup, 5);
    layout->addWidget(more, 0, Qt::AlignBottom);
    layout->setAlignment(Qt::AlignTop);

    connect(searchText_, &QLineEdit::textChanged, this, [this](const QString& text) {
        search_.SearchTextChanged(FromQt(text), session_.list.SelectedRow());
    });
    connect(down, &QPushButton::clicked, this, &CorrectionPage::SearchDown);
    connect(up, &QPushButton::clicked, this, &CorrectionPage::SearchUp);
    connect(applyFilter, &QPushButton::clicked, this, &CorrectionPage::ApplyFilter);
    connect(applyReplace, &QPushButton::clicked, this, &CorrectionPage::ApplyReplace);
}

void CorrectionPage::SearchDown() {
    search_.SearchDown(FromQt(searchText_->text()), session_.list);
}

void CorrectionPage::SearchUp() {
    search_.SearchUp(FromQt(searchText_->text()), session_.list);
}

void CorrectionPage::PrepareSourceEdit() {
    commands_.CommitOpenEdit();
    commands_.WaitForReads();
}

void CorrectionPage::ApplyFilter() {
    PrepareSourceEdit();
    AppSession& session = session_;
    vorlane::ApplyFilter(FromQt(filterText_->currentText()), session.source, session.list,
                         &session.history());
}

void CorrectionPage::ApplyReplace() {
    PrepareSourceEdit();
    AppSession& session = session_;
    vorlane::ApplyReplace(FromQt(findText_->text()), FromQt(replaceText_->text()), session.source,
                          session.list, &session.history());
}

} // namespace vorlane
