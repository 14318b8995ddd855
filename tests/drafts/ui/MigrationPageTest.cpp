// The controls of the migration tab: the stored boxes with their grey placeholders, the switch
// between migrate and import mode, the folder pickers and the folder drops.
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include "WindowTestSupport.h"
#include "drafts/ui/MigrationPage.h"
#include "ui/QtText.h"

namespace vorlane {
namespace {

using test::Control;

// QColor equality is exact, so a box painted in a nearly identical grey or black would fail the
// checks below.
const QColor kGrey(128, 128, 128);
const QColor kBlack(0, 0, 0);

// Asks the palette for the colour of real text. The placeholder hint is painted separately, so an
// empty box gives black here even while a hint shows.
QColor TextColour(QLineEdit* box) {
    return box->palette().color(QPalette::Text);
}

TEST(MigrationPageFields, RestoreShowsPlaceholdersInGreyAndEveryChangeIsStored) {
    test::WindowFixture fixture;
    // Written before Start(), because the window restores its boxes while starting. Only 导入路径 gets
    // a value; the two target boxes have no key and so show what a missing value turns into.
    test::WriteConfig(fixture.programFolder(), {"[迁移]", "导入路径=D:\\in"});
    MainWindow& window = fixture.Start();
    // A hint is a placeholder: the box is empty, so typing does not append to the hint.
    const struct {
        const char* box;
        const char* shown;
        const char* hint;
        const char* stored;
    } restored[] = {
        {"迁移目标", "", "目标路径", "目标路径"},
        {"导入路径", "D:\\in", "导入路径", "D:\\in"},
        {"导入目标", "", "目标路径", "目标路径"},
    };
    // A missing value leaves the box empty yet stores the hint itself: 迁移目标 has text "" but "目标路径"
    // in the configuration. A stored hint therefore means that nothing was entered.
    for (const auto& r : restored) {
        SCOPED_TRACE(r.box);
        // The same string names the control here and the configuration key below.
        auto* box = Control<QLineEdit>(&window, r.box);
        EXPECT_EQ(box->text(), QString::fromUtf8(r.shown));
        EXPECT_EQ(box->placeholderText(), QString::fromUtf8(r.hint));
        // Restoring stores the value as a change would.
        EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", r.box), r.stored);
    }
    // Neither option was in the configuration written above, so start-up itself has stored their
    // unticked state.
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "打开迁移"), "假");
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "迁移同步"), "假");

    auto* target = Control<QLineEdit>(&window, "迁移目标");
    QTest::keyClicks(target, QStringLiteral("E:\\JY"));
    EXPECT_EQ(target->text(), QStringLiteral("E:\\JY"));
    EXPECT_EQ(TextColour(target), kBlack);
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "迁移目标"), "E:\\JY");
    // Here the hint arrives as real text, so text() is not empty. The box must still turn grey,
    // which shows that the colour follows the content and not the way it was entered.
    target->setText(QStringLiteral("目标路径"));
    EXPECT_EQ(TextColour(target), kGrey);
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "迁移目标"), "目标路径");

    // The options are stored at once; 导入模式, 仅复制 and 路径同化 never.
    QTest::mouseClick(Control<QCheckBox>(&window, "打开迁移"), Qt::LeftButton);
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "打开迁移"), "真");
    QTest::mouseClick(Control<QCheckBox>(&window, "仅复制"), Qt::LeftButton);
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "仅复制"), "<missing>");
}

TEST(MigrationPageMode, ImportModeShowsItsBoxesCaptionsAndDropTarget) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    auto* mode = Control<QCheckBox>(&window, "导入模式");
    auto* migrateTarget = Control<QLineEdit>(&window, "迁移目标");
    auto* importTarget = Control<QLineEdit>(&window, "导入目标");
    const char* importOnly[] = {"导入路径", "导入目标", "路径设置3", "路径同化"};
    const char* migrateOnly[] = {"迁移目标", "打开迁移"};
    // Looked up by page because the tab's caption changes with the mode; the index has to stay
    // valid through all steps.
    const int tab = window.tabs()->indexOf(window.migrationPage());
    EXPECT_EQ(tab, 4);

    struct Expected {
        bool import;
        const char* caption;
        const char* sync;
        const char* explanation;
    };
    // The third row repeats the first, so leaving import mode has to undo everything that entering
    // it changed.
    const Expected modes[] = {
        {false, "迁移", "迁移并同步修改剪映(版本≥2.5.1)草稿路径",
         "转移目前所有工程并链接路径（无需担心剪映无法打开）"},
        {true, "导入", "导入并同步修改剪映(版本≥2.5.1)草稿路径",
         "将导入路径内工程导入至目标路径中，同会链接。"},
        {false, "迁移", "迁移并同步修改剪映(版本≥2.5.1)草稿路径",
         "转移目前所有工程并链接路径（无需担心剪映无法打开）"},
    };
    for (std::size_t step = 0; step < std::size(modes); ++step) {
        const Expected& m = modes[step];
        SCOPED_TRACE(m.caption);
        // Step 0 checks the window as it started. Each later step toggles once, giving migrate,
        // import, migrate.
        if (step > 0) {
            mode->click();
        }
        EXPECT_EQ(mode->isChecked(), m.import);
        for (const char* name : importOnly) {
            // isHidden() reports the widget's own hidden state. isVisible() would also be false
            // for a control whose tab is not the current one.
            EXPECT_EQ(Control<QWidget>(&window, name)->isHidden(), !m.import) << name;
        }
        for (const char* name : migrateOnly) {
            EXPECT_EQ(Control<QWidget>(&window, name)->isHidden(), m.import) << name;
        }
        // The button is found under 迁移 in both modes, although in import mode it reads 导入.
        EXPECT_EQ(Control<QPushButton>(&window, "迁移")->text(), QString::fromUtf8(m.caption));
        EXPECT_EQ(window.tabs()->tabText(tab), QString::fromUtf8(m.caption));
        EXPECT_EQ(Control<QCheckBox>(&window, "同步")->text(), QString::fromUtf8(m.sync));
        bool explained = false;
        // The explanation is searched for by its text among the page's labels, so one match is
        // enough.
        for (QLabel* label : window.migrationPage()->findChildren<QLabel*>()) {
            explained = explained || label->text() == QString::fromUtf8(m.explanation);
        }
        EXPECT_TRUE(explained);
        // The drop target and the acceptDrops() flags have to switch together, leaving exactly one
        // of the two target boxes open to drops.
        EXPECT_EQ(window.migrationPage()->TargetDropBox(), m.import ? importTarget : migrateTarget);
        EXPECT_EQ(importTarget->acceptDrops(), m.import);
        EXPECT_EQ(migrateTarget->acceptDrops(), !m.import);
    }
    // Not stored: the next start is in migrate mode again.
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "导入模式"), "<missing>");
}

TEST(MigrationPagePickers, PutTheChosenFolderIntoTheirBoxAndACancelEmptiesIt) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    auto& prompter = fixture.prompter();
    const auto pick = [&](const char* button, const QString& answer) {
        // The answer is queued before the click because the picker asks for it while the click is
        // handled.
        prompter.QueuePath(answer);
        QTest::mouseClick(Control<QPushButton>(&window, button), Qt::LeftButton);
        return prompter.questions().constLast();
    };

    EXPECT_EQ(pick("路径设置4", QStringLiteral("/d/target")),
              QStringLiteral("请选择迁移目标文件夹"));
    EXPECT_EQ(Control<QLineEdit>(&window, "迁移目标")->text(), QStringLiteral("/d/target"));
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "迁移目标"), "/d/target");

    // 路径设置4 serves both modes: it filled 迁移目标 above and fills 导入目标 from here on, with a different
    // question.
    Control<QCheckBox>(&window, "导入模式")->click();
    EXPECT_EQ(pick("路径设置3", QStringLiteral("/d/in")), QStringLiteral("请选择导入工程文件夹"));
    EXPECT_EQ(Control<QLineEdit>(&window, "导入路径")->text(), QStringLiteral("/d/in"));
    EXPECT_EQ(pick("路径设置4", QStringLiteral("/d/out")), QStringLiteral("请选择导入目标文件夹"));
    EXPECT_EQ(Control<QLineEdit>(&window, "导入目标")->text(), QStringLiteral("/d/out"));
    // The import picks must leave the migrate target as it was.
    EXPECT_EQ(Control<QLineEdit>(&window, "迁移目标")->text(), QStringLiteral("/d/target"));

    // An empty path stands for a cancelled dialog; it replaces the earlier "/d/in".
    pick("路径设置3", QString()); // cancelled
    EXPECT_EQ(Control<QLineEdit>(&window, "导入路径")->text(), QString());
    // The emptied box holds "" and not the hint text, so its colour is black.
    EXPECT_EQ(TextColour(Control<QLineEdit>(&window, "导入路径")), kBlack);
    EXPECT_TRUE(prompter.unexpected().isEmpty());

    // 路径同化: the target takes the (empty) import folder's text only when it has one, then
    // the import folder takes the target's.
    QTest::mouseClick(Control<QCheckBox>(&window, "路径同化"), Qt::LeftButton);
    // 导入路径 was "" and 导入目标 "/d/out", so the first copy is skipped and the second puts "/d/out"
    // into both.
    EXPECT_EQ(Control<QLineEdit>(&window, "导入路径")->text(), QStringLiteral("/d/out"));
    EXPECT_EQ(Control<QLineEdit>(&window, "导入目标")->text(), QStringLiteral("/d/out"));
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "导入路径"), "/d/out");
}

// Sends a drag of one local path onto the box and drops it; true when the box took the drag.
bool DropOn(QLineEdit* box, const std::string& path) {
    // The events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(ToQt(path))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    // Drag events start out ignored, so acceptance means that a handler took it. After a refused
    // enter Qt delivers no drop, hence the early return.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
    return drop.isAccepted();
}

TEST(MigrationPageDrops, EachTargetTakesTheFolderOfWhatIsDropped) {
    test::WindowFixture fixture;
    const std::string folder = fixture / "clips";
    // A real file, so that the drops below can offer both a file and the folder containing it.
    test::WriteAll(folder + "/a.mp4", "x");
    MainWindow& window = fixture.Start();
    auto* migrateTarget = Control<QLineEdit>(&window, "迁移目标");
    auto* importFolder = Control<QLineEdit>(&window, "导入路径");
    auto* importTarget = Control<QLineEdit>(&window, "导入目标");

    // A dropped file yields its parent: "clips/a.mp4" puts "clips" into the box.
    EXPECT_TRUE(DropOn(migrateTarget, folder + "/a.mp4"));
    EXPECT_EQ(migrateTarget->text(), ToQt(folder));
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "迁移", "迁移目标"), folder);

    // 导入目标 takes drops only in import mode, so the switch comes before its drop.
    Control<QCheckBox>(&window, "导入模式")->click();
    EXPECT_TRUE(DropOn(importFolder, folder + "/a.mp4"));
    EXPECT_EQ(importFolder->text(), ToQt(folder));
    // A dropped folder is taken as it is, not replaced by its parent.
    EXPECT_TRUE(DropOn(importTarget, folder));
    EXPECT_EQ(importTarget->text(), ToQt(folder));
    // The target drop has left the migrate box.
    migrateTarget->clear();
    // The box still held the folder from the first drop, so without the clear() an ignored drop
    // could not be told from a repeated one.
    EXPECT_FALSE(DropOn(migrateTarget, folder));
    EXPECT_EQ(migrateTarget->text(), QString());
}

} // namespace
} // namespace vorlane
