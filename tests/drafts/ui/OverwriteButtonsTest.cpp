#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "WindowTestSupport.h"
#include "drafts/Backup.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/OverwriteButton.h"
#include "drafts/ui/OverwritePage.h"
#include "drafts/ui/ReadController.h"
#include "support/Files.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// A window that has read the newest of two generated drafts and shows the tab "覆写", whose
// drop-downs have been refilled.
class OverwriteButtons : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fixture_.MakeDraftRoot(2, 1, 5);
        fixture_.ConfigureRoot(root_);
        window_ = &fixture_.Start();
        ASSERT_TRUE(test::WaitFor([&] {
            return window_->session().source.currentTrack == 1 && !window_->reads().Busy();
        }));
        catalog_ = ReadCatalog(root_);
        ASSERT_EQ(catalog_.size(), 2u);
        window_->tabs()->setCurrentIndex(3);
        ASSERT_TRUE(test::WaitFor([&] { return !page().Refreshing(); }));
        newest_ = test::ReadAll(catalog_[0].document);
        older_ = test::ReadAll(catalog_[1].document);
    }

    OverwritePage& page() { return *window_->overwritePage(); }
    void Click(const char* button) {
        // 覆写 takes no click for a moment after it changed between 覆写 and 取消.
        ASSERT_TRUE(
            test::WaitFor([&] { return Control<QPushButton>(window_, button)->isEnabled(); }));
        QTest::mouseClick(Control<QPushButton>(window_, button), Qt::LeftButton);
        ASSERT_TRUE(test::WaitFor([&] { return !page().Busy(); }));
    }
    bool StatusIs(const std::string& text) {
        return test::WaitFor(
            [&] { return test::StatusText(*window_).toStdString() == " " + text; });
    }
    // The newest state of a draft's backup history in the program folder; empty for none.
    std::string Backup(const std::string& document) {
        const auto latest = LatestBackup(window_->session().programFolder(), document);
        return latest ? test::ReadAll(*latest) : std::string();
    }

    test::WindowFixture fixture_;
    std::string root_;
    DraftCatalog catalog_;
    MainWindow* window_ = nullptr;
    std::string newest_;
    std::string older_;
};

TEST_F(OverwriteButtons, OverwriteWritesTheListAndRestorePutsTheDraftBackByteForByte) {
    auto* names = Control<QComboBox>(window_, "需覆写草稿名");
    ASSERT_EQ(names->currentIndex(), 1); // the draft last read, reselected
    const std::string& document = catalog_[0].document;
    window_->session().list.SetText(0, "覆写进去的字");
    Click("覆写");
    EXPECT_NE(test::ReadAll(document).find("覆写进去的字"), std::string::npos);
    EXPECT_EQ(Backup(document), newest_);
    EXPECT_TRUE(StatusIs("草稿：" + catalog_[0].name + "  覆写成功(仅写入)！"));
    // The shown track's snapshot now holds the edit; the list itself is not an undo step.
    EXPECT_NE(window_->session().source.store.Get(1).find("覆写进去的字"), std::string::npos);

    Click("恢复");
    EXPECT_EQ(test::ReadAll(document), newest_);
    EXPECT_EQ(Backup(document), "");
    EXPECT_TRUE(
        StatusIs("草稿：" + catalog_[0].name + "  恢复成功(仅写入)！(第1号备份，已无更早的备份)"));

    // A second restore has nothing to put back, and says so.
    Click("恢复");
    EXPECT_EQ(test::ReadAll(document), newest_);
    EXPECT_TRUE(StatusIs("草稿：" + catalog_[0].name + "  没有可恢复的备份！"));
}

// 恢复 acts on the draft chosen beside it, from that draft's history on disk: whichever draft
// was overwritten last, and after a restart (no record of this run's overwrites) alike. Each
// step says what it did, also when nothing is left, so no earlier success stays on screen.
TEST_F(OverwriteButtons, RestoreActsOnTheChosenDraftAndSaysWhatItDid) {
    auto* names = Control<QComboBox>(window_, "需覆写草稿名");
    const std::string& a = catalog_[0].document; // the list's draft
    const std::string& b = catalog_[1].document;
    window_->session().list.SetText(0, "写进 A");
    Click("覆写");
    const std::string aWritten = test::ReadAll(a);
    names->setCurrentIndex(2);
    fixture_.prompter().QueueYesNo(true);
    window_->session().list.SetText(0, "写进 B");
    Click("覆写");
    const std::string bWritten = test::ReadAll(b);
    ASSERT_NE(bWritten, older_);
    window_->session().restoreRecord.Clear(); // as after a restart

    const std::string aName = catalog_[0].name;
    const std::string bName = catalog_[1].name;
    struct Step {
        const char* name;
        int chosen;
        std::string report;
        std::string aAfter, bAfter;
    };
    const Step steps[] = {
        {"the list's draft, overwritten before another", 1,
         "草稿：" + aName + "  恢复成功(仅写入)！(第1号备份，已无更早的备份)", newest_, bWritten},
        {"the list's draft, none left", 1, "草稿：" + aName + "  没有可恢复的备份！", newest_,
         bWritten},
        {"another draft with a history", 2,
         "草稿：" + bName + "  恢复成功(仅写入)！(第1号备份，已无更早的备份)", newest_, older_},
        {"nothing chosen", 0, "恢复失败(请先选择要恢复的草稿)！", newest_, older_},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        names->setCurrentIndex(step.chosen);
        window_->session().Report("之前");
        Click("恢复");
        EXPECT_TRUE(StatusIs(step.report)) << test::StatusText(*window_).toStdString();
        EXPECT_EQ(test::ReadAll(a), step.aAfter);
        EXPECT_EQ(test::ReadAll(b), step.bAfter);
    }
    EXPECT_NE(aWritten, newest_);
}

TEST_F(OverwriteButtons, AnotherDraftThanTheListsIsWrittenOnlyAfterTheUserSaysYes) {
    auto* names = Control<QComboBox>(window_, "需覆写草稿名");
    names->setFocus();
    QTest::keyClick(names, Qt::Key_Down);
    ASSERT_EQ(names->currentIndex(), 2);
    EXPECT_EQ(Control<QComboBox>(window_, "需覆写草稿路径")->currentIndex(), 2);

    // "No": nothing is written anywhere. The question names both drafts.
    fixture_.prompter().QueueYesNo(false);
    Click("覆写");
    ASSERT_EQ(fixture_.prompter().questions().size(), 1);
    const QString question = fixture_.prompter().questions().constLast();
    EXPECT_TRUE(question.contains(QString::fromStdString("“" + catalog_[0].name + "”")));
    EXPECT_TRUE(question.contains(QString::fromStdString("“" + catalog_[1].name + "”")));
    EXPECT_EQ(test::ReadAll(catalog_[1].document), older_);
    EXPECT_EQ(test::ReadAll(catalog_[0].document), newest_);
    EXPECT_EQ(Backup(catalog_[1].document), "");

    fixture_.prompter().QueueYesNo(true);
    Click("覆写");
    EXPECT_NE(test::ReadAll(catalog_[1].document), older_);
    EXPECT_EQ(test::ReadAll(catalog_[0].document), newest_);
    EXPECT_EQ(Backup(catalog_[1].document), older_);
    EXPECT_TRUE(fixture_.prompter().unexpected().isEmpty());
}

TEST_F(OverwriteButtons, TheListsOwnDraftIsWrittenWithoutAQuestion) {
    window_->session().list.SetText(0, "自己的草稿");
    Click("覆写");
    EXPECT_TRUE(fixture_.prompter().questions().isEmpty());
    EXPECT_NE(test::ReadAll(catalog_[0].document).find("自己的草稿"), std::string::npos);
}

// The timed and close-time overwrites write the draft the rows were read from, whatever the
// drop-down shows, and nothing when the rows came from a file.
TEST_F(OverwriteButtons, TimedOverwritesWriteOnlyTheDraftTheListCameFrom) {
    Control<QComboBox>(window_, "需覆写草稿名")->setCurrentIndex(2);
    window_->session().list.SetText(0, "定时写入");
    page().StartTimedOverwrite();
    test::WaitForOverwrite(*window_);
    EXPECT_NE(test::ReadAll(catalog_[0].document).find("定时写入"), std::string::npos);
    EXPECT_EQ(test::ReadAll(catalog_[1].document), older_);
    EXPECT_TRUE(fixture_.prompter().questions().isEmpty());

    // Rows read from a dropped JSON file belong to no draft.
    const std::string copy = fixture_ / "复制.json";
    test::WriteAll(copy, older_);
    window_->ImportDroppedFile(QString::fromStdString(copy));
    test::WaitForReads(*window_);
    ASSERT_EQ(window_->session().source.sourcePrefix, "文件：");
    const std::string newestNow = test::ReadAll(catalog_[0].document);
    window_->session().list.SetText(0, "不该写入");
    page().StartTimedOverwrite();
    test::WaitForOverwrite(*window_);
    EXPECT_EQ(test::ReadAll(catalog_[0].document), newestNow);
    EXPECT_EQ(test::ReadAll(catalog_[1].document), older_);
}

// While overwrites run or wait, 覆写 reads 取消 and stops them all before their commit: the
// draft and its history stay as they were, and afterwards the button writes again.
TEST_F(OverwriteButtons, CancelStopsTheOverwritesBeforeTheirCommit) {
    auto* button = Control<QPushButton>(window_, "覆写");
    const std::string& document = catalog_[0].document;
    window_->session().list.SetText(0, "取消后再写");
    // Held as during a migration, so both are still waiting when 取消 is pressed.
    page().SetHeld(true);
    QTest::mouseClick(button, Qt::LeftButton);
    page().StartTimedOverwrite();
    EXPECT_TRUE(page().Overwriting());
    EXPECT_EQ(button->text(), QStringLiteral("取消"));
    // The second click of a double click does not cancel what the first began.
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(test::WaitFor([&] { return button->isEnabled(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("取消中"));
    EXPECT_FALSE(button->isEnabled());
    page().SetHeld(false);
    test::WaitForOverwrite(*window_);
    EXPECT_FALSE(page().Overwriting());
    EXPECT_EQ(button->text(), QStringLiteral("覆写"));
    EXPECT_EQ(test::ReadAll(document), newest_);
    EXPECT_EQ(Backup(document), "");
    EXPECT_TRUE(StatusIs("草稿：" + catalog_[0].name + "  覆写已取消(草稿未改动)！"));

    Click("覆写");
    EXPECT_NE(test::ReadAll(document).find("取消后再写"), std::string::npos);
    EXPECT_EQ(Backup(document), newest_);
}

TEST_F(OverwriteButtons, ALockedDraftOrThePlaceholderIsRefused) {
    const std::string lock = ParentPath(catalog_[0].document) + "/.locked";
    test::WriteAll(lock, "");
    Click("覆写");
    EXPECT_TRUE(StatusIs("草稿：" + catalog_[0].name + "  覆写失败(请先退出创作模式)！"));
    EXPECT_EQ(test::ReadAll(catalog_[0].document), newest_);
    EXPECT_EQ(Backup(catalog_[0].document), "");

    // Index 0 is the placeholder: nothing happens, nothing is said.
    DeleteFileAt(lock);
    Control<QComboBox>(window_, "需覆写草稿名")->setCurrentIndex(0);
    window_->session().Report("之前");
    Click("覆写");
    EXPECT_TRUE(StatusIs("之前"));
    EXPECT_EQ(test::ReadAll(catalog_[0].document), newest_);
    EXPECT_EQ(Backup(catalog_[0].document), "");
}

TEST(CheckOverwriteButton, NeedsRowsATargetAndADraftNotOpenInJianYing) {
    test::TempDir dir;
    const std::string open = dir / "open/draft_info.json";
    const std::string closed = dir / "closed/draft_content.json";
    test::WriteAll(open, "{}");
    test::WriteAll(dir / "open/.locked", "");
    test::WriteAll(closed, "{}");

    struct Case {
        int rows;
        int index;
        std::string path;
        OverwriteButtonAction action;
    };
    const Case cases[] = {
        {0, 1, closed, OverwriteButtonAction::Nothing},
        {3, 0, closed, OverwriteButtonAction::Nothing},
        {3, 1, open, OverwriteButtonAction::Refused},
        {3, 1, closed, OverwriteButtonAction::Start},
    };
    for (const auto& c : cases) {
        test::RecordingReportSink sink;
        EXPECT_EQ(CheckOverwriteButton(c.rows, c.index, "名", c.path, "文件：", sink), c.action);
        EXPECT_EQ(sink.outcomes.size(), c.action == OverwriteButtonAction::Refused ? 1u : 0u);
        if (!sink.outcomes.empty()) {
            EXPECT_EQ(sink.outcomes[0], "文件：名  覆写失败(请先退出创作模式)！");
        }
    }
}

} // namespace
} // namespace vorlane
