/*
 * Builds a strip of controls for searching, filtering and replacing subtitle text, and turns their
 * clicks into calls on the editing code. A search runs at once on the session's list, while the
 * SubtitleSearch member is kept up to date as the search box changes. Filter and replace instead
 * take their text at the click, go through WhenSourceReady, check the pattern, take a snapshot,
 * edit, and report what differs from the snapshot. Messages for the user go out through the
 * session's Report.
 */
#include "editing/ui/CorrectionPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "editing/FilterReplace.h"
#include "editing/RulePreview.h"
#include "subtitles/ReplacePatterns.h"
#include "ui/AppSession.h"
#include "ui/PageWidgets.h"
#include "ui/QtText.h"
#include "ui/WindowCommands.h"

namespace vorlane {
namespace {

// The groups have the widths the window style gives them; their buttons are narrow so that
// the edit boxes and the filter's drop-down arrow stay clear of them.
constexpr int kApplyWidth = 36;
constexpr int kMoreWidth = 40;
constexpr int kArrowWidth = 18;

// The parent owns the button. Both strings are decoded as UTF-8, because names and captions hold
// Chinese text and arrow signs.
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
        arrow->setFixedWidth(kArrowWidth);
    }
    auto* searchGroup = MakeGroup("分组框3", "搜索：", this, {searchText_, down, up});
    // The window style leaves the arrows 43 pixels beside the search box.
    searchGroup->layout()->setSpacing(0);
    searchGroup->layout()->setContentsMargins(1, 1, 1, 3);

    filterText_ = new QComboBox(this);
    filterText_->setObjectName(QStringLiteral("过滤文本"));
    // Editable, so a pattern can be typed as well as picked; NoInsert keeps typed patterns from
    // being added to the presets when Enter is pressed.
    filterText_->setEditable(true);
    filterText_->setInsertPolicy(QComboBox::NoInsert);
    filterText_->setMinimumWidth(90);
    // The first item added becomes the current one, so this empty entry makes the box start blank
    // instead of on a preset word.
    filterText_->addItem(QString());
    for (const std::string_view word : kFilterPresetWords) {
        filterText_->addItem(ToQt(word));
    }
    auto* applyFilter = MakeButton("应用1", "应用", this);
    applyFilter->setFixedWidth(kApplyWidth);
    auto* filterGroup = MakeGroup("分组框4", "过滤：", this, {filterText_, applyFilter});

    findText_ = new QLineEdit(this);
    findText_->setObjectName(QStringLiteral("换1"));
    replaceText_ = new QLineEdit(this);
    replaceText_->setObjectName(QStringLiteral("换2"));
    auto* applyReplace = MakeButton("应用2", "应用", this);
    applyReplace->setFixedWidth(kApplyWidth);
    auto* replaceGroup =
        MakeGroup("分组框5", "替换：", this,
                  {findText_, new QLabel(QStringLiteral("为"), this), replaceText_, applyReplace});

    auto* more = MakeButton("更多", "更多", this);
    more->setToolTip(QStringLiteral("批量修改规则"));
    more->setFixedWidth(kMoreWidth);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(0);
    // The three groups and the trailing stretch share the width left over in the ratio 4:3:5:1.
    // With 1300 pixels to share they aim for 400, 300, 500 and 100, as far as their minimum sizes
    // allow.
    layout->addWidget(searchGroup, 4);
    layout->addWidget(filterGroup, 3);
    layout->addWidget(replaceGroup, 5);
    layout->addSpacing(2);
    layout->addWidget(more, 0, Qt::AlignBottom);
    layout->addStretch(1);
    layout->setAlignment(Qt::AlignTop);

    // textChanged fires for typing and for text set by code alike. Only the selected row's number
    // is passed here; SearchDown and SearchUp hand over the list itself.
    connect(searchText_, &QLineEdit::textChanged, this, [this](const QString& text) {
        search_.SearchTextChanged(FromQt(text), session_.list.SelectedRow());
    });
    connect(searchText_, &QLineEdit::returnPressed, this, &CorrectionPage::SearchDown);
    connect(down, &QPushButton::clicked, this, &CorrectionPage::SearchDown);
    connect(up, &QPushButton::clicked, this, &CorrectionPage::SearchUp);
    connect(applyFilter, &QPushButton::clicked, this, &CorrectionPage::ApplyFilter);
    connect(applyReplace, &QPushButton::clicked, this, &CorrectionPage::ApplyReplace);
    connect(more, &QPushButton::clicked, this, &CorrectionPage::moreRequested);
}

void CorrectionPage::SearchDown() {
    ReportSearch(search_.SearchDown(FromQt(searchText_->text()), session_.list));
}

void CorrectionPage::SearchUp() {
    ReportSearch(search_.SearchUp(FromQt(searchText_->text()), session_.list));
}

// A negative `found` means no further row. With an empty search box the miss stays silent, since
// there is no text to name in the message.
void CorrectionPage::ReportSearch(int found) {
    if (found >= 0 || searchText_->text().isEmpty()) {
        return;
    }
    session_.Report("搜索：没有找到更多“" + FromQt(searchText_->text()) + "”");
}

// `before` must be taken ahead of the edit, because it is compared with the store as it stands
// now. Five changed lines on two tracks read “5 行字幕已修改，共 2 条字幕轨”; zero lines give “没有字幕被修改”
// without counts.
void CorrectionPage::ReportChange(const char* what, const std::vector<std::string>& before) {
    AppSession& session = session_;
    const SourceChange change = CountChanges(before, session.source.store.All());
    std::string message = session.MessageHead() + "  " + what + "：";
    message += change.lines == 0 ? std::string("没有字幕被修改")
                                 : std::to_string(change.lines) + " 行字幕已修改，共 " +
                                       std::to_string(change.tracks) + " 条字幕轨";
    session.Report(message);
}

// The open edit is committed at the call, not when the wait ends. As `edit` may run later, callers
// capture by value any text that could change in between.
void CorrectionPage::WhenSourceReady(std::function<void()> edit) {
    commands_.CommitOpenEdit();
    commands_.WhenReadsDone(std::move(edit));
}

bool CorrectionPage::PatternCompiles(const char* what, const std::string& pattern) {
    // The test builds a PatternList from this one pattern and an empty replacement; a list that
    // comes out empty means the pattern was not accepted. An empty pattern passes without the
    // test, so the edit functions can receive one.
    if (pattern.empty() || !PatternList({pattern}, {std::string()}).empty()) {
        return true;
    }
    session_.Report(std::string(what) + "：表达式无效（“" + pattern + "”），列表未改变");
    return false;
}

void CorrectionPage::ApplyFilter() {
    // The pattern as it stands at the click, even when a read ends first.
    WhenSourceReady([this, pattern = FromQt(filterText_->currentText())] {
        if (!PatternCompiles("过滤", pattern)) {
            return;
        }
        AppSession& session = session_;
        // Taken inside the callback, after any wait, so tracks replaced by a finished read are not
        // counted as changes made by the filter.
        const auto before = SourceSnapshots(session.source, session.list);
        // The namespace is spelled out because the plain name would find this class's own method,
        // which takes no arguments. When the call returns false, nothing is reported.
        if (vorlane::ApplyFilter(pattern, session.source, session.list, &session.history())) {
            ReportChange("过滤", before);
        }
    });
}

void CorrectionPage::ApplyReplace() {
    WhenSourceReady(
        [this, find = FromQt(findText_->text()), replacement = FromQt(replaceText_->text())] {
            // Only the search side is a pattern to compile; the replacement goes on as it was
            // typed at the click.
            if (!PatternCompiles("替换", find)) {
                return;
            }
            AppSession& session = session_;
            const auto before = SourceSnapshots(session.source, session.list);
            if (vorlane::ApplyReplace(find, replacement, session.source, session.list,
                                      &session.history())) {
                ReportChange("替换", before);
            }
        });
}

} // namespace vorlane
