#include "editing/ui/SubtitleView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "core/SubtitleList.h"
#include "core/TimeText.h"
#include "editing/EditHistory.h"
#include "editing/RowOperations.h"
#include "editing/ui/QuickButtons.h"
#include "editing/ui/SubtitleTableModel.h"
#include "support/Gbk.h"
#include "ui/AppSession.h"
#include "ui/QtText.h"
#include "ui/WindowCommands.h"

namespace vorlane {
namespace {

// The selection colour the outline is painted over with when it moves.
const QColor kSelectionColour(0, 120, 215);
constexpr int kOutlinePen = 5;
constexpr int kOutlineInset = 2;

Qt::KeyboardModifiers EditModifiers(const QKeyEvent* key) {
    return key->modifiers() &
           (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool IsUndoKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Z && EditModifiers(key) == Qt::ControlModifier;
}

bool IsRedoKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = EditModifiers(key);
    return (key->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
           (key->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier));
}

// Characters, as the row operations count them, in the part of an editor text left of a
// position counted in UTF-16 units.
int CharsBefore(const QString& text, int position) {
    return CharCount(FromQt(text.left(position)));
}

} // namespace

SubtitleView::SubtitleView(AppSession& session, WindowCommands& commands, SubtitleTableModel* model,
                           QWidget* parent)
    : QTableView(parent), commands_(commands), session_(session) {
    setObjectName(QStringLiteral("列表框"));
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // The text column is sized by the window layout to fill the list exactly.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(24);
    horizontalHeader()->setHighlightSections(false);
    // The font table sets the column widths, whatever the header's captions would ask for.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setFixedHeight(28);
    setColumnHidden(kColumnHidden, true);
    setColumnWidth(kColumnStart, 105);
    setColumnWidth(kColumnEnd, 105);
    setColumnWidth(kColumnCount, 42);
    setColumnWidth(kColumnText, 353);
    // A Chinese UI face where there is one: its narrow digits keep a time text inside its
    // column at every font size of the table.
    QFont face = font();
    face.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), face.family()});
    setFont(face);
    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, kSelectionColour);
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);

    // The editor lives in the viewport, so the cells' rectangles place it directly.
    editor_ = new QLineEdit(viewport());
    editor_->setObjectName(QStringLiteral("修改框"));
    editor_->setGeometry(0, 0, 0, 0);
    editor_->hide();
    editor_->installEventFilter(this);

    editMenu_ = new QMenu(this);
    editMenu_->setObjectName(QStringLiteral("编辑菜单"));
    editMenu_->addAction(QStringLiteral("分割光标处"), this, &SubtitleView::SplitAtCaret);
    editMenu_->addAction(QStringLiteral("插入换行符"), this, &SubtitleView::InsertLineBreak);

    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(QStringLiteral("列表菜单"));
    QAction* undo = listMenu_->addAction(QStringLiteral("撤销"), this, &SubtitleView::Undo);
    QAction* redo = listMenu_->addAction(QStringLiteral("重做"), this, &SubtitleView::Redo);
    connect(listMenu_, &QMenu::aboutToShow, this, [this, undo, redo] {
        undo->setEnabled(session_.history().CanUndo());
        redo->setEnabled(session_.history().CanRedo());
    });

    // The group floats over the list in the list's parent, above it.
    quickButtons_ = new QuickButtons(parent ? parent : this);
    quickButtons_->raise();
    connect(quickButtons_, &QuickButtons::mergeDownClicked, this, &SubtitleView::MergeDown);
    connect(quickButtons_, &QuickButtons::splitClicked, this, &SubtitleView::SplitHalf);
    connect(quickButtons_, &QuickButtons::deleteClicked, this, &SubtitleView::DeleteRow);
    connect(quickButtons_, &QuickButtons::addTimeClicked, this, &SubtitleView::AddTime);
    connect(quickButtons_, &QuickButtons::subtractTimeClicked, this, &SubtitleView::SubtractTime);

    // The item click follows the button press that already moved the CurrentCell.
    connect(this, &QAbstractItemView::clicked, this, [this] {
        if (commands_.EditingPreferences().singleClickEdit && IsEditable(session_.cell)) {
            OpenEditor();
        }
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (editing_) {
            PlaceEditor();
        }
    });
}

bool SubtitleView::IsEditable(const CurrentCell& cell) const {
    return session_.list.IsRow(cell.row) &&
           (cell.column == kColumnStart || cell.column == kColumnEnd || cell.column == kColumnText);
}

int SubtitleView::ColumnsWidth() const {
    return columnWidth(kColumnStart) + columnWidth(kColumnEnd) + columnWidth(kColumnCount) +
           columnWidth(kColumnText);
}

void SubtitleView::OpenEditor() {
    CommitEdit();
    if (!isEnabled() || !IsEditable(session_.cell)) {
        return;
    }
    editCell_ = session_.cell;
    scrollTo(model()->index(editCell_.row, editCell_.column));
    editor_->setText(ToQt(session_.list.Cell(editCell_.row, editCell_.column)));
    PlaceEditor();
    editing_ = true;
    editor_->show();
    editor_->raise();
    editor_->setFocus(Qt::OtherFocusReason);
    if (commands_.EditingPreferences().entryState == 0) {
        editor_->selectAll();
    } else {
        editor_->deselect();
        editor_->end(false);
    }
}

void SubtitleView::PlaceEditor() {
    editor_->setGeometry(visualRect(model()->index(editCell_.row, editCell_.column)));
}

std::string SubtitleView::TimeRefusal(int row, int column, const std::string& text) const {
    const SubtitleList& list = session_.list;
    if ((column != kColumnStart && column != kColumnEnd) || !list.IsRow(row) ||
        text == list.Cell(row, column)) {
        return {};
    }
    const std::string where = "第" + std::to_string(row + 1) + "行";
    if (!IsValidTimeText(text)) {
        return where + (column == kColumnStart ? "开始" : "结束") + "时间“" + text +
               "”无效，未修改：" + std::string(kTimeTextForm);
    }
    // The other end is compared only when it is itself a time (an imported row may hold any
    // text there).
    const std::string& other = list.Cell(row, column == kColumnStart ? kColumnEnd : kColumnStart);
    if (IsValidTimeText(other)) {
        const std::int64_t start = ParseTimeText(column == kColumnStart ? text : other);
        const std::int64_t end = ParseTimeText(column == kColumnStart ? other : text);
        if (end < start) {
            return where + "结束时间早于开始时间（" + FormatTimeText(start) + " → " +
                   FormatTimeText(end) + "），未修改";
        }
    }
    return {};
}

void SubtitleView::CommitEdit() {
    Commit(FocusAfterCommit::List);
}

void SubtitleView::Commit(FocusAfterCommit focus) {
    if (!editing_) {
        return;
    }
    // Cleared first: hiding the focused editor takes its focus, which commits again.
    editing_ = false;
    // The editor writes into the cell it was opened on, whatever moved the CurrentCell since.
    // A time it cannot take is refused: the cell keeps its value and the status bar says why.
    std::string text = FromQt(editor_->text());
    // A time typed with short fields or a "." is taken in its full form.
    if (editCell_.column == kColumnStart || editCell_.column == kColumnEnd) {
        if (const auto normal = NormalizeTimeText(text)) {
            text = *normal;
        }
    }
    const std::string refusal = TimeRefusal(editCell_.row, editCell_.column, text);
    if (refusal.empty()) {
        CommitCell(session_.list, editCell_.row, editCell_.column, text, &session_.history());
    } else {
        session_.Report(refusal);
    }
    if (focus == FocusAfterCommit::List) {
        setFocus(Qt::OtherFocusReason);
    }
    editor_->hide();
}

void SubtitleView::RunRowOperation(const std::function<void()>& operation) {
    if (!isEnabled()) {
        return;
    }
    CommitEdit();
    operation();
    setFocus(Qt::OtherFocusReason);
}

void SubtitleView::MergeDown() {
    RunRowOperation(
        [this] { vorlane::MergeDown(session_.list, session_.cell, &session_.history()); });
}

void SubtitleView::SplitHalf() {
    RunRowOperation([this] {
        vorlane::SplitHalf(session_.list, session_.cell,
                           commands_.EditingPreferences().unlimitedSplit, &session_.history());
    });
}

void SubtitleView::DeleteRow() {
    RunRowOperation(
        [this] { vorlane::DeleteRow(session_.list, session_.cell, &session_.history()); });
}

void SubtitleView::AddTime() {
    RunRowOperation([this] {
        vorlane::AddTime(session_.list, session_.cell, quickButtons_->StepText(),
                         &session_.history());
    });
}

void SubtitleView::SubtractTime() {
    RunRowOperation([this] {
        vorlane::SubtractTime(session_.list, session_.cell, quickButtons_->StepText(),
                              &session_.history());
    });
}

void SubtitleView::SplitAtCaret() {
    if (!isEnabled() || !editing_ || editCell_.column != kColumnText) {
        return;
    }
    const QString text = editor_->text();
    const int caret = CharsBefore(text, editor_->hasSelectedText() ? editor_->selectionStart()
                                                                   : editor_->cursorPosition());
    // The split inserts a row below the open editor, which stays open on the left part.
    keepEditorOpen_ = true;
    const std::optional<EditorText> shown =
        vorlane::SplitAtCaret(session_.list, editCell_, FromQt(text), caret,
                              commands_.EditingPreferences().unlimitedSplit, &session_.history());
    keepEditorOpen_ = false;
    if (!shown) {
        return;
    }
    editor_->setText(ToQt(shown->text));
    editor_->end(false);
    PlaceEditor();
    editor_->setFocus(Qt::OtherFocusReason);
}

void SubtitleView::InsertLineBreak() {
    if (!isEnabled() || !editing_ || editCell_.column != kColumnText) {
        return;
    }
    const QString text = editor_->text();
    const bool selected = editor_->hasSelectedText();
    const int from = selected ? editor_->selectionStart() : editor_->cursorPosition();
    const int length = selected ? static_cast<int>(editor_->selectedText().size()) : 0;
    const EditorText result = vorlane::InsertLineBreak(FromQt(text), CharsBefore(text, from),
                                                       CharCount(FromQt(text.mid(from, length))));
    // Put in as typing would, so the box's own undo takes it back.
    editor_->selectAll();
    editor_->insert(ToQt(result.text));
    editor_->setCursorPosition(static_cast<int>(ToQt(LeftChars(result.text, result.caret)).size()));
    editor_->setFocus(Qt::OtherFocusReason);
}

void SubtitleView::Undo() {
    StepHistory(true);
}

void SubtitleView::Redo() {
    StepHistory(false);
}

void SubtitleView::StepHistory(bool back) {
    if (!isEnabled()) {
        return;
    }
    CommitEdit();
    const SourceState& source = session_.source;
    const int tracks = source.store.Count();
    const int track = source.currentTrack;
    EditHistory& history = session_.history();
    const EditHistory::Outcome outcome = back ? history.Undo() : history.Redo();
    switch (outcome.status) {
    case EditHistory::Status::Done:
        session_.Report((back ? "已撤销：" : "已重做：") + outcome.description);
        // The current row goes where the step changed the rows, and the selection with it.
        if (session_.list.IsRow(outcome.row)) {
            session_.cell.row = outcome.row;
            session_.list.SetSelectedRow(outcome.row);
        }
        if (source.store.Count() != tracks || source.currentTrack != track) {
            const int count = source.store.Count();
            commands_.ShowTrackRange({count > 0 ? 1 : 0, count, source.currentTrack});
        }
        break;
    case EditHistory::Status::Nothing:
        session_.Report(back ? "没有可撤销的修改" : "没有可重做的修改");
        break;
    case EditHistory::Status::Mismatch:
        session_.Report("列表已被其他操作改动，修改记录已清空");
        break;
    }
    setFocus(Qt::OtherFocusReason);
}

void SubtitleView::PlaceQuickButtons(const QPoint& viewportPos) {
    if (!IsEditable(session_.cell) || commands_.EditingPreferences().pinQuickButtons) {
        return;
    }
    quickButtons_->ShowFace(session_.cell.column == kColumnText ? QuickButtons::Face::Text
                                                                : QuickButtons::Face::Time);
    quickButtons_->move(viewport()->mapTo(quickButtons_->parentWidget(), viewportPos));
    quickButtons_->raise();
}

void SubtitleView::ReturnQuickButtonsHome() {
    const int column = session_.cell.column;
    if (column == kColumnStart || column == kColumnEnd) {
        quickButtons_->ShowFace(QuickButtons::Face::Time);
    } else if (column == kColumnText) {
        quickButtons_->ShowFace(QuickButtons::Face::Text);
    }
    const QPoint list = mapTo(quickButtons_->parentWidget(), QPoint(0, 0));
    quickButtons_->move(list.x() + ColumnsWidth() - quickButtons_->width(), list.y() + 2);
    quickButtons_->raise();
}

void SubtitleView::SetOutline(CurrentCell cell) {
    if (cell == outline_) {
        return;
    }
    outline_ = cell;
    viewport()->update();
}

void SubtitleView::SelectCurrentRow() {
    const CurrentCell& cell = session_.cell;
    if (!session_.list.IsRow(cell.row)) {
        return;
    }
    const int column =
        cell.column >= kColumnStart && cell.column <= kColumnText ? cell.column : kColumnText;
    const QModelIndex index = model()->index(cell.row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

void SubtitleView::MoveByKey(int key) {
    CurrentCell& cell = session_.cell;
    switch (key) {
    case Qt::Key_Left:
        cell.column -= 1;
        if (cell.column == kColumnCount) {
            cell.column = kColumnEnd;
        }
        break;
    case Qt::Key_Right:
        cell.column += 1;
        if (cell.column == kColumnCount) {
            cell.column = kColumnText;
        }
        break;
    case Qt::Key_Up:
        if (cell.row != 0) {
            cell.row -= 1;
        }
        break;
    case Qt::Key_Down:
        if (cell.row + 1 == session_.list.RowCount()) {
            cell.row = session_.list.RowCount() - 1;
        } else {
            cell.row += 1;
        }
        break;
    default:
        break;
    }
}

void SubtitleView::keyPressEvent(QKeyEvent* event) {
    if (editing_ && editor_->hasFocus()) {
        // A key the editor left alone (Esc, Up, Down, …) stays with it: no key cancels or
        // moves an open edit.
        event->accept();
        return;
    }
    CommitEdit();
    const int key = event->key();
    if (IsUndoKey(event)) {
        Undo();
    } else if (IsRedoKey(event)) {
        Redo();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (IsEditable(session_.cell)) {
            OpenEditor();
        }
    } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
               key == Qt::Key_Down) {
        MoveByKey(key);
    } else {
        QTableView::keyPressEvent(event);
    }
    // The hidden column and the column past the text wrap around.
    CurrentCell& cell = session_.cell;
    if (cell.column == kColumnHidden) {
        cell.column = kColumnText;
    } else if (cell.column == kSubtitleColumnCount) {
        cell.column = kColumnStart;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        if (session_.list.IsRow(cell.row)) {
            scrollTo(model()->index(cell.row, kColumnText));
            // The table's own current cell goes along, so its focus mark never points
            // elsewhere.
            if (cell.column >= kColumnStart && cell.column <= kColumnText) {
                selectionModel()->setCurrentIndex(model()->index(cell.row, cell.column),
                                                  QItemSelectionModel::NoUpdate);
            }
        }
        SetOutline(cell);
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        SetOutline({-1, -1});
        SelectCurrentRow();
    }
    event->accept();
}

void SubtitleView::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton || button == Qt::RightButton) {
        CommitEdit();
        const QPoint pos = event->position().toPoint();
        session_.cell = {rowAt(pos.y()), columnAt(pos.x())};
        if (button == Qt::RightButton) {
            PlaceQuickButtons(pos);
        }
    }
    QTableView::mousePressEvent(event);
}

void SubtitleView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on another cell than the press arrives here as a press first.
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && !commands_.EditingPreferences().singleClickEdit &&
        IsEditable(session_.cell)) {
        OpenEditor();
    }
}

void SubtitleView::wheelEvent(QWheelEvent* event) {
    CommitEdit();
    SetOutline({-1, -1});
    QTableView::wheelEvent(event);
}

void SubtitleView::scrollContentsBy(int dx, int dy) {
    if (!keepEditorOpen_) {
        CommitEdit();
    }
    SetOutline({-1, -1});
    QTableView::scrollContentsBy(dx, dy);
}

void SubtitleView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!session_.list.IsRow(outline_.row) || outline_.column < kColumnStart ||
        outline_.column > kColumnText) {
        return;
    }
    const QRect cell = visualRect(model()->index(outline_.row, outline_.column));
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::white, kOutlinePen));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        cell.adjusted(kOutlineInset, kOutlineInset, -kOutlineInset - 1, -kOutlineInset - 1));
}

void SubtitleView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A right click on a row places the quick buttons; undo and redo are offered below the
    // rows and from the keyboard's menu key.
    if (event->reason() == QContextMenuEvent::Mouse && rowAt(event->pos().y()) >= 0) {
        return;
    }
    listMenu_->popup(event->globalPos());
}

bool SubtitleView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && EditorEvent(event)) {
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

bool SubtitleView::EditorEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A popup menu (the editor's own or 编辑菜单) leaves the edit open.
        if (editing_ && reason != Qt::PopupFocusReason) {
            // A click on another control keeps the keyboard there; when another window takes
            // it, the list gets it back with the window.
            Commit(reason == Qt::ActiveWindowFocusReason ? FocusAfterCommit::List
                                                         : FocusAfterCommit::Keep);
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CommitEdit();
            return true;
        }
        // Undo takes back the typing in the box first, then the list's edits.
        const bool undo = IsUndoKey(key);
        if (undo || IsRedoKey(key)) {
            if (undo ? editor_->isUndoAvailable() : editor_->isRedoAvailable()) {
                undo ? editor_->undo() : editor_->redo();
            } else {
                StepHistory(undo);
            }
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu:
        if (editCell_.column != kColumnText) {
            return false; // the edit box's own menu on the time columns
        }
        editMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

} // namespace vorlane
