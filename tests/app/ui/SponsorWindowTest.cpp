// The sponsor window: a borderless splash at the very first start only, closing itself after
// three seconds; the button 赞助 opens the bordered window at any time.
#include <QPushButton>
#include <QTest>

#include "WindowTestSupport.h"
#include "app/ui/SponsorWindow.h"

namespace vorlane {
namespace {

using test::Control;

QList<SponsorWindow*> SponsorWindows(MainWindow& window) {
    QList<SponsorWindow*> open;
    for (SponsorWindow* w : window.findChildren<SponsorWindow*>()) {
        if (w->isVisible()) {
            open << w;
        }
    }
    return open;
}

TEST(SponsorWindow, TheFirstStartShowsTheSplashOnceForThreeSeconds) {
    test::WindowFixture first;
    MainWindow& window = first.Start();
    const auto open = SponsorWindows(window);
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open[0]->isSplash());
    EXPECT_TRUE(open[0]->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(open[0]->size(), QSize(750, 250));
    EXPECT_EQ(test::ConfigValue(first.programFolder(), "赞助我", "首次打开"), "假");
    EXPECT_TRUE(test::WaitFor([&] { return window.findChildren<SponsorWindow*>().isEmpty(); },
                              SponsorWindow::kSplashMs + 2000));

    // The next start of the same folder shows none.
    test::WindowFixture again;
    test::WriteConfig(again.programFolder(), {"[赞助我]", "首次打开=假"});
    EXPECT_TRUE(SponsorWindows(again.Start()).isEmpty());
}

TEST(SponsorWindow, AnyOtherFlagShowsNoSplashAndTheButtonOpensTheBorderedWindow) {
    test::WindowFixture fixture;
    test::WriteConfig(fixture.programFolder(), {"[赞助我]", "首次打开="});
    MainWindow& window = fixture.Start();
    EXPECT_TRUE(SponsorWindows(window).isEmpty());

    auto* button = Control<QPushButton>(&window, "赞助");
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    const auto open = SponsorWindows(window);
    ASSERT_EQ(open.size(), 1);
    EXPECT_FALSE(open[0]->isSplash());
    EXPECT_FALSE(open[0]->windowFlags() & Qt::FramelessWindowHint);
    // It stays until the user closes it, and is gone then.
    QTest::qWait(SponsorWindow::kSplashMs + 300);
    EXPECT_TRUE(open[0]->isVisible());
    open[0]->close();
    EXPECT_TRUE(test::WaitFor([&] { return window.findChildren<SponsorWindow*>().isEmpty(); }));
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "赞助我", "首次打开"), "");
}

TEST(SponsorWindow, ASplashClosedByHandLeavesNothingBehind) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    ASSERT_EQ(SponsorWindows(window).size(), 1);
    SponsorWindows(window)[0]->close();
    EXPECT_TRUE(test::WaitFor([&] { return window.findChildren<SponsorWindow*>().isEmpty(); }));
    QTest::qWait(SponsorWindow::kSplashMs + 300); // its timer went with it
    EXPECT_TRUE(window.isVisible());
}

} // namespace
} // namespace vorlane
