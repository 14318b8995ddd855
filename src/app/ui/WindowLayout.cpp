#include "app/ui/WindowLayout.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>
#include <cstdint>

#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesPage.h"
#include "core/SubtitleList.h"
#include "drafts/ui/ReadPage.h"
#include "editing/ui/QuickButtons.h"
#include "editing/ui/SubtitleView.h"

namespace vorlane {
namespace {

constexpr ListFontSize kFontSizes[] = {
    {11, 105, 42, 28, 24}, // 小
    {12, 105, 44, 29, 25}, // 中
    {13, 114, 46, 31, 27}, // 大
};

// The room a vertical scroll bar takes from the text column.
constexpr int kScrollBarRoom = 17;

// Widths a window style gives to controls of the correction and migration tabs. Their left
// edges follow from the pages' own layouts.
struct StyleWidth {
    const char* name;
    int small;
    int large;
};
constexpr StyleWidth kStyleWidths[] = {
    {"分组框3", 180, 222},  {"搜索文本", 134, 175}, {"分组框4", 148, 170},  {"过滤文本", 90, 110},
    {"分组框5", 214, 325},  {"换1", 65, 115},       {"换2", 73, 131},       {"导入路径", 240, 328},
    {"迁移目标", 510, 680}, {"导入目标", 240, 326}, {"导入模式", 115, 295},
};

// Draws invisible resize borders around windows, which the docking offsets make up for.
bool HasInvisibleBorders() {
#ifdef Q_OS_WIN
    return QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows10;
#else
    return false;
#endif
}

} // namespace

WindowLayout::WindowLayout(MainWindow& window, SubtitleView& list)
    : QObject(&window), window_(window), list_(list) {
    topRow_ = window_.editModeButton() ? window_.editModeButton()->parentWidget() : nullptr;
    window_.installEventFilter(this);
    // The window outlives its list while it is being destroyed.
    connect(&list_, &QObject::destroyed, this, [this] { window_.removeEventFilter(this); });
    if (topRow_) {
        topRow_->installEventFilter(this);
    }
    QuickButtons* group = list_.quickButtons();
    group->move(group->x(), list_.y() + 2);
    QAbstractItemModel* model = list_.model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model, signal, this, &WindowLayout::UpdateTextColumn);
    }
    connect(model, &QAbstractItemModel::modelReset, this, &WindowLayout::UpdateTextColumn);
    connect(window_.editModeButton(), &QPushButton::clicked, this, &WindowLayout::ToggleFullScreen);
}

const ListFontSize* WindowLayout::FontSizeOf(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kFontSizes))) {
        return nullptr;
    }
    return &kFontSizes[index];
}

int WindowLayout::TextColumnWidth(int listWidth, int listHeight, int rows, int otherColumns,
                                  const ListFontSize& size) {
    const std::int64_t spare = static_cast<std::int64_t>(listHeight) - size.headerHeight -
                               static_cast<std::int64_t>(rows) * size.rowHeight;
    const int width = listWidth - otherColumns - 21 + (spare >= 0 ? kScrollBarRoom : 0);
    return std::max(width, 0);
}

int WindowLayout::Style() const {
    return window_.preferencesPage()->WindowStyle() == 1 ? 1 : 0;
}

bool WindowLayout::ChosenDraftMode() const {
    return window_.readPage()->Mode() == ReadMode::ChosenDraft;
}

void WindowLayout::ApplyWindowStyle() {
    // No input can come between these steps: they run on the window thread without a pause.
    if (ChosenDraftMode() && draftTable_) {
        draftTable_->hide();
    }
    if (fullScreen_ || window_.isFullScreen()) {
        SetFullScreenState(false);
        window_.showNormal();
    }
    window_.statusBar()->show();
    window_.resize(PreferencesPage::StyleSize(Style()));
    LayoutMainWindow();
    ApplyStyleWidths();
    if (ChosenDraftMode() && draftTable_) {
        draftTable_->show();
        DockDraftTable(false);
    }
}

void WindowLayout::LayoutMainWindow() {
    list_.CommitEdit();
    if (ChosenDraftMode() && draftTable_) {
        draftTable_->setVisible(!CountsAsFullScreen());
    }
    const QSize minimum = window_.minimumSize();
    if (window_.width() < minimum.width() || window_.height() < minimum.height()) {
        // Qt holds a shown window at its minimum; this puts back a size set while hidden.
        window_.resize(std::max(window_.width(), minimum.width()),
                       std::max(window_.height(), minimum.height()));
    }
    PlaceList();
    DockDraftTable(true);
    UpdateTextColumn();
    PlaceQuickButtons();
    ApplyStretchWidths();
}

void WindowLayout::PlaceList() {
    QWidget* host = list_.parentWidget();
    int left = list_.x();
    int gap = 0;
    int margin = 0;
    if (QLayout* layout = host ? host->layout() : nullptr) {
        left = layout->contentsMargins().left();
        margin = layout->contentsMargins().bottom();
        gap = layout->spacing();
    }
    // The list starts below the row of save buttons; only its size follows the window.
    const int top = topRow_ ? topRow_->geometry().bottom() + 1 + gap : list_.y();
    const int w = window_.width();
    const int h = window_.height();
    const QSize wanted = fullScreen_ ? QSize(w - 20, h - 125) : QSize(w - 25, h - 175);
    // The rule counts on tab pages as low as the form it was made for; taller pages would
    // push the list's last row and scroll arrow under the status bar, out of reach.
    QStatusBar* status = window_.statusBar();
    const int statusHeight = status->isVisibleTo(&window_) ? status->sizeHint().height() : 0;
    const int topInWindow = host ? host->mapTo(&window_, QPoint(0, top)).y() : top;
    const int room = h - statusHeight - margin - topInWindow;
    const int shift = top - list_.y();
    list_.setGeometry(left, top, wanted.width(), std::max(std::min(wanted.height(), room), 0));
    // The quick buttons keep their height over the list when the list moves down.
    QuickButtons* group = list_.quickButtons();
    group->move(group->x(), group->y() + shift);
}

void WindowLayout::UpdateTextColumn() {
    const ListFontSize& size = *FontSizeOf(fontIndex_);
    const int others = list_.columnWidth(kColumnStart) + list_.columnWidth(kColumnEnd) +
                       list_.columnWidth(kColumnCount);
    list_.setColumnWidth(kColumnText, TextColumnWidth(list_.width(), list_.height(),
                                                      list_.model()->rowCount(), others, size));
}

void WindowLayout::PlaceQuickButtons() {
    QuickButtons* group = list_.quickButtons();
    group->move(list_.x() + list_.ColumnsWidth() - group->width() + 2, group->y());
}

namespace {

void SetWidth(QWidget& root, const char* name, int width) {
    // The tab pages are built on their own; a control they do not have yet is left out.
    if (auto* control = root.findChild<QWidget*>(QString::fromUtf8(name))) {
        control->setFixedWidth(std::max(width, 0));
    }
}

} // namespace

void WindowLayout::ApplyStretchWidths() {
    const bool large = Style() == 1;
    const int w = window_.width();
    const int searchGroup = w - (large ? 578 : 445);
    SetWidth(window_, "分组框3", searchGroup);
    SetWidth(window_, "搜索文本", searchGroup - (large ? 44 : 43));
    SetWidth(window_, "迁移目标", w - (large ? 120 : 115));
    SetWidth(window_, "导入目标", w - (large ? 474 : 385));
}

void WindowLayout::ApplyStyleWidths() {
    const bool large = Style() == 1;
    for (const StyleWidth& entry : kStyleWidths) {
        SetWidth(window_, entry.name, large ? entry.large : entry.small);
    }
}

bool WindowLayout::CountsAsFullScreen() const {
    const QScreen* screen = window_.screen();
    if (!screen) {
        return false;
    }
    const QRect area = screen->geometry();
    const QRect outer = window_.frameGeometry();
    return outer.width() > area.width() - 50 && outer.height() > area.height() - 50;
}

void WindowLayout::SetFullScreenState(bool fullScreen) {
    fullScreen_ = fullScreen;
    window_.editModeButton()->setText(fullScreen ? QStringLiteral("退出") : QStringLiteral("全屏"));
    window_.statusBar()->setVisible(!fullScreen);
}

void WindowLayout::ToggleFullScreen() {
    list_.CommitEdit();
    // A window maximised by hand counts as full screen too: the button restores it.
    if (CountsAsFullScreen() || window_.isFullScreen()) {
        SetFullScreenState(false);
        window_.showNormal();
    } else {
        SetFullScreenState(true);
        window_.showFullScreen();
    }
    LayoutMainWindow();
}

void WindowLayout::OnWindowStateChanged() {
    // Full screen left by other means than the button (the window manager restored it).
    if (fullScreen_ && !(window_.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized))) {
        SetFullScreenState(false);
        PlaceList();
    }
}

void WindowLayout::ApplyFontSize() {
    const ListFontSize* size = FontSizeOf(window_.preferencesPage()->FontSize());
    if (!size) {
        return;
    }
    fontIndex_ = static_cast<int>(size - kFontSizes);
    list_.setUpdatesEnabled(false);
    list_.setColumnWidth(kColumnStart, size->timeWidth);
    list_.setColumnWidth(kColumnEnd, size->timeWidth);
    list_.setColumnWidth(kColumnCount, size->countWidth);
    QFont font = list_.font();
    font.setPointSize(size->pointSize);
    list_.setFont(font);
    list_.editor()->setFont(font);
    // Qt sizes rows by itself; the list gets the heights the text column rule counts with.
    list_.horizontalHeader()->setFixedHeight(size->headerHeight);
    list_.verticalHeader()->setDefaultSectionSize(size->rowHeight);
    UpdateTextColumn();
    list_.setUpdatesEnabled(true);
}

void WindowLayout::DockDraftTable(bool resized) {
    if (!draftTable_) {
        return;
    }
    const QRect main = window_.frameGeometry();
    const bool borders = HasInvisibleBorders();
    const int right = main.x() + main.width();
    draftTable_->move(borders ? right - 5 : right + 2, borders ? main.y() : main.y() - 5);
    if (resized) {
        const int outer = borders ? main.height() - 8 : main.height();
        const int frame = draftTable_->frameGeometry().height() - draftTable_->height();
        draftTable_->resize(draftTable_->width(), outer - frame);
    }
}

void WindowLayout::RaiseTogether() {
    if (!draftTable_ || !draftTable_->isVisible()) {
        return;
    }
    // Both come to the front, the main window on top.
    draftTable_->raise();
    window_.raise();
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
        case QEvent::Resize:
            LayoutMainWindow();
            break;
        case QEvent::Move:
            DockDraftTable(false);
            break;
        case QEvent::WindowStateChange:
            OnWindowStateChanged();
            break;
        case QEvent::ActivationChange:
            if (window_.isActiveWindow()) {
                RaiseTogether();
            }
            break;
        default:
            break;
        }
    } else if (watched == topRow_ &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        PlaceList();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vorlane
