/*
 * Checks the pixel rules by which the main window places its list, buttons, search controls and
 * docked draft table. A test starts a window, changes its size, style, font size or full-screen
 * state through the real controls, and compares the widgets with sums worked out from the window's
 * size. Window sizes may settle later than the call that asks for them, so tests wait for the size
 * before they measure. Tests that need exact list heights call CompactPages first, because the
 * height of the tab pages takes room from the list.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "WindowTestSupport.h"
#include "app/ui/PreferencesPage.h"
#include "app/ui/WindowLayout.h"
#include "editing/EditingFixtures.h"
#include "editing/ui/QuickButtons.h"
#include "editing/ui/SubtitleView.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// expected differs from size where the window must refuse the size and return to its minimum. The
// result is false if that size is not reached within two seconds.
bool ResizeTo(MainWindow& window, QSize size, QSize expected) {
    window.resize(size);
    return test::WaitFor([&] { return window.size() == expected; }, 2000);
}

// A selection in one of the preferences' drop-downs, as the user makes it.
void Choose(MainWindow& window, const char* name, int index) {
    auto* box = Control<QComboBox>(&window, name);
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(index);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // sent by hand.
    emit box->activated(index);
}

// Tab pages as low as those of the form the layout rules were made for.
void CompactPages(MainWindow& window) {
    window.tabs()->setFixedHeight(80);
    // Lets the new height pass through the layout before a test measures anything.
    QCoreApplication::processEvents();
}

void ShowRows(MainWindow& window, int rows) {
    std::vector<std::string> lines;
    for (int i = 0; i < rows; ++i) {
        lines.push_back("00:00:01,000||00:00:02,000||行");
    }
    std::string snapshot;
    // The rows are joined with \r\n between them and none after the last, the form of a list
    // snapshot.
    for (const auto& line : lines) {
        snapshot += (snapshot.empty() ? "" : "\r\n") + line;
    }
    test::Read(window.session().source, window.session().list, {snapshot});
}

TEST(WindowLayout, TheListAndTheQuickButtonsFollowEveryResize) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    CompactPages(window);
    SubtitleView& list = *window.subtitleView();
    QuickButtons& group = *list.quickButtons();
    // Grows the window and then shrinks it, so the rules are seen to hold both ways.
    const QSize sizes[] = {{625, 515}, {900, 700}, {700, 560}};
    for (const QSize& size : sizes) {
        ASSERT_TRUE(ResizeTo(window, size, size));
        // At 625 by 515 the list is 340 high and 600 wide; at 900 by 700 it is 525 high and 875
        // wide.
        EXPECT_EQ(list.height(), size.height() - 175) << size.width();
        EXPECT_EQ(list.width(), size.width() - 25) << size.width();
        // Puts the group's right edge two pixels past the right edge of the last column, wherever
        // the columns end.
        EXPECT_EQ(group.x(), list.x() + list.ColumnsWidth() - group.width() + 2) << size.width();
        EXPECT_EQ(group.y(), list.y() + 2) << "the group's top stays where it was";
    }
    // The list lies below the row of save buttons.
    EXPECT_GT(list.y(), window.editModeButton()->mapTo(list.parentWidget(), QPoint(0, 0)).y());
}

TEST(WindowLayout, TallerTabPagesNeverPushTheListUnderTheStatusBar) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    window.tabs()->setFixedHeight(180);
    ASSERT_TRUE(ResizeTo(window, {700, 600}, {700, 600}));
    SubtitleView& list = *window.subtitleView();
    const int bottom = list.mapTo(&window, QPoint(0, list.height())).y();
    // With low pages the list would be 600 - 175 = 425 high; the taller pages must take their room
    // from it.
    EXPECT_LT(list.height(), 600 - 175);
    EXPECT_LE(bottom, window.statusBar()->y());
    // Together with the check above, this leaves a gap of 0 to 3 pixels over the status bar.
    EXPECT_GE(bottom, window.statusBar()->y() - 3) << "the list still reaches down to it";
}

TEST(WindowLayout, AWindowShrunkBelowItsStyleSnapsBack) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    CompactPages(window);
    EXPECT_EQ(window.size(), QSize(625, 515));
    // 500 by 400 is asked for, but the small style's 625 by 515 is what must come.
    EXPECT_TRUE(ResizeTo(window, {500, 400}, {625, 515}));

    Choose(window, "窗口样式", 1);
    // The larger style raises the minimum as well as the size, so a later shrink stops at 800 by
    // 750 and no longer at 625 by 515.
    EXPECT_EQ(window.minimumSize(), QSize(800, 750));
    EXPECT_TRUE(test::WaitFor([&] { return window.size() == QSize(800, 750); }));
    EXPECT_TRUE(ResizeTo(window, {500, 400}, {800, 750}));
    EXPECT_EQ(window.subtitleView()->height(), 750 - 175);

    // Back to the small style from a larger window: the style's size, not the old one.
    ASSERT_TRUE(ResizeTo(window, {1000, 820}, {1000, 820}));
    Choose(window, "窗口样式", 0);
    EXPECT_TRUE(test::WaitFor([&] { return window.size() == QSize(625, 515); }));
    // The choice is also stored in the settings, as the index of the drop-down.
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "偏好", "窗样"), "0");
}

TEST(WindowLayout, TheFontSizeTableSetsTheColumnsAndTheFonts) {
    const struct {
        int index;
        int pointSize;
        int timeWidth;
        int countWidth;
    } table[] = {{2, 13, 114, 46}, {1, 12, 105, 44}, {0, 11, 105, 42}};
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    SubtitleView& list = *window.subtitleView();
    for (const auto& row : table) {
        Choose(window, "字号", row.index);
        EXPECT_EQ(list.columnWidth(kColumnStart), row.timeWidth) << row.index;
        EXPECT_EQ(list.columnWidth(kColumnEnd), row.timeWidth) << row.index;
        EXPECT_EQ(list.columnWidth(kColumnCount), row.countWidth) << row.index;
        EXPECT_EQ(list.font().pointSize(), row.pointSize) << row.index;
        EXPECT_EQ(list.editor()->font().pointSize(), row.pointSize) << row.index;
        // The columns leave 4 pixels of the list free while no bar is needed; a bar takes the 17
        // more that make up 21.
        EXPECT_EQ(list.width() - list.ColumnsWidth(), 21 - 17) << "the empty list needs no bar";
    }
}

TEST(WindowLayout, TheTextColumnGivesUpSeventeenPixelsOnlyWhenTheRowsNeedAScrollBar) {
    const ListFontSize& small = *WindowLayout::FontSizeOf(0);
    const ListFontSize& large = *WindowLayout::FontSizeOf(2);
    // An index past the three sizes gives a null pointer, so only the known indexes 0 and 2 are
    // dereferenced above.
    EXPECT_EQ(WindowLayout::FontSizeOf(3), nullptr);
    // A list 340 high holds 13 rows of 24 under a header of 28.
    EXPECT_EQ(WindowLayout::TextColumnWidth(600, 340, 13, 252, small), 344);
    // 28 + 13 × 24 is exactly 340 and still fits, which leaves 600 - 252 - 21 + 17 = 344 for the
    // text. A 14th row needs 364, so the 17 pixels go to the bar: 327.
    EXPECT_EQ(WindowLayout::TextColumnWidth(600, 340, 14, 252, small), 327);
    // 11 rows of 27 under a header of 31 fit; 12 do not.
    EXPECT_EQ(WindowLayout::TextColumnWidth(600, 340, 11, 274, large), 322);
    // 31 + 12 × 27 = 355 passes 340, so the width is 600 - 274 - 21 = 305.
    EXPECT_EQ(WindowLayout::TextColumnWidth(600, 340, 12, 274, large), 305);

    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    SubtitleView& list = *window.subtitleView();
    ShowRows(window, 5);
    const int few = list.columnWidth(kColumnText);
    // The same sum in a real window: the list is 600 wide, the fixed columns take 252, and 344 is
    // left for the text.
    EXPECT_EQ(few, 600 - 105 - 105 - 42 - 21 + 17);
    ShowRows(window, 100);
    EXPECT_EQ(list.columnWidth(kColumnText), few - 17);
}

TEST(WindowLayout, FullScreenHidesTheStatusBarAndTheButtonBringsTheWindowBack) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    CompactPages(window);
    QPushButton* button = Control<QPushButton>(&window, "编辑模式");
    EXPECT_EQ(button->text(), QStringLiteral("全屏"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("退出"));
    // The window system may switch to full screen after the click returns, so sizes are read only
    // once the layout counts it.
    ASSERT_TRUE(test::WaitFor([&] { return window.windowLayout().CountsAsFullScreen(); }));
    EXPECT_FALSE(window.statusBar()->isVisible());
    SubtitleView& list = *window.subtitleView();
    // Full screen has margins of its own, 20 and 125 in place of 25 and 175.
    EXPECT_EQ(list.width(), window.width() - 20);
    EXPECT_EQ(list.height(), window.height() - 125);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("全屏"));
    // Leaving full screen must bring back both the size and the normal margins, which the list
    // height below proves.
    ASSERT_TRUE(test::WaitFor([&] { return window.size() == QSize(625, 515); }));
    EXPECT_TRUE(window.statusBar()->isVisible());
    EXPECT_EQ(list.height(), 515 - 175);
}

TEST(WindowLayout, TheStylesWidenTheSearchAndMigrationControls) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    const auto width = [&](const char* name) {
        QWidget* control = Control<QWidget>(&window, name);
        // A control that is not found gives -1, so the check fails with a clear number instead of
        // reading through a null pointer.
        return control ? control->width() : -1;
    };
    // Right after the style is applied, its own widths hold.
    EXPECT_EQ(width("分组框4"), 148);
    EXPECT_EQ(width("过滤文本"), 90);
    EXPECT_EQ(width("换2"), 73);
    EXPECT_EQ(width("导入路径"), 240);
    EXPECT_EQ(width("迁移目标"), 510);

    // A resize stretches the search group and the migration targets with the window.
    ASSERT_TRUE(ResizeTo(window, {725, 560}, {725, 560}));
    // At a width of 725 the search group gets 280, its text box 237, the migration target 610 and
    // the import target 340.
    EXPECT_EQ(width("分组框3"), 725 - 445);
    EXPECT_EQ(width("搜索文本"), 725 - 445 - 43);
    EXPECT_EQ(width("迁移目标"), 725 - 115);
    EXPECT_EQ(width("导入目标"), 725 - 385);

    Choose(window, "窗口样式", 1);
    EXPECT_EQ(width("分组框4"), 170);
    EXPECT_EQ(width("导入模式"), 295);
    ASSERT_TRUE(ResizeTo(window, {850, 760}, {850, 760}));
    // The larger style keeps more fixed room beside the group, 578 in place of 445, so a width of
    // 850 leaves 272 for it.
    EXPECT_EQ(width("分组框3"), 850 - 578);
    EXPECT_EQ(width("搜索文本"), 850 - 578 - 44);
    EXPECT_EQ(width("导入目标"), 850 - 474);
}

TEST(WindowLayout, TheDraftTableWindowKeepsToTheRightEdge) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    WindowLayout& layout = window.windowLayout();
    // Both calls come before any table window is set and must then do nothing.
    layout.DockDraftTable(true); // nothing to dock yet
    layout.RaiseTogether();

    QWidget table;
    table.resize(262, 515);
    table.show();
    layout.SetDraftTableWindow(&table);
    // Moving the main window has to bring the table along, though the table itself is not moved
    // here.
    window.move(40, 60);
    ASSERT_TRUE(test::WaitFor([&] { return window.pos() == QPoint(40, 60); }));
    const QRect main = window.frameGeometry();
    // The table stands 2 pixels to the right of the main window's frame and 5 above its top.
    EXPECT_EQ(table.pos(), QPoint(main.x() + main.width() + 2, main.y() - 5));

    ASSERT_TRUE(ResizeTo(window, {700, 600}, {700, 600}));
    // Frames are compared, not the inner sizes, so the two windows match in height with their
    // title bars.
    EXPECT_EQ(table.frameGeometry().height(), window.frameGeometry().height());
    // QRect::right() is x + width - 1, so 1 is added to reach the edge and 2 for the gap, the same
    // place as in the check above.
    EXPECT_EQ(table.pos().x(), window.frameGeometry().right() + 1 + 2);
}

} // namespace
} // namespace vorlane
