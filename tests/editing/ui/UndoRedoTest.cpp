/*
 * Tests undo and redo of list edits through shortcuts, the open editor and the list's own menu.
 * Edits are made with the same clicks, keys and quick buttons a user has, and copies of the rows
 * taken between them are compared after each undo or redo. The status bar's report is checked as
 * well, since it names the operation taken back or repeated. The fixture clears the history after
 * loading, so the loaded rows are the oldest state undo can reach.
 */
#include <QContextMenuEvent>
#include <QMenu>

#include "ListTestSupport.h"

namespace vorlane {
namespace {

using test::ListFixture;

const std::vector<std::string> kRows = {
    "00:00:01,000||00:00:02,000||你好",
    "00:00:02,500||00:00:04,000||世界",
    "00:00:05,000||00:00:06,000||abcd",
    "00:00:07,000||00:00:08,000||末行",
};

TEST(UndoRedo, CtrlZAndCtrlYWalkAChainOfEditsBackAndForth) {
    ListFixture f(kRows);
    // states[i] holds the rows after step i, with states[0] as loaded. Undoing step i must
    // therefore give states[i - 1], and redoing it states[i].
    std::vector<std::vector<SubtitleRow>> states{f.list().Rows()};
    const auto step = [&] { states.push_back(f.list().Rows()); };

    f.Click(0, kColumnText);
    f.Type(QStringLiteral("们"));
    f.Key(Qt::Key_Return);
    step();
    f.Press("下合并");
    step();
    f.Click(1, kColumnText, Qt::RightButton);
    f.Press("分割");
    step();
    f.session().cell = {2, kColumnText};
    // The halves of abcd meet at 00:00:05,500, so while both are there the first one's end has no
    // room to move later. Deleting a row comes first so that adding time changes something.
    f.Press("删除");
    step();
    f.Click(1, kColumnEnd, Qt::RightButton);
    f.Press("加时间");
    step();
    ASSERT_EQ(states.size(), 6U);
    // If a step changed nothing, neighbouring states would be equal and the undo checks below
    // could pass without any undo.
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_NE(states[i], states[i - 1]) << "step " << i << " changed nothing";
    }

    const char* names[] = {"修改", "合并", "分割", "删除", "加时间"};
    for (int i = 5; i >= 1; --i) {
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(f.list().Rows(), states[i - 1]) << "undo of step " << i;
        EXPECT_TRUE(f.StatusShows(QStringLiteral("已撤销：") + QString::fromUtf8(names[i - 1])));
    }
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.list().Rows(), states[0]);
    EXPECT_TRUE(f.StatusShows(QStringLiteral("没有可撤销的修改")));

    for (int i = 1; i <= 5; ++i) {
        // Even steps use Ctrl+Shift+Z and odd ones Ctrl+Y, so both redo shortcuts are covered in
        // one walk.
        if (i % 2 == 0) {
            f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            f.Key(Qt::Key_Y, Qt::ControlModifier);
        }
        EXPECT_EQ(f.list().Rows(), states[i]) << "redo of step " << i;
        EXPECT_TRUE(f.StatusShows(QStringLiteral("已重做：") + QString::fromUtf8(names[i - 1])));
    }
    f.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(f.StatusShows(QStringLiteral("没有可重做的修改")));
}

TEST(UndoRedo, InTheEditorUndoTakesBackTheTypingFirstThenTheListsLastEdit) {
    ListFixture f(kRows);
    const std::vector<SubtitleRow> before = f.list().Rows();
    f.Press("下合并");
    const std::vector<SubtitleRow> merged = f.list().Rows();
    f.Click(0, kColumnText);
    f.Type(QStringLiteral("X"));
    // The X is only in the editor, so this undo empties the typing and leaves the merged rows
    // alone. With no typing left, the next one closes the editor and undoes the merge.
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(f.view().Editing());
    EXPECT_EQ(f.editor().text(), QStringLiteral("你好世界"));
    EXPECT_EQ(f.list().Rows(), merged);

    f.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(f.view().Editing());
    EXPECT_EQ(f.list().Rows(), before);
    EXPECT_TRUE(f.StatusShows(QStringLiteral("已撤销：合并")));
    EXPECT_TRUE(f.view().hasFocus());
}

TEST(UndoRedo, TheListMenuBelowTheRowsOffersUndoAndRedo) {
    ListFixture f(kRows);
    f.Press("删除");
    ASSERT_EQ(f.list().RowCount(), 3);

    // A right click on a row places the quick buttons and opens no menu.
    QMenu* menu = f.view().listMenu();
    QWidget* viewport = f.view().viewport();
    // The right press the user makes, and the menu request the system sends after it.
    const auto rightClick = [&](const QPoint& at) {
        QTest::mouseClick(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &request);
    };
    rightClick(f.CellPoint(1, kColumnText));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(f.session().cell, (CurrentCell{1, kColumnText}));

    // Three pixels above the viewport's bottom lies below the three remaining rows, where the
    // request opens the menu.
    rightClick(QPoint(f.CellPoint(0, kColumnText).x(), viewport->height() - 3));
    ASSERT_TRUE(test::WaitFor([&] { return menu->isVisible(); }));
    ASSERT_EQ(menu->actions().size(), 2);
    QAction* undo = menu->actions()[0];
    QAction* redo = menu->actions()[1];
    EXPECT_EQ(undo->text(), QStringLiteral("撤销"));
    EXPECT_EQ(redo->text(), QStringLiteral("重做"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    menu->hide();
    // The right click on a row had made row 1 current; undo puts the deleted row back at 0 and
    // moves the current row there.
    undo->trigger();
    EXPECT_EQ(f.list().RowCount(), 4);
    EXPECT_TRUE(f.StatusShows(QStringLiteral("已撤销：删除")));
    EXPECT_EQ(f.session().cell.row, 0) << "the current row follows the row put back";
}

} // namespace
} // namespace vorlane
