/*
 * Drives the save commands of a started window, mostly through clicks and keys on its own widgets,
 * and compares the written files with expected text, byte for byte except for ASS. Each test
 * starts from two rows put into the session by hand, so no draft has to be read first. A save
 * takes its rows and file name from the session, its folder from the path box and its format from
 * the style box or a menu entry; the outcome then shows in the status line. Dialogs are answered
 * by the fixture's prompter, whose answers have to be queued before the action that asks.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "WindowTestSupport.h"
#include "settings/SettingsFile.h"
#include "subtitles/ui/AssSettingsWindow.h"
#include "subtitles/ui/SavePage.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// SRT starts with a byte order mark, which the plain text, timed text and lyrics expected further
// down do not have. The row text `第一行（hh）第二行` holds its line break as the marker `（hh）`, and here
// it becomes a real CRLF because 保留 is not ticked. A blank line separates the cues, but none
// follows the last one.
constexpr const char* kSrtBody = "\xEF\xBB\xBF"
                                 "1\r\n00:00:01,000 --> 00:00:02,500\r\n第一行\r\n第二行\r\n\r\n"
                                 "2\r\n00:00:03,000 --> 00:00:04,000\r\n尾句\r\n";

// A started window whose list holds two rows of a source named "样片", saving into `out/`.
class SaveCommands : public ::testing::Test {
protected:
    // The config has to be on disk before Start(), which restores the save path from it. The
    // `out/` folder is created here because a save into a missing folder fails instead of creating
    // it.
    void SetUp() override {
        const std::string folderLine = "路径=" + out_;
        test::WriteConfig(fixture_.programFolder(), {"[保存]", folderLine});
        window_ = &fixture_.Start();
        CreateFolderPath(out_);
        AppSession& session = window_->session();
        session.source.currentDraftName = "样片";
        session.source.sourcePrefix = "草稿：";
        session.source.store.Resize(1);
        session.source.currentTrack = 1;
        session.list.AppendRow(
            SubtitleRow::Make("00:00:01,000", "00:00:02,500", "第一行（hh）第二行"));
        session.list.AppendRow(SubtitleRow::Make("00:00:03,000", "00:00:04,000", "尾句"));
    }

    // The order of these members matters: `out_` is initialized from `fixture_`, so `fixture_`
    // must be declared first.
    test::WindowFixture fixture_;
    std::string out_ = fixture_ / "out/";
    MainWindow* window_ = nullptr;
};

TEST_F(SaveCommands, TheSaveButtonWritesTheChosenFormatIntoTheSaveFolder) {
    QTest::mouseClick(Control<QPushButton>(window_, "保存"), Qt::LeftButton);
    EXPECT_EQ(test::ReadAll(out_ + "样片.srt"), kSrtBody);
    // The file is read straight after the click, while the status line is polled because its text
    // may appear later.
    EXPECT_TRUE(test::WaitFor([&] {
        return test::StatusText(*window_) == QStringLiteral(" 草稿：样片.srt  保存成功！");
    }));

    // The keep-line-breaks box is read at the moment of the save.
    QTest::mouseClick(Control<QCheckBox>(window_, "保留"), Qt::LeftButton);
    EXPECT_EQ(test::ConfigValue(fixture_.programFolder(), "偏好", "保留"), "真");
    auto* format = Control<QComboBox>(window_, "保存样式");
    format->setFocus();
    // A key press counts as the user's own choice in a combo box, which setCurrentIndex() would
    // not: Qt emits activated() only for user interaction.
    QTest::keyClick(format, Qt::Key_End); // timed text, the last item
    EXPECT_EQ(test::ConfigValue(fixture_.programFolder(), "保存", "样式"), "5");
    QTest::mouseClick(Control<QPushButton>(window_, "保存"), Qt::LeftButton);
    // Timed text has a name of its own beside the plain text file.
    EXPECT_EQ(test::ReadAll(out_ + "样片(带轴).txt"),
              "00:00:01,000 --> 00:00:02,500 第一行\\n第二行\r\n"
              "00:00:03,000 --> 00:00:04,000 尾句");

    // A save folder that is gone: nothing is written and the success shown before gives way
    // to why.
    const std::string gone = fixture_ / "gone";
    // The box gets the path with a trailing slash, but the failure message names the folder
    // without it. Key_Home below returns the format to SRT, which is why the message says
    // `样片.srt`.
    Control<QLineEdit>(window_, "保存路径")->setText(QString::fromStdString(gone + "/"));
    format->setFocus();
    QTest::keyClick(format, Qt::Key_Home);
    QTest::mouseClick(Control<QPushButton>(window_, "保存"), Qt::LeftButton);
    EXPECT_FALSE(IsFolder(gone));
    EXPECT_TRUE(test::WaitFor([&] {
        return test::StatusText(*window_).toStdString() ==
               " 草稿：样片.srt  保存失败(文件夹不存在：" + gone + ")！";
    })) << test::StatusText(*window_).toStdString();
}

TEST_F(SaveCommands, TheArrowButtonsPopUpTheSixFormatsAndSaveInTheOneChosen) {
    QTest::mouseClick(Control<QPushButton>(window_, "三角2"), Qt::LeftButton);
    auto* menu = Control<QMenu>(window_, "保存菜单");
    ASSERT_TRUE(menu->isVisible());
    QStringList items;
    for (QAction* action : menu->actions()) {
        items.append(action->text());
    }
    EXPECT_EQ(items, (QStringList{"字幕(*.srt)", "字幕(*.ass)", "字幕(*.bcc)", "歌词(*.lrc)",
                                  "纯文本(*.txt)", "带轴文本(*.txt)"}));
    // Entry 2 is BCC, although the style box still stands at SRT: the menu's choice decides this
    // save. trigger() runs the action without closing the popup, so the menu is hidden by hand.
    menu->actions().at(2)->trigger();
    menu->hide();
    EXPECT_EQ(test::ReadAll(out_ + "样片.bcc"),
              R"({"font_size":0.4,"font_color":"#FFFFFF","background_alpha":0.5,)"
              R"("background_color":"#9C27B0","Stroke":"none","body":[)"
              R"({"from":1,"to":2.5,"location":2,"content":"第一行\n第二行"},)"
              R"({"from":3,"to":4,"location":2,"content":"尾句"}]})");

    // The ASS styles are those the ASS settings window holds at the moment of the save.
    auto* styleBox = Control<QLineEdit>(window_->assSettingsWindow(), "编辑框");
    styleBox->setText(QStringLiteral(
        "Style: Custom,黑体,40,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100.0,100.0,"
        "0.0,0.0,1,2,0,2,10,10,10,1"));
    QTest::mouseClick(Control<QPushButton>(window_->assSettingsWindow(), "导入"), Qt::LeftButton);
    auto* styles = Control<QTreeWidget>(window_->assSettingsWindow(), "列表框");
    // Row 0 is deleted twice because the second default style moves up to row 0 once the first is
    // gone. Going on to row 1 would leave that default and remove the imported style instead.
    for (int row : {0, 0}) {
        // The two default styles go, through the row menu's 删除.
        styles->setCurrentItem(styles->topLevelItem(row));
        emit styles->customContextMenuRequested(QPoint(5, 5));
        auto* rowMenu = Control<QMenu>(window_->assSettingsWindow(), "行菜单");
        rowMenu->actions().at(2)->trigger();
        rowMenu->hide();
    }
    // `menu` is the pointer found at the first popup, so the page must reuse one menu object and
    // not build a new one for each click.
    QTest::mouseClick(Control<QPushButton>(window_, "三角2"), Qt::LeftButton);
    menu->actions().at(1)->trigger();
    menu->hide();
    const std::string ass = test::ReadAll(out_ + "样片.ass");
    EXPECT_NE(ass.find("Style: Custom,黑体,40"), std::string::npos) << ass;
    EXPECT_EQ(ass.find("Default-Head"), std::string::npos);

    QTest::mouseClick(Control<QPushButton>(window_, "三角1"), Qt::LeftButton);
    EXPECT_TRUE(Control<QMenu>(window_, "另存为菜单")->isVisible());
    Control<QMenu>(window_, "另存为菜单")->hide();
}

// The dialog opens in the folder of the last save-as while it exists, else in the save folder.
TEST_F(SaveCommands, SaveAsStartsInTheLastFolderUsedAndWritesThePathChosen) {
    const std::string chosen = fixture_ / "elsewhere.lrc";
    // The path is queued first because SaveAs() asks for it before it returns.
    fixture_.prompter().QueuePath(QString::fromStdString(chosen));
    window_->savePage()->SaveAs(SubtitleFormat::Lrc);
    EXPECT_EQ(fixture_.prompter().lastProposal(),
              QDir(QString::fromStdString(out_)).filePath("样片.lrc"));
    EXPECT_EQ(fixture_.prompter().lastFilter(), QStringLiteral("歌词文件(*.lrc)"));
    // Each row gives its text at the start time and an empty stamp at the end time, in hundredths
    // of a second: `00:00:02,500` becomes `[00:02.50]`. The break marker turns into a space, since
    // a lyric line cannot span two lines.
    EXPECT_EQ(test::ReadAll(chosen), "[00:01.00]第一行 第二行\r\n[00:02.50]\r\n"
                                     "[00:03.00]尾句\r\n[00:04.00]");
    EXPECT_TRUE(test::WaitFor([&] {
        // The report names the file chosen in the dialog, not the name proposed.
        return test::StatusText(*window_) == QStringLiteral(" 草稿：另存为 elsewhere.lrc  成功！");
    }));

    // The button uses the format of 保存样式; a cancelled dialog writes and reports nothing.
    EXPECT_EQ(test::ConfigValue(fixture_.programFolder(), "保存", "另存路径"), ParentPath(chosen));
    // A known text goes into the status line first, so that a report from the cancelled dialog
    // would show as a change. No path is queued for the click below, and that is what makes the
    // dialog count as cancelled.
    window_->session().Report("之前");
    QTest::mouseClick(Control<QPushButton>(window_, "另存为"), Qt::LeftButton);
    EXPECT_EQ(fixture_.prompter().lastProposal(),
              QDir(QString::fromStdString(ParentPath(chosen))).filePath("样片.srt"));
    EXPECT_EQ(fixture_.prompter().lastFilter(), QStringLiteral("字幕文件(*.srt)"));
    EXPECT_TRUE(
        test::WaitFor([&] { return test::StatusText(*window_) == QStringLiteral(" 之前"); }));

    // An empty list asks nothing.
    window_->session().list.Clear();
    // The prompter keeps the questions of the earlier dialogs, so the count is compared with the
    // one before the call and not with zero.
    const auto asked = fixture_.prompter().questions().size();
    window_->savePage()->SaveAs(SubtitleFormat::Srt);
    EXPECT_EQ(fixture_.prompter().questions().size(), asked);
}

TEST_F(SaveCommands, EverySaveTakesTheOpenEditFirst) {
    // The callback stands in for a cell editor that is still open. It changes row 1, the second
    // row, from 尾句 to 改过; the new text reaches the file only if the page runs the callback before
    // it reads the rows.
    window_->SetCommitOpenEdit([this] { window_->session().list.SetText(1, "改过"); });
    window_->savePage()->Save(SubtitleFormat::PlainText);
    EXPECT_EQ(test::ReadAll(out_ + "样片.txt"), "第一行\r\n第二行\r\n改过");
}

TEST_F(SaveCommands, TheFolderComesFromTheBrowserOrADropAndOpensInTheFileManager) {
    auto* folder = Control<QLineEdit>(window_, "保存路径");
    const std::string chosen = fixture_ / "选的";
    CreateFolderPath(chosen);
    fixture_.prompter().QueuePath(QString::fromStdString(chosen));
    QTest::mouseClick(Control<QPushButton>(window_, "路径设置2"), Qt::LeftButton);
    EXPECT_EQ(fixture_.prompter().questions().back(), QStringLiteral("请选择文件保存路径"));
    // The dialog's answer has no trailing slash; the page adds one before it shows and stores the
    // path.
    EXPECT_EQ(folder->text().toStdString(), chosen + "/");
    EXPECT_EQ(test::ConfigValue(fixture_.programFolder(), "保存", "路径"), chosen + "/");

    // A dropped file gives its folder; a dropped folder itself.
    const std::string dropped = fixture_ / "拖来/a.srt";
    test::WriteAll(dropped, "x");
    QMimeData mime;
    // Both events below keep only a pointer to `mime`, so it has to outlive them.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // In a real drag Qt delivers the drop only to a widget that accepted the enter event. Events
    // sent by hand skip that condition, so the acceptance is checked on its own.
    QCoreApplication::sendEvent(folder, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(folder, &drop);
    EXPECT_EQ(folder->text().toStdString(), fixture_ / "拖来/");
    // The box already shows this folder, so the check tells whether a folder is taken as it is:
    // treating it like a file would give its parent, the fixture's root.
    window_->savePage()->DropSaveFolder(QString::fromStdString(fixture_ / "拖来"));
    EXPECT_EQ(folder->text().toStdString(), fixture_ / "拖来/");
    EXPECT_EQ(test::ConfigValue(fixture_.programFolder(), "保存", "路径"), fixture_ / "拖来/");

    QTest::mouseClick(Control<QLabel>(window_, "路径打开"), Qt::LeftButton);
    ASSERT_EQ(fixture_.prompter().opened().size(), 1);
    EXPECT_EQ(fixture_.prompter().opened().front(),
              QUrl::fromLocalFile(QString::fromStdString(fixture_ / "拖来/")));
    EXPECT_TRUE(fixture_.prompter().unexpected().isEmpty());
}

} // namespace
} // namespace vorlane
