#pragma once

#include <QTableView>

#include <functional>
#include <string>

#include "editing/CurrentCell.h"

class QLineEdit;
class QMenu;

namespace vorlane {

class AppSession;
class QuickButtons;
class SubtitleTableModel;
class WindowCommands;

// The list 列表框: a view over the engine's rows in which the user corrects subtitles with
// mouse and keyboard. It carries the in-place editor 修改框, moves the CurrentCell, outlines it
// during keyboard navigation, places the floating quick buttons and runs the row operations
// and undo/redo on the session's rows and history. It sees key, button, wheel and scroll events
// before the table view acts on them.
class SubtitleView final : public QTableView {
    Q_OBJECT

public:
    SubtitleView(AppSession& session, WindowCommands& commands, SubtitleTableModel* model,
                 QWidget* parent);

    // Opens the editor on the CurrentCell when that cell is a start, end or text cell of a row.
    void OpenEditor();
    // Writes the editor's text into its cell (one undo step when it changed) and closes it;
    // nothing when it is closed.
    void CommitEdit();
    bool Editing() const { return editing_; }

    // The row operations of the quick buttons, the editor's menu and the hotkeys. Each commits
    // an open edit first (but the two editor commands, which work on it), records one undo
    // step and gives the keyboard to the list. None runs while the list is disabled (a read
    // is refilling it).
    void MergeDown();
    void SplitHalf();
    void DeleteRow();
    void AddTime();
    void SubtractTime();
    void SplitAtCaret();
    void InsertLineBreak();

    // Undo and redo of the session's history; the status bar says what was undone.
    void Undo();
    void Redo();

    // The right press on the label "固定快捷按钮": the group goes back to the top-right corner
    // of the text column, with the face of the current column.
    void ReturnQuickButtonsHome();

    // The cell carrying the keyboard outline; row -1 when none.
    CurrentCell outlinedCell() const { return outline_; }

    QLineEdit* editor() const { return editor_; }
    QuickButtons* quickButtons() const { return quickButtons_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* listMenu() const { return listMenu_; }

    // Sum of the widths of the start, end, count and text columns.
    int ColumnsWidth() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Why the editor's text cannot go into a time cell ("" when it can): not a time, or an
    // end before the start.
    std::string TimeRefusal(int row, int column, const std::string& text) const;
    enum class FocusAfterCommit { List, Keep };
    void Commit(FocusAfterCommit focus);
    bool EditorEvent(QEvent* event);
    bool IsEditable(const CurrentCell& cell) const;
    void PlaceEditor();
    void MoveByKey(int key);
    void SelectCurrentRow();
    void PlaceQuickButtons(const QPoint& viewportPos);
    void RunRowOperation(const std::function<void()>& operation);
    void StepHistory(bool back);
    void SetOutline(CurrentCell cell);

    WindowCommands& commands_;
    AppSession& session_;
    QLineEdit* editor_ = nullptr;
    QuickButtons* quickButtons_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* listMenu_ = nullptr;
    bool editing_ = false;
    CurrentCell editCell_; // the cell the open editor writes into
    // Set while an editor command changes the rows under the open editor, which stays open.
    bool keepEditorOpen_ = false;
    CurrentCell outline_{-1, -1};
};

} // namespace vorlane
