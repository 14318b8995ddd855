// The button 迁移/导入 of the migration tab: what the controls hold reaches the engine, every
// outcome is reported, and the import boxes show the paths an aligned import used.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <future>

#include "WindowTestSupport.h"
#include "drafts/DraftReader.h"
#include "drafts/MigrationFixture.h"
#include "drafts/ui/MigrationPage.h"
#include "drafts/ui/ReadController.h"
#include "settings/SettingsFile.h"
#include "support/Gbk.h"
#include "ui/QtText.h"

namespace vorlane {
namespace {

using test::Control;
namespace fs = std::filesystem;

// A window on the fixture's draft root that reads nothing by itself (read mode 1), showing
// the migration tab.
MainWindow& StartOn(test::WindowFixture& fixture, const test::MigrationFixture& drafts,
                    std::initializer_list<std::string_view> more = {}) {
    fixture.ConfigureRoot(drafts.root, {"模式=1", "[迁移]"});
    std::string config = test::ReadAll(fixture / "config");
    for (const auto line : more) {
        config.append(TextToGbk(line)).append("\r\n");
    }
    test::WriteAll(fixture / "config", config);
    MainWindow& window = fixture.Start();
    window.tabs()->setCurrentWidget(window.migrationPage());
    return window;
}

// The newest report, as the status bar showed it last.
std::string NewestReport(MainWindow& window) {
    const std::string log = test::RunLogText(window);
    return log.substr(0, log.find("\r\n"));
}

void Click(MainWindow& window, const char* name) {
    QTest::mouseClick(Control<QAbstractButton>(&window, name), Qt::LeftButton);
}

// The button 迁移, and the run it starts in the background to its end.
void RunToEnd(MainWindow& window) {
    Click(window, "迁移");
    test::WaitForMigration(window);
}

void Type(MainWindow& window, const char* box, const std::string& text) {
    Control<QLineEdit>(&window, box)->setText(ToQt(text));
}

TEST(MigrationRun, MovesEveryDraftOfTheRootAndReportsEach) {
    test::MigrationFixture drafts;
    test::WindowFixture fixture;
    MainWindow& window = StartOn(fixture, drafts);
    Type(window, "迁移目标", drafts.target);
    RunToEnd(window);

    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the busy pointer is gone again
    test::ExpectWholeAndLinked(drafts);
    const std::string log = test::RunLogText(window);
    for (const auto& d : drafts.drafts) {
        EXPECT_EQ(test::EntryOf(drafts.Catalog(), d.name).folder, drafts.target + "/" + d.name);
        EXPECT_NE(log.find(d.name + "  迁移成功！"), std::string::npos) << d.name;
    }
    // The sync option was off: JianYing's settings stay as they were.
    EXPECT_FALSE(fs::exists(drafts.dir / "User Data/Config/globalSetting"));
}

TEST(MigrationRun, CopyOnlyCopiesAndChangesNoDocument) {
    test::MigrationFixture drafts;
    test::WindowFixture fixture;
    MainWindow& window = StartOn(fixture, drafts);
    const std::string catalog = test::ReadAll(drafts.Catalog());
    Type(window, "迁移目标", drafts.target);
    Click(window, "仅复制");
    RunToEnd(window);

    EXPECT_EQ(test::ReadAll(drafts.Catalog()), catalog);
    const std::string log = test::RunLogText(window);
    for (const auto& d : drafts.drafts) {
        EXPECT_EQ(test::MigrationFixture::DraftTree(d.folder), drafts.trees.at(d.name));
        EXPECT_TRUE(fs::exists(drafts.target + "/" + d.name + "/draft_content.json")) << d.name;
        EXPECT_NE(log.find(d.name + "  复制成功！(迁移模式)"), std::string::npos) << d.name;
    }
}

TEST(MigrationRun, ImportRegistersTheFoldersAndAlignedBoxesShowThePathsUsed) {
    test::MigrationFixture drafts(test::SmallRoot(1));
    const std::string importFolder = drafts.dir / "import";
    const auto imported = gen::GenerateDraftRoot(importFolder, test::SmallRoot(2));
    ASSERT_EQ(imported.size(), 2u);
    test::WindowFixture fixture;
    MainWindow& window = StartOn(fixture, drafts);
    Click(window, "导入模式");
    EXPECT_EQ(Control<QPushButton>(&window, "迁移")->text(), QStringLiteral("导入"));
    Type(window, "导入路径", importFolder);
    Type(window, "导入目标", drafts.target);
    RunToEnd(window);

    const std::string log = test::RunLogText(window);
    for (const auto& d : imported) {
        EXPECT_EQ(test::EntryOf(drafts.Catalog(), d.name).folder, drafts.target + "/" + d.name);
        EXPECT_FALSE(fs::exists(d.folder)) << d.name;
        EXPECT_NE(log.find(d.name + "  导入成功！"), std::string::npos) << d.name;
    }
    // The status bar ends on all of them, not on the last one.
    EXPECT_TRUE(NewestReport(window).ends_with("导入结束：2个草稿导入成功（详见运行日志）"))
        << NewestReport(window);

    // 路径同化 ticked while the boxes differ: the import takes the drafts where they are, and
    // the boxes show that path.
    Type(window, "导入路径", drafts.target);
    Type(window, "导入目标", "D:\\elsewhere");
    auto* align = Control<QCheckBox>(&window, "路径同化");
    align->setChecked(true); // ticked without the click, so the boxes still differ
    RunToEnd(window);
    EXPECT_EQ(Control<QLineEdit>(&window, "导入路径")->text(), ToQt(drafts.target));
    EXPECT_EQ(Control<QLineEdit>(&window, "导入目标")->text(), ToQt(drafts.target));
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "导入目标"), drafts.target);
    for (const auto& d : imported) {
        EXPECT_EQ(test::EntryOf(drafts.Catalog(), d.name).folder, drafts.target + "/" + d.name);
    }
}

// A read running when 迁移 is clicked: no draft moves under it, the button offers 取消
// meanwhile, and a cancel before the run began leaves every draft where it was; the next click
// migrates.
TEST(MigrationRun, WaitsForARunningReadAndCanBeCancelledBeforeItBegins) {
    test::MigrationFixture drafts(test::SmallRoot(2));
    test::WindowFixture fixture;
    MainWindow& window = StartOn(fixture, drafts);
    auto gate = std::make_shared<std::promise<void>>();
    const std::shared_future<void> open = gate->get_future().share();
    auto reading = std::make_shared<std::atomic<bool>>(false);
    window.reads().SetDocumentReader(
        [open, reading](const std::string& path, const std::string& head, ReportSink& reports) {
            *reading = true;
            open.wait();
            return ReadDraftFile(path, head, reports);
        });
    const auto& first = drafts.drafts[0];
    window.StartRead(SourceKind::Draft, first.document, first.name, false);
    ASSERT_TRUE(test::WaitFor([&] { return reading->load(); }));

    Type(window, "迁移目标", drafts.target);
    Click(window, "迁移");
    EXPECT_TRUE(window.migrationPage()->Running());
    EXPECT_EQ(Control<QPushButton>(&window, "迁移")->text(), QStringLiteral("取消"));
    QTest::qWait(200); // the window goes on handling events; the run still waits
    EXPECT_EQ(test::EntryOf(drafts.Catalog(), first.name).folder, first.folder);
    Click(window, "迁移"); // 取消
    gate->set_value();
    test::WaitForMigration(window);
    test::WaitForReads(window);
    EXPECT_EQ(Control<QPushButton>(&window, "迁移")->text(), QStringLiteral("迁移"));
    for (const auto& d : drafts.drafts) {
        EXPECT_EQ(test::EntryOf(drafts.Catalog(), d.name).folder, d.folder) << d.name;
        EXPECT_EQ(test::MigrationFixture::DraftTree(d.folder), drafts.trees.at(d.name)) << d.name;
    }
    window.reads().SetDocumentReader({});

    RunToEnd(window);
    test::ExpectWholeAndLinked(drafts);
    for (const auto& d : drafts.drafts) {
        EXPECT_EQ(test::EntryOf(drafts.Catalog(), d.name).folder, drafts.target + "/" + d.name);
    }
}

TEST(MigrationRun, AnEmptyOrPlaceholderBoxIsReportedAndNothingHappens) {
    const struct {
        const char* name;
        bool importMode;
        const char* importFolder;
        const char* importTarget;
        const char* migrateTarget;
        const char* report;
    } cases[] = {
        {"migrate placeholder", false, "X", "X", "目标路径", "未输入目标路径！(迁移)"},
        {"migrate empty", false, "X", "X", "", "未输入目标路径！(迁移)"},
        {"import folder placeholder", true, "导入路径", "X", "X", "未输入导入路径！"},
        {"import folder empty", true, "", "X", "X", "未输入导入路径！"},
        {"import target placeholder", true, "X", "目标路径", "X", "未输入目标路径！(导入)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MigrationFixture drafts(test::SmallRoot(1));
        const std::string catalog = test::ReadAll(drafts.Catalog());
        test::WindowFixture fixture;
        MainWindow& window = StartOn(fixture, drafts);
        Control<QCheckBox>(&window, "导入模式")->setChecked(c.importMode);
        Click(window, "同步"); // a run that stops early syncs nothing either
        Type(window, "导入路径", c.importFolder);
        Type(window, "导入目标", c.importTarget);
        Type(window, "迁移目标", c.migrateTarget);
        window.migrationPage()->RunMigration();
        test::WaitForMigration(window);
        const MigrationSummary& summary = window.migrationPage()->LastSummary();

        EXPECT_TRUE(summary.inputMissing);
        EXPECT_TRUE(NewestReport(window).ends_with(c.report)) << NewestReport(window);
        EXPECT_EQ(test::ReadAll(drafts.Catalog()), catalog);
        EXPECT_EQ(test::MigrationFixture::DraftTree(drafts.drafts[0].folder),
                  drafts.trees.at(drafts.drafts[0].name));
        EXPECT_FALSE(fs::exists(drafts.dir / "User Data/Config/globalSetting"));
    }
}

TEST(MigrationRun, SyncWritesJianYingsDraftPathAfterTheDrafts) {
    test::MigrationFixture drafts(test::SmallRoot(1));
    test::WindowFixture fixture;
    MainWindow& window = StartOn(fixture, drafts);
    Type(window, "迁移目标", drafts.target);
    Click(window, "同步");
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "迁移同步"), "真");
    RunToEnd(window);

    std::string doubled;
    for (const char c : drafts.target) {
        doubled += c == '/' ? std::string("\\\\") : std::string(1, c);
    }
    EXPECT_EQ(ReadSetting(drafts.dir / "User Data/Config/globalSetting", "General",
                          "currentCustomDraftPath", "<missing>"),
              doubled);
    // The closing line counts the drafts and names the synchronisation, which came last.
    EXPECT_TRUE(NewestReport(window).ends_with(
        "迁移结束：1个草稿迁移成功，草稿路径同步修改成功（详见运行日志）"))
        << NewestReport(window);
}

// "打开迁移" ticked: the migration runs during start-up, before "迁移同步" is restored, so it
// never touches JianYing's settings; the button does once the option shows ticked.
TEST(MigrationAtStart, MovesTheDraftsButLeavesJianYingsSettingsToTheButton) {
    test::MigrationFixture drafts(test::SmallRoot(2));
    test::WindowFixture fixture;
    const std::string target = "迁移目标=" + drafts.target;
    MainWindow& window = StartOn(fixture, drafts, {target, "打开迁移=真", "迁移同步=真"});
    test::WaitForMigration(window);

    test::ExpectWholeAndLinked(drafts);
    for (const auto& d : drafts.drafts) {
        EXPECT_EQ(test::EntryOf(drafts.Catalog(), d.name).folder, drafts.target + "/" + d.name);
    }
    const std::string settings = drafts.dir / "User Data/Config/globalSetting";
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_TRUE(Control<QCheckBox>(&window, "打开迁移")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(&window, "同步")->isChecked());
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "迁移同步"), "真");

    RunToEnd(window);
    EXPECT_TRUE(fs::exists(settings));
    test::ExpectWholeAndLinked(drafts); // a second run to the same target changes nothing
}

TEST(MigrationAtStart, UntickedRunsNothing) {
    test::MigrationFixture drafts(test::SmallRoot(1));
    test::WindowFixture fixture;
    const std::string target = "迁移目标=" + drafts.target;
    MainWindow& window = StartOn(fixture, drafts, {target});
    EXPECT_FALSE(Control<QCheckBox>(&window, "打开迁移")->isChecked());
    EXPECT_EQ(test::EntryOf(drafts.Catalog(), drafts.drafts[0].name).folder,
              drafts.drafts[0].folder);
    EXPECT_EQ(test::RunLogText(window).find("迁移"), std::string::npos);
}

} // namespace
} // namespace vorlane
