// The correction tab: search steps through the list's rows by selecting them; filter and
// replace rewrite every track of the source as one undoable step.
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "WindowTestSupport.h"
#include "editing/EditHistory.h"
#include "editing/EditingFixtures.h"
#include "editing/ui/CorrectionPage.h"
#include "editing/ui/SubtitleTableModel.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// The row the list view shows selected, -1 for none.
int ViewRow(MainWindow& window) {
    const QModelIndexList rows = window.listView()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void Click(MainWindow& window, const char* name) {
    QTest::mouseClick(Control<QPushButton>(&window, name), Qt::LeftButton);
}

TEST(CorrectionSearch, StepsDownAndUpFromTheSelectedRowWithoutWrapping) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    test::Fill(window.session().list, {test::R("00:00:01,000", "00:00:02,000", "一"),
                                       test::R("00:00:02,000", "00:00:03,000", "二abc"),
                                       test::R("00:00:03,000", "00:00:04,000", "三"),
                                       test::R("00:00:04,000", "00:00:05,000", "四abc"),
                                       test::R("00:00:05,000", "00:00:06,000", "五")});
    auto* text = Control<QLineEdit>(&window, "搜索文本");

    // No row selected: the search starts before the first row.
    QTest::keyClicks(text, QStringLiteral("abc"));
    Click(window, "下搜索");
    EXPECT_EQ(ViewRow(window), 1);
    EXPECT_EQ(window.session().list.SelectedRow(), 1);

    window.listView()->selectRow(2);
    text->clear();
    QTest::keyClicks(text, QStringLiteral("abc")); // starts from the selected third row
    const struct {
        const char* button;
        int selected;
    } steps[] = {{"下搜索", 3}, {"下搜索", 3}, {"上搜索", 1}, {"上搜索", 1}};
    for (const auto& step : steps) {
        Click(window, step.button);
        EXPECT_EQ(ViewRow(window), step.selected) << step.button;
    }
    // Letter case counts.
    text->setText(QStringLiteral("ABC"));
    Click(window, "下搜索");
    EXPECT_EQ(ViewRow(window), 1);

    // Enter in the box searches down; the end of the matches is said.
    text->setText(QStringLiteral("abc"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(ViewRow(window), 3);
    EXPECT_FALSE(test::StatusText(window).contains(QStringLiteral("没有找到")));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(ViewRow(window), 3);
    EXPECT_TRUE(test::WaitFor([&] {
        return test::StatusText(window).contains(QStringLiteral("搜索：没有找到更多“abc”"));
    })) << test::StatusText(window).toStdString();
}

// A window showing a source of two tracks, as a finished read leaves it.
class CorrectionTracks : public ::testing::Test {
protected:
    CorrectionTracks() {
        test::Read(session.source, session.list,
                   {"00:00:01,000||00:00:02,000||啊我们走吧\r\n"
                    "00:00:03,000||00:00:04,000||ABC和abc",
                    "00:00:05,000||00:00:06,000||好啊abc"});
        before = session.source;
    }

    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    AppSession& session = window.session();
    SourceState before;
};

TEST_F(CorrectionTracks, FilterDeletesTheWordFromEveryTrackAfterTheOpenEditAsOneStep) {
    // The open edit reaches the list before the filter reads it.
    window.SetCommitOpenEdit([this] { session.list.SetText(1, "啊啊改过"); });

    auto* filter = Control<QComboBox>(&window, "过滤文本");
    ASSERT_EQ(filter->count(), 23);
    EXPECT_EQ(filter->itemText(0), QString());
    EXPECT_EQ(filter->itemText(1), QStringLiteral("啊"));
    EXPECT_EQ(filter->itemText(22), QStringLiteral("我觉得"));
    filter->setCurrentIndex(1);
    Click(window, "应用1");

    EXPECT_EQ(test::Texts(session.list), (std::vector<std::string>{"我们走吧", "改过"}));
    EXPECT_EQ(session.list.Cell(0, kColumnCount), "4");
    EXPECT_EQ(session.list.Cell(0, kColumnStart), "00:00:01,000");
    EXPECT_EQ(session.source.store.Get(2), "00:00:05,000||00:00:06,000||好abc");
    EXPECT_EQ(window.listModel()->rowCount(), 2);

    EXPECT_EQ(session.history().UndoCount(), 1u);
    // The status bar says how much changed: both rows of track 1 and the row of track 2.
    EXPECT_TRUE(test::WaitFor([&] {
        return test::StatusText(window).contains(
            QStringLiteral("过滤：3 行字幕已修改，共 2 条字幕轨"));
    })) << test::StatusText(window).toStdString();
    session.history().Undo();
    EXPECT_EQ(session.source.store.Get(2), before.store.Get(2));
    EXPECT_EQ(test::Texts(session.list), (std::vector<std::string>{"啊我们走吧", "啊啊改过"}));

    // The empty entry filters nothing and records nothing.
    window.SetCommitOpenEdit({});
    filter->setCurrentIndex(0);
    Click(window, "应用1");
    EXPECT_EQ(test::Texts(session.list), (std::vector<std::string>{"啊我们走吧", "啊啊改过"}));
    EXPECT_EQ(session.history().UndoCount(), 0u);
}

TEST_F(CorrectionTracks, ReplaceChangesEveryCaseInEveryTrackAndUndoesAsOneStep) {

    Control<QLineEdit>(&window, "换1")->setText(QStringLiteral("ABC"));
    Control<QLineEdit>(&window, "换2")->setText(QStringLiteral("x"));
    Click(window, "应用2");
    EXPECT_EQ(test::Texts(session.list), (std::vector<std::string>{"啊我们走吧", "x和x"}));
    EXPECT_EQ(session.source.store.Get(2), "00:00:05,000||00:00:06,000||好啊x");
    EXPECT_EQ(session.history().UndoCount(), 1u);

    session.history().Undo();
    EXPECT_EQ(session.source, before);
    EXPECT_EQ(test::Texts(session.list), (std::vector<std::string>{"啊我们走吧", "ABC和abc"}));

    EXPECT_TRUE(test::WaitFor([&] {
        return test::StatusText(window).contains(
            QStringLiteral("替换：2 行字幕已修改，共 2 条字幕轨"));
    })) << test::StatusText(window).toStdString();
    Control<QLineEdit>(&window, "换1")->setText(QStringLiteral("不在"));
    Click(window, "应用2");
    EXPECT_TRUE(test::WaitFor(
        [&] { return test::StatusText(window).contains(QStringLiteral("替换：没有字幕被修改")); }));
    session.history().Undo();

    // An empty find text replaces nothing.
    Control<QLineEdit>(&window, "换1")->clear();
    Click(window, "应用2");
    EXPECT_EQ(session.history().UndoCount(), 0u);
}

} // namespace
} // namespace vorlane
