/*
 * Drives a HotkeyWindow with simulated key presses and clicks, on a fake platform that records
 * registrations and refuses the chords it is told to. A case writes the config and scripts the
 * refusals it needs, calls Open(), and then works on controls looked up by name. Results are read
 * from three places: the controls themselves, the platform's registrations and the settings file.
 * Status messages are gathered by a signal spy on the session's reporter, and yes/no questions are
 * answered from a queue that must be filled before the action that asks. The fixture owns all of
 * this, so a case starts from a new folder and an empty platform.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "WindowTestSupport.h"
#include "hotkeys/HotkeyCommandTable.h"
#include "hotkeys/HotkeySettings.h"
#include "hotkeys/ui/HotkeyKeyBox.h"
#include "hotkeys/ui/HotkeyWindow.h"
#include "platform/fake/FakeHotkeyPlatform.h"
#include "settings/SettingsFile.h"
#include "ui/AppSession.h"
#include "ui/WindowReporter.h"

namespace vorlane {
namespace {

using test::Control;

// Modifier bits as the platform records them. They combine with OR, so Ctrl with Shift is 1 | 2 =
// 3.
constexpr int kCtrl = 1;
constexpr int kShift = 2;

// The hotkey window on a temporary program folder, with a recording hotkey service and
// scripted questions. The window is made by Open(), after the test has written the config.
class HotkeyWindowTest : public ::testing::Test {
protected:
    // Whatever shapes construction has to be arranged before this call. With 打开后注册=真 the window
    // registers its keys while it is being made, so a Refuse() placed after Open() would come too
    // late. A non-empty reason opens the window in the state where hotkeys are unavailable.
    void Open(std::string unavailableReason = {}) {
        window = std::make_unique<HotkeyWindow>(session, platform, commands,
                                                std::move(unavailableReason));
    }
    void Config(std::initializer_list<std::string_view> lines) {
        test::WriteConfig(folder.path(), lines);
    }
    // Goes to the config file on each call, so it shows what has been stored and not what the
    // window currently displays. The fallback text differs from the values the tests expect, so an
    // absent key cannot pass for a stored one.
    std::string Stored(std::string_view key) {
        return ReadSetting(session.configPath(), "快捷", key, "<missing>");
    }
    // Slots count from 1 and the number is part of the control's name: slot 5 is 热键5. The
    // temporary string lives until the end of the full expression, so the pointer from c_str()
    // stays valid during the lookup.
    HotkeyKeyBox* SlotBox(int slot) {
        return Control<HotkeyKeyBox>(window.get(), ("热键" + std::to_string(slot)).c_str());
    }
    QCheckBox* StatusBox(int slot) {
        return Control<QCheckBox>(window.get(), ("状态框" + std::to_string(slot)).c_str());
    }
    QTreeWidget* Rows() { return Control<QTreeWidget>(window.get(), "列表框"); }
    // The row must exist, because topLevelItem() returns null outside the range; hence the ASSERTs
    // on the row count before cells are read. Column 1 holds the key name, 2 the snippet, 3 the
    // last result, 4 and 5 the modifier state and key code, and 6 the registration id, "0" when
    // there is none.
    QString Cell(int row, int column) { return Rows()->topLevelItem(row)->text(column); }
    void Click(const char* name) { Control<QPushButton>(window.get(), name)->click(); }
    // Every status bar message so far (they reach the bar through the event queue).
    QStringList Said() {
        QCoreApplication::processEvents();
        // The spy is never cleared, so the list grows over a test and a later call returns the
        // earlier messages again.
        QStringList said;
        for (const QList<QVariant>& signal : status) {
            said.append(signal.at(0).toString());
        }
        return said;
    }

    // Declaration order matters. The session is built from the folder's path, and the window is
    // declared after the session, platform and commands it is given, so it is destroyed before
    // them.
    test::TempDir folder;
    ScriptedPrompter prompter;
    AppSession session{folder.path()};
    FakeHotkeyPlatform platform;
    HotkeyCommandTable commands;
    std::unique_ptr<HotkeyWindow> window;
    // Connected when the fixture is built, before Open() runs, so messages raised while the window
    // is being made are caught too.
    QSignalSpy status{&session.windowReporter(), &WindowReporter::statusText};
};

TEST_F(HotkeyWindowTest, ShowsTheStoredKeysTheOptionsAndTheHelp) {
    Config({"[快捷]", "其他=F1|F2|无", "无提示窗口=假", "打开后注册=假",
            "文本=1||Ctrl+ H||（hh）(/*)0||Alt+ 1||你好"});
    Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("快捷键设置"));
    EXPECT_FALSE(window->isVisible()) << "made hidden";
    EXPECT_EQ(SlotBox(1)->text(), QStringLiteral("F1"));
    EXPECT_EQ(SlotBox(3)->text(), QStringLiteral("无"));
    // A short list leaves the remaining slots at 无. That differs from a config without the 其他 key,
    // where the slots start with default keys, as the tests that open without a config rely on.
    EXPECT_EQ(SlotBox(9)->text(), QStringLiteral("无")) << "a slot without a stored piece";
    EXPECT_TRUE(SlotBox(1)->isReadOnly());
    EXPECT_FALSE(Control<QCheckBox>(window.get(), "选择框1")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(window.get(), "选择框2")->isChecked());
    EXPECT_EQ(Control<QCheckBox>(window.get(), "选择框1")->text(),
              QStringLiteral("关闭保存无提示"));
    EXPECT_EQ(Control<QCheckBox>(window.get(), "选择框2")->text(),
              QStringLiteral("软件打开后注册热键"));
    EXPECT_TRUE(platform.registrations().empty());

    ASSERT_EQ(Rows()->topLevelItemCount(), 2);
    EXPECT_EQ(Rows()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(Rows()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Alt+ 1"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("你好"));
    // Alt+ 1 is kept as state 4 (Alt) and code 49 ('1' is 48 + 1). These columns are working data
    // for the row and are hidden from the user.
    EXPECT_EQ(Cell(1, 4), QStringLiteral("4"));
    EXPECT_EQ(Cell(1, 5), QStringLiteral("49"));
    for (int column = 4; column <= 6; ++column) {
        EXPECT_TRUE(Rows()->isColumnHidden(column)) << column;
    }
    // One of the two rows is unticked, so the box for all rows is unticked as well.
    EXPECT_FALSE(Control<QCheckBox>(window.get(), "总选择框")->isChecked());

    const QString hint = Control<QLabel>(window.get(), "提示")->text();
    EXPECT_EQ(hint,
              QStringLiteral("提示：\n①注册：键入快捷键后，按Enter进行注册，若显示√则注册热键成功\n"
                             "②撤销：按Backspace后再按Enter确定，若√消失则撤销热键成功"));
    const QString help = Control<QLabel>(window.get(), "帮助文本")->text();
    EXPECT_TRUE(help.startsWith(QStringLiteral("快捷键：为了更高的编辑效率！")));
    EXPECT_TRUE(
        help.contains(QStringLiteral("注意：目前快捷键均为全局热键，会与其他软件产生冲突！")));
    EXPECT_TRUE(help.contains(QStringLiteral("目前支持热键(支持与Ctrl、Shift、Alt联用)：")));
}

TEST_F(HotkeyWindowTest, KeyBoxTakesTheChordEnterRegistersBackspaceThenEnterRevokes) {
    Open();
    auto* preset = Control<QComboBox>(window.get(), "快捷键配置");
    EXPECT_EQ(preset->currentText(), QStringLiteral("参考快捷键"));

    QTest::keyClick(SlotBox(5), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(SlotBox(5)->text(), QStringLiteral("Ctrl+ Shift+ S"));
    EXPECT_EQ(SlotBox(5)->cursorPosition(), SlotBox(5)->text().size());
    EXPECT_FALSE(StatusBox(5)->isChecked());
    // Typing a chord into a slot moves the preset from the reference keys to the custom entry.
    EXPECT_EQ(preset->currentText(), QStringLiteral("自定义快捷键"));
    EXPECT_TRUE(platform.registrations().empty()) << "only Enter registers";

    QTest::keyClick(SlotBox(5), Qt::Key_Return);
    // ASSERT and not EXPECT: back() on an empty list would be undefined behaviour.
    ASSERT_EQ(platform.activeCount(), 1u);
    EXPECT_EQ(platform.registrations().back().modifiers, kCtrl | kShift);
    EXPECT_EQ(platform.registrations().back().keyCode, 'S');
    EXPECT_TRUE(StatusBox(5)->isChecked());
    // Remembered now so that the same registration can be asked about after it has been revoked.
    const int id = platform.registrations().back().id;

    // Backspace clears the text and the tick. The platform is looked at again after Enter, so the
    // test leaves open at which of the two keys the registration ends.
    QTest::keyClick(SlotBox(5), Qt::Key_Backspace);
    EXPECT_EQ(SlotBox(5)->text(), QStringLiteral("无"));
    EXPECT_FALSE(StatusBox(5)->isChecked());
    QTest::keyClick(SlotBox(5), Qt::Key_Return);
    EXPECT_EQ(SlotBox(5)->text(), QStringLiteral("无"));
    EXPECT_FALSE(StatusBox(5)->isChecked());
    EXPECT_FALSE(platform.IsRegistered(id));
    EXPECT_EQ(platform.activeCount(), 0u);
    // Enter on an emptied slot counts as revoking, not as a failed attempt to register 无, so no
    // message may appear.
    EXPECT_TRUE(Said().isEmpty()) << "nothing was refused";

    // The status box only shows: a click does not change it.
    QTest::mouseClick(StatusBox(5), Qt::LeftButton);
    EXPECT_FALSE(StatusBox(5)->isChecked());
}

TEST_F(HotkeyWindowTest, TheKeyRegisteredLastComesBackWithoutEnter) {
    Open();
    QTest::keyClick(SlotBox(4), Qt::Key_Return); // the stored Ctrl+ S
    ASSERT_TRUE(StatusBox(4)->isChecked());
    // A different chord ends the old registration at once, without Enter, yet is not registered
    // itself. Typing the earlier chord again then restores it at once, unlike a chord that was
    // never registered.
    QTest::keyClick(SlotBox(4), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(SlotBox(4)->text(), QStringLiteral("Ctrl+ D"));
    EXPECT_FALSE(StatusBox(4)->isChecked());
    EXPECT_EQ(platform.activeCount(), 0u);
    QTest::keyClick(SlotBox(4), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(StatusBox(4)->isChecked());
    EXPECT_EQ(platform.activeCount(), 1u);
}

TEST_F(HotkeyWindowTest, AChordTakenElsewhereStaysUntickedAndTheStatusBarNamesIt) {
    // A refusal is for one exact pair of modifiers and code. Ctrl+ Shift+ S in slot 5 has the same
    // key but still registers below.
    platform.Refuse(kCtrl, 'S');
    Open();
    QTest::keyClick(SlotBox(4), Qt::Key_Return);
    EXPECT_FALSE(StatusBox(4)->isChecked());
    EXPECT_EQ(Said(),
              QStringList{QStringLiteral(" 快捷键：Ctrl+ S  已被其他程序占用，注册失败！")});

    // 一键注册 registers the others and names the one taken again; the same key in two slots
    // is named as ours.
    QTest::keyClick(SlotBox(9), Qt::Key_PageUp);
    Click("一键注册");
    for (int slot : {1, 2, 3, 5, 6, 7, 8}) {
        EXPECT_TRUE(StatusBox(slot)->isChecked()) << slot;
    }
    EXPECT_FALSE(StatusBox(4)->isChecked());
    EXPECT_FALSE(StatusBox(9)->isChecked());
    // Said() still includes the message from the first attempt, so the new one is searched for in
    // the list and not compared with the whole.
    const QStringList said = Said();
    EXPECT_TRUE(
        said.contains(QStringLiteral(" 快捷键：PageUp  已用于本程序的其他热键，注册失败！")))
        << said.join('\n').toStdString();
}

TEST_F(HotkeyWindowTest, WithoutASessionForHotkeysEveryRegistrationSaysWhy) {
    const std::string reason = "快捷键：  全局热键需要X11会话（未能连接X显示服务），热键未注册！";
    // The chord is refused as well, to show which text wins: the user must be told why hotkeys are
    // unavailable, not that another program holds the key.
    platform.Refuse(kCtrl, 'S');
    Open(reason);
    QTest::keyClick(SlotBox(4), Qt::Key_Return);
    EXPECT_EQ(Said(), QStringList{QStringLiteral(" ") + QString::fromStdString(reason)});
    // The window is still hidden, so isVisible() would be false for its children. isVisibleTo()
    // asks whether the label would show along with the window.
    EXPECT_TRUE(Control<QLabel>(window.get(), "不可用提示")->isVisibleTo(window.get()));
}

TEST_F(HotkeyWindowTest, ReferenceKeysResetSlotsOneToSevenOnly) {
    Config({"[快捷]", "其他=F1|F2|F3|F4|F5|F6|F7|F8|F9"});
    Open();
    auto* preset = Control<QComboBox>(window.get(), "快捷键配置");
    // Setting the index from code does not emit activated(), which Qt keeps for choices made by
    // the user, so the test emits it itself. Entry 1 leaves the keys alone; entry 0 brings in the
    // reference keys.
    preset->setCurrentIndex(1);
    emit preset->activated(1);
    EXPECT_EQ(SlotBox(1)->text(), QStringLiteral("F1"));
    preset->setCurrentIndex(0);
    emit preset->activated(0);
    // The first seven come from the reference set. F8 and F9 are the config's own keys and must
    // survive the reset.
    const char* expected[] = {
        "Ctrl+ Space",  "Ctrl+ Shift+ Space", "Delete", "Ctrl+ S", "Ctrl+ Shift+ S",
        "Ctrl+ Alt+ X", "Ctrl+ Alt+ K",       "F8",     "F9"};
    for (int slot = 1; slot <= 9; ++slot) {
        EXPECT_EQ(SlotBox(slot)->text(), QString::fromUtf8(expected[slot - 1])) << slot;
    }
    EXPECT_TRUE(platform.registrations().empty());
}

TEST_F(HotkeyWindowTest, TextRowsAddRegisterRevokeToggleAndDelete) {
    // An empty 文本 gives an empty list, so the row numbers below follow from the additions alone.
    Config({"[快捷]", "文本="});
    Open();
    auto* keyBox = Control<HotkeyKeyBox>(window.get(), "快捷键");
    auto* snippet = Control<QPlainTextEdit>(window.get(), "文本");
    auto* all = Control<QCheckBox>(window.get(), "总选择框");

    QTest::keyClick(keyBox, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(keyBox->text(), QStringLiteral("Ctrl+ J"));
    Click("添加"); // no snippet: nothing
    EXPECT_EQ(Rows()->topLevelItemCount(), 0);
    snippet->setPlainText(QStringLiteral("字幕（hh）"));
    Click("添加");
    Click("添加");                           // the same key name again: nothing
    QTest::keyClick(keyBox, Qt::Key_Return); // Enter is a key like any other here
    EXPECT_EQ(keyBox->text(), QStringLiteral("无"));
    QTest::keyClick(keyBox, Qt::Key_K, Qt::AltModifier);
    snippet->setPlainText(QStringLiteral("abc"));
    Click("添加");
    // Four clicks on 添加 leave two rows: the one without a snippet and the repeated Ctrl+ J added
    // nothing.
    ASSERT_EQ(Rows()->topLevelItemCount(), 2);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Ctrl+ J"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("字幕（hh）"));
    EXPECT_EQ(Cell(0, 6), QStringLiteral("0"));
    EXPECT_EQ(Rows()->topLevelItem(0)->checkState(0), Qt::Unchecked);

    Click("注册"); // nothing is checked
    EXPECT_TRUE(platform.registrations().empty());

    Rows()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(all->isChecked());
    emit Rows()->itemDoubleClicked(Rows()->topLevelItem(1), 1);
    EXPECT_EQ(Rows()->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(all->isChecked()) << "every row is checked";
    emit Rows()->itemDoubleClicked(Rows()->topLevelItem(1), 1);
    EXPECT_FALSE(all->isChecked());

    // The refusal stays in force for the rest of the test, so row 0 fails in the later rounds too
    // and the checks there look at row 1.
    platform.Refuse(kCtrl, 'J');
    Click("注册");
    EXPECT_EQ(Cell(0, 3), QStringLiteral("注册失败"));
    EXPECT_EQ(Cell(1, 3), QString()) << "an unchecked row is left alone";
    EXPECT_EQ(Said().value(0), QStringLiteral(" 快捷键：Ctrl+ J  已被其他程序占用，注册失败！"));

    // Row 1 is unticked at this point, so the box is off and one click turns it on, which ticks
    // both rows.
    all->click();
    EXPECT_EQ(Rows()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(Rows()->topLevelItem(1)->checkState(0), Qt::Checked);
    Click("注册");
    EXPECT_EQ(Cell(1, 3), QStringLiteral("注册成功"));
    // Read before 撤销, which resets the cell to "0".
    const int id = Cell(1, 6).toInt();
    EXPECT_TRUE(platform.IsRegistered(id));
    Click("撤销");
    EXPECT_EQ(Cell(1, 3), QStringLiteral("撤销成功"));
    EXPECT_EQ(Cell(1, 6), QStringLiteral("0"));
    EXPECT_FALSE(platform.IsRegistered(id));

    Click("注册");
    const int again = Cell(1, 6).toInt();
    ASSERT_TRUE(platform.IsRegistered(again));
    auto* menu = Control<QMenu>(window.get(), "列表");
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("删除"));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("清空"));
    // Deleting goes by the current row and not by the ticks: both rows are ticked here, yet just
    // row 1 disappears.
    Rows()->setCurrentItem(Rows()->topLevelItem(1));
    menu->actions().at(0)->trigger();
    ASSERT_EQ(Rows()->topLevelItemCount(), 1);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Ctrl+ J"));
    EXPECT_FALSE(platform.IsRegistered(again)) << "a deleted row gives its key back";
    menu->actions().at(1)->trigger();
    EXPECT_EQ(Rows()->topLevelItemCount(), 0);
}

TEST_F(HotkeyWindowTest, ClosingAsksWhenToldToAndKeepsOrDropsTheChanges) {
    Config({"[快捷]", "无提示窗口=假", "其他=F1|F2|F3|F4|F5|F6|F7|F8|F9", "文本=1||Ctrl+ H||a"});
    Open();
    window->show();
    // No Enter follows, so F10 is never registered. Closing deals with the keys shown in the
    // slots, registered or not.
    QTest::keyClick(SlotBox(1), Qt::Key_F10);
    Rows()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);

    // The question is asked inside close(), so its answer has to be waiting beforehand.
    prompter.QueueYesNo(false);
    window->close();
    EXPECT_FALSE(window->isVisible()) << "closing hides";
    EXPECT_EQ(prompter.questions(), QStringList{QStringLiteral("是否保存快捷键")});
    EXPECT_EQ(SlotBox(1)->text(), QStringLiteral("F1")) << "No brings the stored keys back";
    EXPECT_EQ(Rows()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(Stored("其他"), "F1|F2|F3|F4|F5|F6|F7|F8|F9");

    window->show();
    QTest::keyClick(SlotBox(1), Qt::Key_F10);
    prompter.QueueYesNo(true);
    window->close();
    EXPECT_EQ(Stored("其他"), "F10|F2|F3|F4|F5|F6|F7|F8|F9");
    // The row was unticked before the first close, but answering No restored it, so the leading 1
    // is stored again.
    EXPECT_EQ(Stored("文本"), "1||Ctrl+ H||a");

    // Without the question, closing stores at once.
    Control<QCheckBox>(window.get(), "选择框1")->click();
    EXPECT_EQ(Stored("无提示窗口"), "真");
    window->show();
    QTest::keyClick(SlotBox(2), Qt::Key_F11);
    window->close();
    // Still the two questions from before: the third close asked nothing.
    EXPECT_EQ(prompter.questions().size(), 2);
    EXPECT_EQ(Stored("其他"), "F10|F11|F3|F4|F5|F6|F7|F8|F9");
    EXPECT_TRUE(prompter.unexpected().isEmpty());
}

TEST_F(HotkeyWindowTest, RegistersEverythingAtOpeningWhenTicked) {
    Config({"[快捷]", "打开后注册=真", "文本=1||Ctrl+ H||a(/*)0||Ctrl+ J||b"});
    platform.Refuse(0, 46); // Delete
    Open();
    EXPECT_TRUE(Control<QCheckBox>(window.get(), "选择框2")->isChecked());
    for (int slot = 1; slot <= 9; ++slot) {
        EXPECT_EQ(StatusBox(slot)->isChecked(), slot != 3) << slot;
    }
    EXPECT_EQ(Cell(0, 3), QStringLiteral("注册成功"));
    EXPECT_EQ(Cell(1, 3), QString());
    // Nine slots less the refused slot 3 make eight, and the ticked text row makes nine. The
    // unticked row is not registered at opening.
    EXPECT_EQ(platform.activeCount(), 9u);
    EXPECT_EQ(Said(), QStringList{QStringLiteral(" 快捷键：Delete  已被其他程序占用，注册失败！")});

    Control<QCheckBox>(window.get(), "选择框2")->click();
    EXPECT_EQ(Stored("打开后注册"), "假");
    // Gives back the slots' keys and the text row's key together, and clears the ticks to match.
    window->ReleaseAll();
    EXPECT_EQ(platform.activeCount(), 0u);
    EXPECT_FALSE(StatusBox(1)->isChecked());
}

} // namespace
} // namespace vorlane
