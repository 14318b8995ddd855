// The preferences tab: every choice restored from the config in start-up order and stored at
// once on change; the option labels toggle their boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "WindowTestSupport.h"
#include "app/ui/PreferencesPage.h"
#include "settings/SettingsFile.h"
#include "support/Gbk.h"

namespace vorlane {
namespace {

using test::Control;

// Starts windows on fresh folders and compares what the controls show, what the page remembers and
// what the config file holds. Changes are made with simulated keys and mouse presses, and the file
// is read back straight after each one, with no wait, which is how storing at once is checked. The
// expected values are matched by position, so a key added here needs an entry at the same place in
// Shown and in both lists of every restore case.
constexpr const char* kKeys[] = {"窗样", "字号", "编态", "固定", "无限分", "左键"};

// What the tab shows, in the order of kKeys.
std::vector<int> Shown(MainWindow& window) {
    return {Control<QComboBox>(&window, "窗口样式")->currentIndex(),
            Control<QComboBox>(&window, "字号")->currentIndex(),
            Control<QComboBox>(&window, "编辑进入状态")->currentIndex(),
            Control<QCheckBox>(&window, "固定")->isChecked(),
            Control<QCheckBox>(&window, "无限分")->isChecked(),
            Control<QCheckBox>(&window, "左键")->isChecked()};
}

// A key that is not in the file comes back as "<missing>", so it cannot be mistaken for an empty
// value.
std::string Stored(const test::WindowFixture& fixture, std::string_view key) {
    return test::ConfigValue(fixture.programFolder(), "偏好", key);
}

TEST(PreferencesRestore, ShowsTheStoredChoicesAndWritesThemBack) {
    const struct {
        const char* name;
        const char* config;
        std::vector<int> shown;
        // Kept apart from the shown index because the two can differ: a stored 5 is remembered as
        // 5 while the box shows -1, no choice.
        int rememberedStyle;
        QSize minimum;
        // The file after start-up, which need not equal the text put in: 无限分=1 comes back as 真,
        // while the unreadable x under 编态 is shown as index 0 and yet stays x.
        std::vector<std::string> stored; // in the order of kKeys
    } cases[] = {
        {"defaults", "", {0, 0, 1, 0, 0, 1}, 0, {625, 515}, {"0", "0", "1", "假", "假", "真"}},
        {"all set",
         "[偏好]\r\n窗样=1\r\n字号=2\r\n编态=0\r\n固定=真\r\n无限分=1\r\n左键=假\r\n",
         {1, 2, 0, 1, 1, 0},
         1,
         {800, 750},
         {"1", "2", "0", "真", "真", "假"}},
        // No choice is shown for an index out of range; the small style's limit holds, and the
        // font size is neither applied nor written.
        {"out of range",
         "[偏好]\r\n窗样=5\r\n字号=7\r\n编态=x\r\n",
         {-1, -1, 0, 0, 0, 1},
         5,
         {625, 515},
         {"5", "7", "x", "假", "假", "真"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowFixture fixture;
        // For the defaults case the test writes no config at all, so the values come from a start
        // without stored choices.
        if (*c.config) {
            test::WriteAll(fixture / "config", TextToGbk(c.config));
        }
        MainWindow& window = fixture.Start();
        EXPECT_EQ(Shown(window), c.shown);
        EXPECT_EQ(window.preferencesPage()->RememberedStyle(), c.rememberedStyle);
        EXPECT_EQ(window.minimumSize(), c.minimum);
        for (std::size_t k = 0; k < std::size(kKeys); ++k) {
            EXPECT_EQ(Stored(fixture, kKeys[k]), c.stored[k]) << kKeys[k];
        }
    }
}

TEST(PreferencesChoices, AreStoredAtOnceAndApplied) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    int fontApplied = 0;
    // Set after the start, so the counter sees only the changes made below.
    window.SetApplyFontSize([&] { ++fontApplied; });

    auto* fontSize = Control<QComboBox>(&window, "字号");
    fontSize->setFocus();
    // Each key press moves one entry, 0 to 1 to 2, and each step is applied and stored by itself,
    // hence the count of 2.
    QTest::keyClick(fontSize, Qt::Key_Down);
    QTest::keyClick(fontSize, Qt::Key_Down);
    EXPECT_EQ(window.preferencesPage()->FontSize(), 2);
    EXPECT_EQ(Stored(fixture, "字号"), "2");
    EXPECT_EQ(fontApplied, 2);

    auto* entry = Control<QComboBox>(&window, "编辑进入状态");
    QTest::keyClick(entry, Qt::Key_Up);
    EXPECT_EQ(window.preferencesPage()->EntryState(), 0);
    EXPECT_EQ(Stored(fixture, "编态"), "0");

    auto* style = Control<QComboBox>(&window, "窗口样式");
    QTest::keyClick(style, Qt::Key_Down);
    EXPECT_EQ(window.preferencesPage()->RememberedStyle(), 1);
    EXPECT_EQ(Stored(fixture, "窗样"), "1");
    EXPECT_EQ(window.minimumSize(), QSize(800, 750));
    // Choosing the style in effect again does nothing, not even a write.
    WriteSetting(fixture / "config", "偏好", "窗样", "marker");
    // Style 1 is already in effect. Had the page written again, the marker would now read "1".
    emit style->activated(1);
    EXPECT_EQ(Stored(fixture, "窗样"), "marker");
    // A real change still writes: going from 1 to 0 replaces the marker.
    QTest::keyClick(style, Qt::Key_Up);
    EXPECT_EQ(Stored(fixture, "窗样"), "0");
    EXPECT_EQ(window.minimumSize(), QSize(625, 515));
}

TEST(PreferencesOptions, ALeftPressOnTheLabelTogglesTheBoxAndStoresIt) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    window.tabs()->setCurrentWidget(window.preferencesPage());
    // The spy is made once for all three options, so its count covers every press in the loop.
    QSignalSpy home(window.preferencesPage(), &PreferencesPage::quickButtonsHomeRequested);
    const struct {
        const char* box;
        const char* label;
        const char* tip;
    } options[] = {
        {"固定", "固定快捷按钮", "右键单击复原位置"},
        {"无限分", "无限分割", "分割文本无限制（可分割出左右空文本"},
        {"左键", "单击编辑", "左键单击编辑"},
    };
    for (const auto& o : options) {
        SCOPED_TRACE(o.box);
        auto* box = Control<QCheckBox>(&window, o.box);
        auto* label = Control<QLabel>(&window, o.label);
        EXPECT_EQ(label->toolTip(), QString::fromUtf8(o.tip));
        // Taken from the box because the defaults differ: 左键 starts checked, the other two do not.
        // For 左键 the press on the label therefore stores 假 and the click on the box 真 again.
        const bool before = box->isChecked();
        // A press without a release is sent, so the toggle has to happen on the press already.
        QTest::mousePress(label, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), !before);
        EXPECT_EQ(Stored(fixture, o.box), BoolText(!before));
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), before);
        EXPECT_EQ(Stored(fixture, o.box), BoolText(before));
        // A right press toggles nothing; on the pin label it calls the quick buttons home.
        QTest::mousePress(label, Qt::RightButton);
        EXPECT_EQ(box->isChecked(), before);
    }
    // Three right presses were sent, one per label, and only one of them may ask for the quick
    // buttons.
    EXPECT_EQ(home.count(), 1);
}

TEST(PreferencesButtons, TheWindowButtonsAreEnabled) {
    test::WindowFixture fixture;
    test::WriteConfig(fixture.programFolder(), {"[赞助我]", "首次打开=假"});
    MainWindow& window = fixture.Start();
    const struct {
        const char* name;
        const char* caption;
        bool enabled;
    } buttons[] = {{"快捷键设置", "快捷键", true},
                   {"ASS设置", "ASS", true},
                   {"赞助", "赞助", true},
                   {"更多", "更多", true}};
    for (const auto& b : buttons) {
        auto* button = Control<QPushButton>(&window, b.name);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
        EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
        // Two truth values are compared: the tip has to be there exactly when the button is
        // disabled, so an enabled button that still carries it fails as well.
        EXPECT_EQ(button->toolTip() == QStringLiteral("将在后续版本提供"), !b.enabled) << b.name;
    }
}

} // namespace
} // namespace vorlane
