/*
 * Tests the floating group of quick buttons, its step box and the editor's menu against a real
 * window. A right click on a cell chooses the group's face and place; a button then acts on the
 * session's current cell, after any open edit has been committed. Tests therefore right-click a
 * time cell before using the time buttons or typing in the step box, which the text face hides.
 * Results are read from the list's rows, the undo history and the widgets themselves.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QMenu>

#include "ListTestSupport.h"
#include "app/ui/PreferencesPage.h"
#include "editing/ui/TimeStepBox.h"

namespace vorlane {
namespace {

using test::Control;
using test::ListFixture;
using test::R;

// The gaps of 0.5 and 1 second between rows leave room for times to move before a neighbour stops
// them.
const std::vector<std::string> kRows = {
    "00:00:01,000||00:00:02,000||你好",
    "00:00:02,500||00:00:04,000||世界",
    "00:00:05,000||00:00:06,000||abcd",
};

// A null from Control counts as not shown. A control that exists also needs visible parents, as
// isVisible requires.
bool Shown(QuickButtons& group, const char* name) {
    auto* control = Control<QWidget>(&group, name);
    return control && control->isVisible();
}

TEST(QuickButtons, StartOnTheTextFaceWithTheirCaptionsAndTips) {
    ListFixture f(kRows);
    EXPECT_EQ(f.group().objectName(), QStringLiteral("分组框"));
    EXPECT_EQ(f.group().face(), QuickButtons::Face::Text);
    EXPECT_EQ(f.group().width(), 98);
    const struct {
        const char* name;
        const char* caption;
        const char* tip;
    } buttons[] = {
        {"下合并", "合", "向下合并"}, {"分割", "分", "对半分割"}, {"删除", "删", "删除选中"},
        {"加时间", "加", ""},         {"减时间", "减", ""},
    };
    for (const auto& b : buttons) {
        auto* button = Control<QAbstractButton>(&f.group(), b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tip)) << b.name;
    }
    EXPECT_TRUE(Shown(f.group(), "下合并"));
    EXPECT_FALSE(Shown(f.group(), "时间差"));
    EXPECT_EQ(f.group().StepText(), "500");
}

TEST(QuickButtons, ARightClickOnATimeCellBringsTheTimeFaceToThePointer) {
    ListFixture f(kRows);
    // The offset from the cell's centre proves that the group goes to the pointer and not to the
    // cell.
    const QPoint at = f.CellPoint(1, kColumnEnd) + QPoint(7, 3);
    QTest::mouseClick(f.view().viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(f.session().cell, (CurrentCell{1, kColumnEnd}));
    EXPECT_EQ(f.group().face(), QuickButtons::Face::Time);
    EXPECT_EQ(f.group().width(), 125);
    EXPECT_TRUE(Shown(f.group(), "加时间"));
    EXPECT_TRUE(Shown(f.group(), "减时间"));
    EXPECT_TRUE(Shown(f.group(), "时间差"));
    // The click is in viewport coordinates and pos() in those of the group's parent, so the point
    // is mapped before comparing.
    EXPECT_EQ(f.group().pos(), f.view().viewport()->mapTo(f.group().parentWidget(), at));

    // A count cell only moves the current cell.
    const QPoint before = f.group().pos();
    f.Click(2, kColumnCount, Qt::RightButton);
    EXPECT_EQ(f.session().cell, (CurrentCell{2, kColumnCount}));
    EXPECT_EQ(f.group().pos(), before);
    EXPECT_EQ(f.group().face(), QuickButtons::Face::Time);

    // A text cell shows the text face there.
    f.Click(0, kColumnText, Qt::RightButton);
    EXPECT_EQ(f.group().face(), QuickButtons::Face::Text);
    EXPECT_EQ(f.group().pos(),
              f.view().viewport()->mapTo(f.group().parentWidget(), f.CellPoint(0, kColumnText)));

    // Pinned, the group stays put but the cell still moves.
    Control<QCheckBox>(&f.window(), "固定")->setChecked(true);
    const QPoint pinned = f.group().pos();
    // A start cell would normally bring the time face; while pinned, the face stays as it was
    // along with the position.
    f.Click(2, kColumnStart, Qt::RightButton);
    EXPECT_EQ(f.session().cell, (CurrentCell{2, kColumnStart}));
    EXPECT_EQ(f.group().pos(), pinned);
    EXPECT_EQ(f.group().face(), QuickButtons::Face::Text);
}

TEST(QuickButtons, TheLabelsRightPressBringsThemHomeOverTheTextColumn) {
    ListFixture f(kRows);
    f.Click(1, kColumnStart, Qt::RightButton);
    // Writing the session's column moves no widget: the group still stands at row 1 with its time
    // face, so the label's press has to change both.
    f.session().cell.column = kColumnText;
    QLabel* pinLabel = nullptr;
    for (QLabel* label : f.window().preferencesPage()->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("固定快捷按钮")) {
            pinLabel = label;
        }
    }
    ASSERT_NE(pinLabel, nullptr);
    QTest::mousePress(pinLabel, Qt::RightButton);
    EXPECT_EQ(f.group().face(), QuickButtons::Face::Text);
    const QRect list = f.view().geometry();
    // 98 is the width of the text face, so subtracting it lines up the right edges. QRect::right()
    // is left + width - 1, hence the + 1 in the next check.
    EXPECT_EQ(f.group().pos(), QPoint(list.left() + f.view().ColumnsWidth() - 98, list.top() + 2));
    // The group's right edge meets the right edge of the text column.
    EXPECT_EQ(f.group().geometry().right() + 1, list.left() + f.view().ColumnsWidth());
}

TEST(QuickButtons, EachOperationCommitsTheOpenEditFirstAndGivesTheKeyboardToTheList) {
    ListFixture f(kRows);
    f.Click(0, kColumnText);
    f.Type(QStringLiteral("呀"));
    // The typed character is still uncommitted here. The merged text 你好呀世界 shows that the edit
    // went into the list before the merge, which keeps the first start and the second end.
    f.Press("下合并");
    EXPECT_FALSE(f.view().Editing());
    EXPECT_TRUE(f.view().hasFocus());
    ASSERT_EQ(f.list().RowCount(), 2);
    EXPECT_EQ(f.list().Row(0), R("00:00:01,000", "00:00:04,000", "你好呀世界"));

    f.Click(1, kColumnText);
    f.Type(QStringLiteral("ef"));
    // The committed text abcdef is halved into three characters each, and its one second is
    // divided at 00:00:05,500.
    f.Press("分割");
    ASSERT_EQ(f.list().RowCount(), 3);
    EXPECT_EQ(f.list().Row(1), R("00:00:05,000", "00:00:05,500", "abc"));
    EXPECT_EQ(f.list().Row(2), R("00:00:05,500", "00:00:06,000", "def"));

    f.Click(2, kColumnText);
    // The click opens the editor again, but nothing is typed, so closing it adds no undo entry and
    // the count below stays at five.
    f.Press("删除");
    EXPECT_EQ(f.list().RowCount(), 2);
    EXPECT_FALSE(f.view().Editing());
    EXPECT_EQ(f.session().history().UndoCount(), 5U); // edit, merge, edit, split, delete
}

TEST(QuickButtons, AddAndSubtractMoveTheCurrentTimeByTheStepWithinItsNeighbours) {
    ListFixture f(kRows);
    // The start time being edited is committed before it moves.
    f.Click(1, kColumnStart, Qt::RightButton);
    f.Click(1, kColumnStart);
    f.editor().setText(QStringLiteral("00:00:03,800"));
    // 3,800 plus the step of 500 would be 4,300, past the row's end at 4,000.
    f.Press("加时间");
    EXPECT_EQ(f.list().Row(1).start, "00:00:04,000"); // held at its own end
    EXPECT_TRUE(f.view().hasFocus());
    f.Press("减时间");
    EXPECT_EQ(f.list().Row(1).start, "00:00:03,500");

    auto* step = Control<TimeStepBox>(&f.window(), "时间差");
    step->SetText(QStringLiteral("2000"));
    // 3,500 less 2,000 would be 1,500, which is before row 0 ends at 2,000, so the start stops
    // there.
    f.Press("减时间");
    EXPECT_EQ(f.list().Row(1).start, "00:00:02,000"); // the previous row's end

    f.Click(2, kColumnEnd, Qt::RightButton);
    f.Press("加时间");
    EXPECT_EQ(f.list().Row(2).end, "00:00:08,000"); // the last end is free

    // On the text column the time buttons do nothing.
    f.session().cell = {2, kColumnText};
    // Setting the cell directly leaves the time face showing, so the button can still be clicked
    // while the current column is text.
    f.Press("加时间");
    EXPECT_EQ(f.list().Row(2), R("00:00:05,000", "00:00:08,000", "abcd"));
}

TEST(QuickButtons, TheSpinnerStepsByAHundredAndNeverBelowOne) {
    ListFixture f(kRows);
    auto* step = Control<TimeStepBox>(&f.window(), "时间差");
    // From the initial 500, one step up gives 600 and two down give 400. Later, 50 less 100 would
    // be negative and is held at 1.
    step->stepBy(1);
    EXPECT_EQ(step->Text(), QStringLiteral("600"));
    step->stepBy(-2);
    EXPECT_EQ(step->Text(), QStringLiteral("400"));
    step->SetText(QStringLiteral("50"));
    step->stepBy(-1);
    EXPECT_EQ(step->Text(), QStringLiteral("1"));
    // Only digits can be typed.
    f.Click(0, kColumnStart, Qt::RightButton);
    step->setFocus();
    // Selecting first makes the typing replace the 1 left by the last step; otherwise the digits
    // would join it.
    step->selectAll();
    QTest::keyClicks(step, QStringLiteral("-2.5x7"));
    EXPECT_EQ(step->Text(), QStringLiteral("257"));
}

TEST(QuickButtons, TheEditorMenuSplitsAtTheCaretAndInsertsTheLineBreak) {
    ListFixture f(kRows);
    f.Click(2, kColumnText);
    f.Type(QStringLiteral("ef"));
    f.editor().setCursorPosition(2);
    QMenu* menu = f.view().editMenu();
    ASSERT_EQ(menu->objectName(), QStringLiteral("编辑菜单"));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("分割光标处"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("插入换行符"));

    // The split uses the editor's uncommitted abcdef. Two of six characters take 2/6 of 1000 ms,
    // cut to 333, and the editor stays open on the first half.
    menu->actions()[0]->trigger();
    ASSERT_EQ(f.list().RowCount(), 4);
    // Six characters over one second: the split is two of them after the start.
    EXPECT_EQ(f.list().Row(2), R("00:00:05,000", "00:00:05,333", "ab"));
    EXPECT_EQ(f.list().Row(3), R("00:00:05,333", "00:00:06,000", "cdef"));
    ASSERT_TRUE(f.view().Editing());
    EXPECT_EQ(f.editor().text(), QStringLiteral("ab"));
    EXPECT_EQ(f.editor().cursorPosition(), 2);

    // The marker takes the place of the selection, as typed.
    f.editor().setSelection(1, 1);
    // The selected b gives way to the four characters （hh）, so the caret ends at 1 + 4 = 5. The
    // marker is left out of the row's character count, which is 1 for the a alone.
    menu->actions()[1]->trigger();
    EXPECT_EQ(f.editor().text(), QStringLiteral("a（hh）"));
    EXPECT_EQ(f.editor().cursorPosition(), 5);
    f.Key(Qt::Key_Return);
    EXPECT_EQ(f.list().Row(2).text, "a（hh）");
    EXPECT_EQ(f.list().Row(2).count, "1");

    // At the very end nothing is split without 无限分.
    f.Click(3, kColumnText);
    menu->actions()[0]->trigger();
    EXPECT_EQ(f.list().RowCount(), 4);
    EXPECT_TRUE(f.view().Editing());
}

} // namespace
} // namespace vorlane
