/*
 * Drives the editor that opens over a cell of the subtitle list, using mouse and key events on a
 * real window. A click sets the session's current cell and may open the editor there. Enter, the
 * wheel, loss of focus or CommitOpenEdit closes it and passes its text on. An accepted text goes
 * into the list row and the undo history, while a refused time leaves both alone and is explained
 * in the status bar. Each test builds its own fixture from the same three rows, so no edit carries
 * over.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QWheelEvent>

#include "ListTestSupport.h"
#include "ui/TrackSelector.h"

namespace vorlane {
namespace {

using test::Control;
using test::ListFixture;

// Each row is start, end and text joined by "||". The character count is not given here; the list
// works it out from the text.
const std::vector<std::string> kRows = {
    "00:00:01,000||00:00:02,000||你好",
    "00:00:02,500||00:00:04,000||世界",
    "00:00:05,000||00:00:06,000||abcd",
};

TEST(InPlaceEditor, ASingleClickOpensOnTheCellWithTheCaretAtTheEndAndEnterCommits) {
    ListFixture f(kRows);
    f.Click(1, kColumnText);
    EXPECT_EQ(f.session().cell, (CurrentCell{1, kColumnText}));
    ASSERT_TRUE(f.view().Editing());
    EXPECT_TRUE(f.editor().isVisible());
    EXPECT_TRUE(f.editor().hasFocus());
    EXPECT_EQ(f.editor().geometry(), f.CellRect(1, kColumnText));
    EXPECT_EQ(f.editor().text(), QStringLiteral("世界"));
    EXPECT_FALSE(f.editor().hasSelectedText());
    // 世界 has two characters, so position 2 is the end of the text and typing appends.
    EXPECT_EQ(f.editor().cursorPosition(), 2);

    // A marker and three characters: the count leaves the marker out.
    f.Type(QStringLiteral("（hh）啊啊"));
    f.Key(Qt::Key_Return);
    EXPECT_FALSE(f.view().Editing());
    EXPECT_FALSE(f.editor().isVisible());
    EXPECT_TRUE(f.view().hasFocus());
    EXPECT_EQ(f.list().Row(1).text, "世界（hh）啊啊");
    // 世界 and 啊啊 give 4; the marker between them adds nothing.
    EXPECT_EQ(f.list().Row(1).count, "4");
    EXPECT_EQ(f.session().history().UndoDescription(), "修改");
}

// A time cell takes only a strict time that keeps the end at or after the start; anything
// else leaves the cell as it was, records nothing and says why in the status bar.
TEST(InPlaceEditor, TimeCellsRefuseTextsThatAreNoTimeOrPutTheEndBeforeTheStart) {
    // Every case edits row 0, which runs from 00:00:01,000 to 00:00:02,000. An end of 00:00:00,500
    // is therefore refused, while an end of 00:00:01,000 equals the start and is accepted.
    struct Case {
        const char* name;
        int column;
        const char* typed;
        const char* stored; // what the cell holds afterwards
        const char* said;   // part of the status text, "" when accepted
    };
    const Case cases[] = {
        {"letters", kColumnStart, "abc", "00:00:01,000", "“abc”无效"},
        {"out of range", kColumnEnd, "99:99:99,999", "00:00:02,000", "无效"},
        {"short milliseconds", kColumnStart, "00:00:01,5", "00:00:01,000", "无效"},
        {"end before start", kColumnEnd, "00:00:00,500", "00:00:02,000", "结束时间早于开始时间"},
        {"start after end", kColumnStart, "00:00:03,000", "00:00:01,000", "结束时间早于开始时间"},
        {"valid start", kColumnStart, "00:00:01,500", "00:00:01,500", ""},
        // Short fields and a "." are taken in the full form; the message names the form.
        {"short fields and a dot", kColumnStart, "0:0:1.250", "00:00:01,250", ""},
        {"a dot, seconds of three digits", kColumnStart, "0:00:001.250", "00:00:01,000",
         "毫秒前可用“,”或“.”"},
        {"end equal to start", kColumnEnd, "00:00:01,000", "00:00:01,000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(kRows);
        // Another message is reported first, so the refusal has to reach the status bar even when
        // something was said just before.
        f.session().Report("之前");
        f.Click(0, c.column);
        // The editor opens with the caret at the end. Without selecting all, typing "abc" would
        // give "00:00:01,000abc" and test a different text.
        f.editor().selectAll();
        f.Type(QString::fromUtf8(c.typed));
        f.Key(Qt::Key_Return);
        EXPECT_FALSE(f.view().Editing());
        const SubtitleRow& row = f.list().Row(0);
        EXPECT_EQ(c.column == kColumnStart ? row.start : row.end, c.stored);
        // An empty message marks an accepted text, which must leave exactly one undo step and
        // unsaved edits. A refusal must leave neither.
        if (*c.said == '\0') {
            EXPECT_EQ(f.session().history().UndoCount(), 1U);
            EXPECT_TRUE(f.session().HasUnsavedEdits());
        } else {
            EXPECT_EQ(f.session().history().UndoCount(), 0U);
            EXPECT_FALSE(f.session().HasUnsavedEdits());
            // The status text may appear with a delay, so it is polled. It must also name the row,
            // counted from one: list row 0 is 第1行.
            EXPECT_TRUE(test::WaitFor([&] {
                const QString status = test::StatusText(f.window());
                return status.contains(QString::fromUtf8(c.said)) &&
                       status.contains(QStringLiteral("第1行"));
            })) << test::StatusText(f.window()).toStdString();
        }
    }
}

TEST(InPlaceEditor, EntryStateSelectAllLetsTheFirstKeyReplaceTheText) {
    ListFixture f(kRows);
    auto* entry = Control<QComboBox>(&f.window(), "编辑进入状态");
    ASSERT_NE(entry, nullptr);
    // Entry 0 selects the whole text on opening, so the typed x replaces abcd and the count drops
    // to 1.
    entry->setCurrentIndex(0);
    f.Click(2, kColumnText);
    EXPECT_EQ(f.editor().selectedText(), QStringLiteral("abcd"));
    f.Type(QStringLiteral("x"));
    f.Key(Qt::Key_Return);
    EXPECT_EQ(f.list().Row(2).text, "x");
    EXPECT_EQ(f.list().Row(2).count, "1");
}

TEST(InPlaceEditor, WithSingleClickEditingOffOnlyADoubleClickOpens) {
    ListFixture f(kRows);
    auto* singleClick = Control<QCheckBox>(&f.window(), "左键");
    ASSERT_NE(singleClick, nullptr);
    singleClick->setChecked(false);
    // With the box off, a single click still moves the current cell; only the opening of the
    // editor is held back.
    f.Click(0, kColumnEnd);
    EXPECT_EQ(f.session().cell, (CurrentCell{0, kColumnEnd}));
    EXPECT_FALSE(f.view().Editing());
    f.DoubleClick(0, kColumnEnd);
    ASSERT_TRUE(f.view().Editing());
    EXPECT_EQ(f.editor().text(), QStringLiteral("00:00:02,000"));
}

// The count is derived from the text, so click, Enter and double click are each tried and none may
// open an editor, though the cell still becomes current.
TEST(InPlaceEditor, TheCountColumnNeverGetsAnEditor) {
    ListFixture f(kRows);
    f.Click(1, kColumnCount);
    EXPECT_EQ(f.session().cell, (CurrentCell{1, kColumnCount}));
    EXPECT_FALSE(f.view().Editing());
    f.Key(Qt::Key_Return);
    EXPECT_FALSE(f.view().Editing());
    Control<QCheckBox>(&f.window(), "左键")->setChecked(false);
    f.DoubleClick(1, kColumnCount);
    EXPECT_FALSE(f.view().Editing());
    // Below the last row there is no cell to edit.
    QTest::mouseClick(f.view().viewport(), Qt::LeftButton, {},
                      QPoint(f.CellPoint(0, kColumnText).x(), f.view().viewport()->height() - 3));
    // A click on the empty area clears the current cell, giving row -1, instead of keeping the
    // last one.
    EXPECT_EQ(f.session().cell.row, -1);
    EXPECT_FALSE(f.view().Editing());
}

TEST(InPlaceEditor, TheWheelCommitsAndClosesTheEditor) {
    ListFixture f(kRows);
    f.Click(0, kColumnText);
    f.Type(QStringLiteral("们"));
    const QPoint at = f.CellPoint(1, kColumnText);
    // An angle delta of -120 is one wheel notch downwards. The event goes to the viewport because
    // the pointer is over row 1, not over the open editor in row 0.
    QWheelEvent wheel(at, f.view().viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view().viewport(), &wheel);
    EXPECT_FALSE(f.view().Editing());
    EXPECT_EQ(f.list().Row(0).text, "你好们");
}

TEST(InPlaceEditor, EscKeepsTheEditOpenAndAClickElsewhereCommitsWithoutTakingTheKeyboard) {
    ListFixture f(kRows);
    f.Click(2, kColumnText);
    f.Type(QStringLiteral("e"));
    f.Key(Qt::Key_Escape);
    // If Down reached the list, the current cell would move and the edit would close; the checks
    // below show that the editor keeps the key.
    f.Key(Qt::Key_Down);
    EXPECT_TRUE(f.view().Editing());
    EXPECT_EQ(f.session().cell, (CurrentCell{2, kColumnText}));

    QWidget* other = f.window().trackSelector()->editor();
    // Moving the focus with the mouse reason plays the part of a click on another control; losing
    // focus is what commits the edit.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(f.view().Editing());
    EXPECT_EQ(f.list().Row(2).text, "abcde");
    // After Enter the list view takes the focus back. Here it must not, or the control just
    // clicked would lose the keyboard.
    EXPECT_TRUE(other->hasFocus());
}

TEST(InPlaceEditor, OtherPagesCommitAnOpenEditThroughTheWindow) {
    ListFixture f(kRows);
    f.Click(0, kColumnEnd);
    f.editor().setText(QStringLiteral("00:00:03,000"));
    f.window().CommitOpenEdit();
    EXPECT_FALSE(f.view().Editing());
    // The new end lies after the next row's start of 00:00:02,500 and is still accepted, because a
    // time is checked only against the other time of its own row.
    EXPECT_EQ(f.list().Row(0).end, "00:00:03,000");
    // A second commit changes nothing and records nothing.
    f.window().CommitOpenEdit();
    // The editor is already closed at the second call, so the single undo step comes from the
    // first.
    EXPECT_EQ(f.session().history().UndoCount(), 1U);
}

} // namespace
} // namespace vorlane
