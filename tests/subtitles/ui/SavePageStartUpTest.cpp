/*
 * Checks how the save page restores its settings at start and how the auto-save mode, the interval
 * box and the timer keep in step afterwards. The config is written before Start(), since the page
 * reads it then, and each run gets a fixture of its own so that no stored value leaks into the
 * next. The mode decides which interval key the box shows and whether the timer runs; the box
 * holds seconds, the timer milliseconds. Changes made in the widgets are read back from the config
 * to show that they were stored.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "WindowTestSupport.h"
#include "support/Files.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// No config is written before the start, so the values checked here are the page's own defaults.
TEST(SavePageStartUp, WithoutConfigUsesTheDefaultsAndCreatesTheSaveFolder) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    const std::string defaultFolder = fixture / "字幕保存/";
    EXPECT_EQ(Control<QLineEdit>(&window, "保存路径")->text().toStdString(), defaultFolder);
    EXPECT_TRUE(IsFolder(fixture / "字幕保存"));

    auto* format = Control<QComboBox>(&window, "保存样式");
    auto* mode = Control<QComboBox>(&window, "自动保存模式");
    auto* naming = Control<QComboBox>(&window, "命名样式");
    EXPECT_EQ(test::ItemTexts(format),
              (QStringList{"字幕(*.srt)", "字幕(*.ass)", "字幕(*.bcc)", "歌词(*.lrc)",
                           "纯文本(*.txt)", "带轴文本(*.txt)"}));
    EXPECT_EQ(test::ItemTexts(mode), (QStringList{"不自动保存", "首次读取保存", "定时保存",
                                                  "定时覆写", "软件关闭保存", "软件关闭覆写"}));
    EXPECT_EQ(test::ItemTexts(naming), (QStringList{"草稿(默认)", "NO.1素材", "素材1/./素材N"}));
    EXPECT_EQ(format->currentIndex(), 0);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_EQ(naming->currentIndex(), 0);
    // Mode 0 has no interval, so the box is disabled and the timer does not run.
    EXPECT_FALSE(Control<QLineEdit>(&window, "自保间隔")->isEnabled());
    EXPECT_FALSE(Control<QTimer>(&window, "时钟2")->isActive());
    EXPECT_FALSE(Control<QCheckBox>(&window, "提醒保存")->isChecked());
    EXPECT_EQ(Control<QCheckBox>(&window, "提醒保存")->text(),
              QStringLiteral("关闭时提醒保存(自动则不提醒"));
    EXPECT_FALSE(Control<QCheckBox>(&window, "保留")->isChecked());
    EXPECT_EQ(Control<QCheckBox>(&window, "保留")->text(), QStringLiteral("保留换行符"));

    // Restoring runs the handlers, which store what they were given.
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "保存", "路径"), defaultFolder);
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "保存", "样式"), "0");
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "保存", "提醒"), "假");
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "偏好", "保留"), "假");
}

TEST(SavePageStartUp, RestoresEveryStoredValue) {
    test::WindowFixture fixture;
    const std::string folder = fixture / "输出/";
    const std::string folderLine = "路径=" + folder;
    // The two intervals have different values, so the 90 expected below can only come from 自覆时隔,
    // the key that belongs to mode 3. Reading the key of mode 2 would show 7.
    test::WriteConfig(fixture.programFolder(),
                      {"[保存]", folderLine, "样式=3", "样式2=2", "自保=3", "自保时隔=7",
                       "自覆时隔=90", "提醒=真", "[偏好]", "保留=真"});
    MainWindow& window = fixture.Start();
    EXPECT_EQ(Control<QLineEdit>(&window, "保存路径")->text().toStdString(), folder);
    EXPECT_FALSE(IsFolder(fixture / "字幕保存")); // only the default folder is created
    EXPECT_EQ(Control<QComboBox>(&window, "保存样式")->currentIndex(), 3);
    EXPECT_EQ(Control<QComboBox>(&window, "命名样式")->currentIndex(), 2);
    EXPECT_EQ(Control<QComboBox>(&window, "自动保存模式")->currentIndex(), 3);
    EXPECT_EQ(Control<QLineEdit>(&window, "自保间隔")->text(), QStringLiteral("90"));
    EXPECT_TRUE(Control<QLineEdit>(&window, "自保间隔")->isEnabled());
    // The 90 seconds in the box become 90000 milliseconds for the timer.
    EXPECT_EQ(Control<QTimer>(&window, "时钟2")->interval(), 90000);
    EXPECT_TRUE(Control<QTimer>(&window, "时钟2")->isActive());
    EXPECT_TRUE(Control<QCheckBox>(&window, "提醒保存")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(&window, "保留")->isChecked());
}

TEST(SavePageStartUp, TheIntervalAndTimerFollowTheRestoredMode) {
    const struct {
        const char* name;
        // An initializer_list only refers to its elements. Initialized in place like this, they
        // live as long as `cases`; a list assigned from a temporary would be left dangling.
        std::initializer_list<std::string_view> lines;
        const char* interval; // nullptr: the box is disabled
        // In milliseconds, so an interval of 1.5 gives 1500. Text that is not a number stays in
        // the box as it was stored, but gives no period.
        int period;           // 0: the timer is stopped
    } cases[] = {
        {"timed save", {"[保存]", "自保=2", "自保时隔=7", "自覆时隔=90"}, "7", 7000},
        {"timed overwrite, default", {"[保存]", "自保=3"}, "60", 60000},
        {"timed save, fraction", {"[保存]", "自保=2", "自保时隔=1.5"}, "1.5", 1500},
        {"zero stops the timer", {"[保存]", "自保=2", "自保时隔=0"}, "0", 0},
        {"not a number stops it", {"[保存]", "自保=3", "自覆时隔=abc"}, "abc", 0},
        {"save on close", {"[保存]", "自保=4", "自保时隔=7"}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowFixture fixture;
        test::WriteConfig(fixture.programFolder(), c.lines);
        MainWindow& window = fixture.Start();
        auto* interval = Control<QLineEdit>(&window, "自保间隔");
        auto* timer = Control<QTimer>(&window, "时钟2");
        EXPECT_EQ(interval->isEnabled(), c.interval != nullptr);
        // With no interval expected only the disabled state counts; what text a disabled box holds
        // is left open. The timer's period is likewise compared only while it should be running.
        if (c.interval) {
            EXPECT_EQ(interval->text(), QString::fromUtf8(c.interval));
        }
        EXPECT_EQ(timer->isActive(), c.period != 0);
        if (c.period != 0) {
            EXPECT_EQ(timer->interval(), c.period);
        }
    }
}

// The style box has six items, so a stored 9 matches none of them and the index becomes -1 instead
// of falling back to the first format.
TEST(SavePageStartUp, AStoredFormatOutOfRangeShowsNoChoiceAndSavesNothing) {
    test::WindowFixture fixture;
    test::WriteConfig(fixture.programFolder(), {"[保存]", "样式=9"});
    MainWindow& window = fixture.Start();
    EXPECT_EQ(Control<QComboBox>(&window, "保存样式")->currentIndex(), -1);
    // With a named source and a row in the list, and the default folder created at start, the
    // missing format is what remains to stop the save.
    window.session().source = {"甲", "", "文件：", {}, 0};
    window.session().list.AppendRow(SubtitleRow::Make("00:00:01,000", "00:00:02,000", "一"));
    QTest::mouseClick(Control<QPushButton>(&window, "保存"), Qt::LeftButton);
    // The `.srt` name is checked because a fallback to the first format would have written that
    // file.
    EXPECT_FALSE(IsFile(fixture / "字幕保存/甲.srt"));
}

TEST(SavePageModes, ChoosingAModeFillsTheIntervalAndStoresEachChange) {
    test::WindowFixture fixture;
    // Only the overwrite interval is stored. Mode 2 therefore has to show its default of 10 and
    // mode 3 the stored 45, which tells the two keys apart.
    test::WriteConfig(fixture.programFolder(), {"[保存]", "自覆时隔=45"});
    MainWindow& window = fixture.Start();
    auto* mode = Control<QComboBox>(&window, "自动保存模式");
    auto* interval = Control<QLineEdit>(&window, "自保间隔");
    auto* timer = Control<QTimer>(&window, "时钟2");
    const auto stored = [&](const char* key) {
        return test::ConfigValue(fixture.programFolder(), "保存", key);
    };

    // Down twice from "不自动保存": the user's choices 1 and 2.
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(stored("自保"), "1");
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_FALSE(timer->isActive());
    QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(stored("自保"), "2");
    EXPECT_TRUE(interval->isEnabled());
    EXPECT_EQ(interval->text(), QStringLiteral("10"));
    EXPECT_EQ(timer->interval(), 10000);
    EXPECT_TRUE(timer->isActive());

    // Moving from mode 2 to mode 3 swaps the interval shown and gives the running timer the new
    // period.
    QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(interval->text(), QStringLiteral("45"));
    EXPECT_EQ(timer->interval(), 45000);

    // Typing stores under the key of the mode shown and sets the period at once.
    interval->selectAll();
    // The selection makes the typed digit replace the old text. Without it the 5 would be added to
    // the 45 already there.
    QTest::keyClicks(interval, QStringLiteral("5"));
    EXPECT_EQ(stored("自覆时隔"), "5");
    EXPECT_EQ(timer->interval(), 5000);
    // The key of mode 2 is still absent: showing its default of 10 did not store it, and typing in
    // mode 3 wrote only that mode's key.
    EXPECT_EQ(stored("自保时隔"), "<missing>");
    interval->selectAll();
    // A zero stops the timer as soon as it is typed, with no change of mode needed.
    QTest::keyClicks(interval, QStringLiteral("0"));
    EXPECT_FALSE(timer->isActive());

    QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(stored("自保"), "4");
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_FALSE(timer->isActive());
}

} // namespace
} // namespace vorlane
