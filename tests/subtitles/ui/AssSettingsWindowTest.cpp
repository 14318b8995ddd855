// The ASS settings window: styles pasted and imported, the row menu, the fades, the close
// question, and an ASS save writing what the window holds.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "WindowTestSupport.h"
#include "subtitles/AssStyleList.h"
#include "subtitles/ui/AssSettingsWindow.h"
#include "subtitles/ui/SavePage.h"
#include "support/Folders.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// A full style line whose name is not among the two styles the window starts with, so importing it
// appends a row instead of replacing one.
constexpr const char* kCustom =
    "Style: Custom,黑体,40,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100.0,100.0,0.0,"
    "0.0,1,2,0,2,10,10,10,1";

// Reads the first column from top to bottom, so a comparison checks the order of the styles as
// well as their names.
QStringList Names(QTreeWidget* list) {
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        names << list->topLevelItem(i)->text(0);
    }
    return names;
}

// Starts a whole main window for each test and keeps pointers to the parts under test. The
// pointers are borrowed from the window and never deleted here.
class AssWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before Start, since the window takes its values from the config. Just the
        // fade-out is set; the fade-in is left out so that its default can be seen.
        test::WriteConfig(fixture.programFolder(),
                          {"[赞助我]", "首次打开=假", "[ASS]", "浅出=200"});
        window = &fixture.Start();
        ass = window->assSettingsWindow();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use `ass`
        // without checking it.
        ASSERT_NE(ass, nullptr);
        list = Control<QTreeWidget>(ass, "列表框");
        edit = Control<QLineEdit>(ass, "编辑框");
    }

    void Click(const char* name) {
        QTest::mouseClick(Control<QPushButton>(ass, name), Qt::LeftButton);
    }

    // Picks item `index` of the row menu of row `row`.
    void RowMenu(int row, int index) {
        // The row is made current by hand because the request below carries the same fixed point
        // each time and so cannot say which row is meant.
        list->setCurrentItem(list->topLevelItem(row));
        emit list->customContextMenuRequested(QPoint(5, 5));
        auto* menu = Control<QMenu>(ass, "行菜单");
        // An ASSERT in a helper leaves the helper, not the test: the menu action is skipped, and
        // the checks in the test then fail as well.
        ASSERT_TRUE(menu->isVisible());
        menu->actions().at(index)->trigger();
        // Triggering an action from code does not close the popup, so it is hidden before the next
        // step uses the window.
        menu->hide();
    }

    test::WindowFixture fixture;
    MainWindow* window = nullptr;
    AssSettingsWindow* ass = nullptr;
    QTreeWidget* list = nullptr;
    QLineEdit* edit = nullptr;
};

// The window exists from the start but stays hidden until the button is clicked. 200 comes from
// the config written in SetUp, 120 is the value used when the key is absent, and the ticked box
// means that closing asks no question.
TEST_F(AssWindow, TheButtonShowsTheWindowFilledFromTheConfig) {
    EXPECT_FALSE(ass->isVisible());
    QTest::mouseClick(Control<QPushButton>(window, "ASS设置"), Qt::LeftButton);
    EXPECT_TRUE(ass->isVisible());
    EXPECT_EQ(ass->windowTitle(), QStringLiteral("ASS设置"));
    EXPECT_EQ(Names(list), (QStringList{"Default", "Default-Head"}));
    EXPECT_EQ(Control<QLineEdit>(ass, "淡入")->text(), QStringLiteral("120"));
    EXPECT_EQ(Control<QLineEdit>(ass, "浅出")->text(), QStringLiteral("200"));
    EXPECT_TRUE(Control<QCheckBox>(ass, "选择框1")->isChecked());
}

TEST_F(AssWindow, PasteTakesOnlyAStyleLineAndImportReplacesOrAppends) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const struct {
        const char* clipboard;
        const char* edit;
    } pastes[] = {
        {"style: lower case", ""},
        {"Dialogue: 0,0:00:01.00", ""},
        {kCustom, kCustom},
    };
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.clipboard);
        // Emptied before each paste, so a refused text shows as an empty box and not as the text
        // of the round before.
        edit->clear();
        clipboard->setText(QString::fromUtf8(p.clipboard));
        Click("粘贴");
        EXPECT_EQ(edit->text(), QString::fromUtf8(p.edit));
    }
    // A successful import also clears the box, ready for the next style.
    Click("导入");
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(Names(list), (QStringList{"Default", "Default-Head", "Custom"}));

    // A style of an existing name replaces that row's fields.
    edit->setText(QStringLiteral("Style: Default,宋体,30,&H00FFFFFF"));
    Click("导入");
    EXPECT_EQ(Names(list), (QStringList{"Default", "Default-Head", "Custom"}));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("宋体,30,&H00FFFFFF"));
    EXPECT_EQ(ass->styles().Styles()[0].fields, "宋体,30,&H00FFFFFF");
}

// Item 0 moves the row up, 1 moves it down and 2 deletes it. Each call works on the order the
// previous one left: after the move up, row 0 is Default-Head, so deleting it leaves Default.
TEST_F(AssWindow, TheRowMenuMovesAndDeletesRows) {
    RowMenu(1, 1); // move down the last row: nothing
    EXPECT_EQ(Names(list), (QStringList{"Default", "Default-Head"}));
    RowMenu(1, 0); // move up
    EXPECT_EQ(Names(list), (QStringList{"Default-Head", "Default"}));
    RowMenu(0, 2); // delete
    EXPECT_EQ(Names(list), (QStringList{"Default"}));
}

TEST_F(AssWindow, TheCloseQuestionDecidesWhetherTheChangesAreKept) {
    auto* noQuestion = Control<QCheckBox>(ass, "选择框1");
    // The box starts ticked, so this click turns the question on. The choice goes into the config
    // at once, without waiting for the window to close.
    QTest::mouseClick(noQuestion, Qt::LeftButton);
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "ASS", "无提示窗口"), "假");

    ass->ShowWindow();
    RowMenu(0, 2);
    // The answer must be queued before close(), which asks the question while it runs.
    fixture.prompter().QueueYesNo(false); // No: the config's styles come back
    ass->close();
    EXPECT_FALSE(ass->isVisible());
    EXPECT_EQ(fixture.prompter().questions(), QStringList{QStringLiteral("是否保存字幕样式")});
    EXPECT_EQ(Names(list), (QStringList{"Default", "Default-Head"}));

    // The answer No has brought both styles back, so this second round starts from the same two
    // rows as the first.
    ass->ShowWindow();
    RowMenu(0, 2);
    fixture.prompter().QueueYesNo(true);
    ass->close();
    EXPECT_EQ(Names(list), (QStringList{"Default-Head"}));
    // Read back from the config file, not from the window, to prove that the answer Yes really
    // stored the change.
    EXPECT_EQ(LoadAssStyles(window->session().configPath()).Count(), 1);

    // Ticked again: no question, the styles are stored.
    QTest::mouseClick(noQuestion, Qt::LeftButton);
    ass->ShowWindow();
    edit->setText(QString::fromUtf8(kCustom));
    Click("导入");
    ass->close();
    // Still the two questions from before, so the third close asked nothing.
    EXPECT_EQ(fixture.prompter().questions().size(), 2);
    // Default-Head, kept by the second close, and Custom, imported just now.
    EXPECT_EQ(LoadAssStyles(window->session().configPath()).Count(), 2);
    EXPECT_TRUE(fixture.prompter().unexpected().isEmpty());
}

// The window is neither shown nor closed here, so its edits have not gone through the close that
// stores them. The save must take styles and fades from the window as it stands.
TEST_F(AssWindow, AnASSSaveWritesTheWindowsStylesAndFades) {
    const std::string out = fixture / "out/";
    CreateFolderPath(out);
    AppSession& session = window->session();
    session.source.currentDraftName = "样片";
    session.source.sourcePrefix = "草稿：";
    // Two tracks of one row each. The list holds the first, as the shown track, and the second can
    // reach the file only from the store.
    session.source.store.All() = {"00:00:01,000||00:00:02,000||一",
                                  "00:00:03,000||00:00:04,000||二"};
    session.source.currentTrack = 1;
    session.list.LoadTrack(session.source.store.Get(1));

    edit->setText(QString::fromUtf8(kCustom));
    Click("导入");
    // The order becomes Default, Custom, Default-Head. Styles are handed out by position, so track
    // 2 will get Custom.
    RowMenu(2, 0); // Custom becomes the second style
    auto* fadeIn = Control<QLineEdit>(ass, "淡入");
    fadeIn->clear(); // an emptied box holds 0 at once
    EXPECT_EQ(fadeIn->text(), QStringLiteral("0"));

    const std::string file = out + "样片.ass";
    // Taken after the edits, since it gathers what the window holds at this moment; just the
    // folder is then replaced by the test's own.
    SaveSettings settings = window->savePage()->CurrentSaveSettings();
    settings.saveFolder = out;
    SaveSubtitles(SubtitleFormat::Ass, session.source, session.list, settings, session.reports());
    const std::string text = test::ReadAll(file);
    EXPECT_NE(text.find("Style: Custom,黑体,40"), std::string::npos) << text;
    // The number after "Dialogue:" is the track, the style is the one at the track's position, and
    // \fad holds the two boxes: 0 from the emptied one and 200 from the config.
    EXPECT_NE(text.find("Dialogue: 1,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\fad(0,200)}一"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Dialogue: 2,0:00:03.00,0:00:04.00,Custom,,0,0,0,,{\\fad(0,200)}二"),
              std::string::npos)
        << text;
}

} // namespace
} // namespace vorlane
