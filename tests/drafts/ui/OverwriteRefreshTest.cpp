/*
 * Drives the overwrite page's draft lists through a started main window over generated draft
 * folders, and compares both drop-downs with a catalog read directly from the same root. A refresh
 * may begin by opening the tab, by a user's choice of the placeholder row, by a double click on
 * the name field or by a direct call. It can still be running when the trigger returns, so the
 * tests wait for Refreshing() to turn false before they compare the filled lists.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "WindowTestSupport.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/OverwritePage.h"
#include "drafts/ui/ReadController.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// Both drop-downs as a refresh of `catalog` fills them.
void ExpectFilledFrom(MainWindow& window, const DraftCatalog& catalog) {
    // Row 0 is the placeholder in both lists, with an empty path beside it, so one index names the
    // same draft in both: catalog[0] is at row 1.
    QStringList names{QStringLiteral("(选我刷新剪辑草稿列表)")};
    QStringList paths{QString()};
    for (const DraftEntry& entry : catalog) {
        names.append(QString::fromStdString(entry.name));
        paths.append(QString::fromStdString(entry.document));
    }
    EXPECT_EQ(test::ItemTexts(Control<QComboBox>(&window, "需覆写草稿名")), names);
    EXPECT_EQ(test::ItemTexts(Control<QComboBox>(&window, "需覆写草稿路径")), paths);
}

TEST(OverwriteRefresh, TheTabReselectsTheDraftLastRead) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(3, 1, 2);
    fixture.ConfigureRoot(root);
    MainWindow& window = fixture.Start();
    auto* names = Control<QComboBox>(&window, "需覆写草稿名");
    EXPECT_EQ(test::ItemTexts(names), QStringList{QStringLiteral("(选我刷新剪辑草稿列表)")});
    // The read at start has to finish first, because it supplies the draft name that the refresh
    // is expected to select again.
    ASSERT_TRUE(test::WaitFor(
        [&] { return window.session().source.currentTrack == 1 && !window.reads().Busy(); }));

    window.tabs()->setCurrentIndex(3);
    ASSERT_TRUE(test::WaitFor([&] { return !window.overwritePage()->Refreshing(); }));
    const DraftCatalog catalog = ReadCatalog(root);
    ExpectFilledFrom(window, catalog);
    EXPECT_EQ(names->currentIndex(), 1);
    EXPECT_EQ(names->currentText().toStdString(), window.session().source.currentDraftName);
    EXPECT_EQ(Control<QComboBox>(&window, "需覆写草稿路径")->currentIndex(), 1);
}

TEST(OverwriteRefresh, TheUsersPlaceholderChoiceAndDoubleClickRefreshWithoutReselecting) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(2, 1, 2);
    fixture.ConfigureRoot(root, {"模式=1"}); // nothing is read
    MainWindow& window = fixture.Start();
    OverwritePage& page = *window.overwritePage();
    auto* names = Control<QComboBox>(&window, "需覆写草稿名");
    auto* paths = Control<QComboBox>(&window, "需覆写草稿路径");
    const DraftCatalog catalog = ReadCatalog(root);
    // The source names the newest draft, which a reselecting refresh would pick.
    window.session().source.currentDraftName = catalog[0].name;
    window.session().source.currentDraftFile = catalog[0].document;

    // Qt emits activated for a choice by the user, so the test raises it by hand.
    emit names->activated(0);
    ASSERT_TRUE(test::WaitFor([&] { return !page.Refreshing(); }));
    ExpectFilledFrom(window, catalog);
    EXPECT_EQ(names->currentIndex(), 0);

    // A selection by the program is no user's choice.
    names->setCurrentIndex(1);
    // Both calls change the index, but setCurrentIndex does not emit activated, so no refresh may
    // start.
    names->setCurrentIndex(0);
    EXPECT_FALSE(page.Refreshing());

    QTest::mouseDClick(names->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(names->count(), 0); // emptied at once, on the window thread
    EXPECT_EQ(paths->count(), 0);
    ASSERT_TRUE(test::WaitFor([&] { return !page.Refreshing(); }));
    ExpectFilledFrom(window, catalog);
    EXPECT_EQ(names->currentIndex(), 0);
}

TEST(OverwriteRefresh, RefreshesCloseTogetherEachRefillCompletely) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(4, 1, 2);
    fixture.ConfigureRoot(root, {"模式=1"});
    MainWindow& window = fixture.Start();
    OverwritePage& page = *window.overwritePage();
    for (int i = 0; i < 3; ++i) {
        // The argument goes true, false, true with no wait between calls. Whatever way they
        // overlap, four drafts must end as five rows, none missing or doubled.
        page.RefreshDraftList(i % 2 == 0);
    }
    ASSERT_TRUE(test::WaitFor([&] { return !page.Refreshing(); }));
    ExpectFilledFrom(window, ReadCatalog(root));
}

} // namespace
} // namespace vorlane
