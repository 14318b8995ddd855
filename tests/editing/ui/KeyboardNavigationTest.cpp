/*
 * Drives the subtitle list by keyboard through arrow keys and Enter. A test sets the current cell
 * straight in the session, sends key events through ListFixture, then checks the session cell, the
 * selected row, the editor or the painted pixels. Keys go to whatever widget has the focus, so the
 * order of presses decides whether the list or its open editor receives them.
 */
#include <QImage>

#include "ListTestSupport.h"

namespace vorlane {
namespace {

using test::ListFixture;

const std::vector<std::string> kRows = {
    "00:00:01,000||00:00:02,000||一",
    "00:00:02,000||00:00:03,000||二",
    "00:00:03,000||00:00:04,000||三",
};

struct ColumnStep {
    const char* name;
    int from;
    Qt::Key key;
    int to;
};

TEST(KeyboardNavigation, LeftAndRightCycleTheColumns) {
    // Columns are 0 hidden, 1 start, 2 end, 3 count, 4 text. Hidden and count can be left but are
    // not landed on: Right from 2 gives 4, and Left from 0 gives -1.
    const ColumnStep steps[] = {
        {"start right to end", 1, Qt::Key_Right, 2},
        {"end right skips the count", 2, Qt::Key_Right, 4},
        {"count right to text", 3, Qt::Key_Right, 4},
        {"text right wraps to start", 4, Qt::Key_Right, 1},
        {"hidden right to start", 0, Qt::Key_Right, 1},
        {"start left wraps to text", 1, Qt::Key_Left, 4},
        {"end left to start", 2, Qt::Key_Left, 1},
        {"count left to end", 3, Qt::Key_Left, 2},
        {"text left skips the count", 4, Qt::Key_Left, 2},
        {"hidden left leaves no column", 0, Qt::Key_Left, -1},
    };
    ListFixture f(kRows);
    for (const ColumnStep& step : steps) {
        f.session().cell = {1, step.from};
        f.Key(step.key);
        EXPECT_EQ(f.session().cell, (CurrentCell{1, step.to})) << step.name;
        EXPECT_FALSE(f.view().Editing()) << step.name;
    }
}

TEST(KeyboardNavigation, UpAndDownStopAtTheEndsAndTakeTheSelectionAlong) {
    ListFixture f(kRows);
    f.session().cell = {0, kColumnText};
    f.Key(Qt::Key_Up);
    EXPECT_EQ(f.session().cell, (CurrentCell{0, kColumnText}));
    EXPECT_EQ(f.list().SelectedRow(), 0);
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Down);
    EXPECT_EQ(f.session().cell.row, 2);
    EXPECT_EQ(f.list().SelectedRow(), 2);
    f.Key(Qt::Key_Down);
    EXPECT_EQ(f.session().cell.row, 2);
    f.Key(Qt::Key_Up);
    EXPECT_EQ(f.session().cell.row, 1);
    EXPECT_EQ(f.list().SelectedRow(), 1);
    // Before any click the cell is the hidden column of row 0: any key brings it to the text.
    f.session().cell = {0, kColumnHidden};
    f.Key(Qt::Key_Down);
    EXPECT_EQ(f.session().cell, (CurrentCell{1, kColumnText}));
}

TEST(KeyboardNavigation, EnterOpensTheEditorOnTheCurrentCell) {
    ListFixture f(kRows);
    f.session().cell = {2, kColumnStart};
    f.Key(Qt::Key_Right);
    f.Key(Qt::Key_Return);
    ASSERT_TRUE(f.view().Editing());
    EXPECT_EQ(f.editor().text(), QStringLiteral("00:00:04,000"));
    EXPECT_EQ(f.editor().geometry(), f.CellRect(2, kColumnEnd));
    // This Return reaches the editor and closes it. The next one can reopen it only if closing
    // gave the focus back to the list.
    f.Key(Qt::Key_Return);
    EXPECT_FALSE(f.view().Editing());
    // Enter on the list again reopens it.
    f.Key(Qt::Key_Return);
    EXPECT_TRUE(f.view().Editing());
}

TEST(KeyboardNavigation, TheOutlineFollowsLeftAndRightAndGoesWithUpAndDown) {
    ListFixture f(kRows);
    f.session().cell = {0, kColumnText};
    f.Key(Qt::Key_Down);
    // Down selects row 1 and keeps the text column; Right then wraps to the start column, which
    // draws the outline there.
    f.Key(Qt::Key_Right);
    ASSERT_EQ(f.view().outlinedCell(), (CurrentCell{1, kColumnStart}));

    // The white pen runs 2 pixels inside the cell of the selected (blue) row.
    const auto pixel = [&](int row, int column) {
        // Three pixels in from the left at mid-height falls on the outline's vertical stroke. Each
        // call grabs the viewport anew, so it sees the latest painting.
        const QRect cell = f.CellRect(row, column);
        return f.view().viewport()->grab().toImage().pixelColor(cell.left() + 3, cell.center().y());
    };
    const QColor blue(0, 120, 215);
    EXPECT_EQ(pixel(1, kColumnStart), QColor(Qt::white));
    EXPECT_EQ(pixel(1, kColumnEnd), blue);

    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.view().outlinedCell(), (CurrentCell{1, kColumnEnd}));
    EXPECT_EQ(pixel(1, kColumnStart), blue) << "the old outline is painted over";
    EXPECT_EQ(pixel(1, kColumnEnd), QColor(Qt::white));

    // Moving to another row drops the outline, so the newly selected row 2 shows plain blue where
    // a stroke would be.
    f.Key(Qt::Key_Down);
    EXPECT_EQ(f.view().outlinedCell().row, -1);
    EXPECT_EQ(pixel(2, kColumnText), blue);
}

} // namespace
} // namespace vorlane
