// The batch rules window: classes, rules edited through its list, the preview of what each
// rule would change, applying as one undo step, after every read, and the rules kept in the
// config file when the window closes and when the program ends.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "WindowTestSupport.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/ReadController.h"
#include "editing/EditHistory.h"
#include "editing/EditingFixtures.h"
#include "editing/ui/BatchEditWindow.h"
#include "settings/IniDocument.h"
#include "support/Folders.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// The rules section of the config file as the next start reads it.
std::vector<std::string> StoredClasses(const std::string& folder) {
    IniDocument ini;
    ini.LoadFile(folder + "/config");
    return ini.ListKeys("修改");
}

std::string StoredRules(const std::string& folder, const std::string& name) {
    IniDocument ini;
    ini.LoadFile(folder + "/config");
    return ini.ReadValue("修改", name, "<missing>");
}

// The rows of 列表框 as "tick|pattern|replacement".
QStringList ShownRules(QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows << QStringLiteral("%1|%2|%3")
                    .arg(item->checkState(0) == Qt::Checked ? 1 : 0)
                    .arg(item->text(1), item->text(2));
    }
    return rows;
}

// Types a text into a box one character at a time, as an input method commits Chinese.
void Type(QLineEdit* box, const QString& text) {
    for (const QChar c : text) {
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(box, &commit);
    }
}

class BatchWindow : public ::testing::Test {
protected:
    MainWindow& Start(std::initializer_list<std::string_view> config = {"[赞助我]",
                                                                        "首次打开=假"}) {
        test::WriteConfig(fixture.programFolder(), config);
        MainWindow& window = fixture.Start();
        batch = window.batchWindow();
        EXPECT_NE(batch, nullptr);
        list = Control<QTreeWidget>(batch, "列表框");
        classes = Control<QComboBox>(batch, "类名表");
        return window;
    }

    void Click(const char* name) {
        QTest::mouseClick(Control<QPushButton>(batch, name), Qt::LeftButton);
    }

    void AddReplaceRule(const char* pattern, const char* replacement) {
        Control<QPlainTextEdit>(batch, "换1")->setPlainText(QString::fromUtf8(pattern));
        Control<QPlainTextEdit>(batch, "换2")->setPlainText(QString::fromUtf8(replacement));
        Click("添加3");
    }

    void DoubleClickRule(int row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        emit list->itemDoubleClicked(item, 1);
    }

    test::WindowFixture fixture;
    BatchEditWindow* batch = nullptr;
    QTreeWidget* list = nullptr;
    QComboBox* classes = nullptr;
};

TEST_F(BatchWindow, MoreOpensTheHiddenWindowAndClosingHidesItStoringTheRules) {
    MainWindow& window = Start();
    EXPECT_FALSE(batch->isVisible());
    EXPECT_EQ(batch->windowTitle(), QStringLiteral("修改"));
    auto* more = Control<QPushButton>(&window, "更多");
    ASSERT_TRUE(more->isEnabled());
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_TRUE(batch->isVisible());

    AddReplaceRule("的确", "确实");
    Control<QLineEdit>(batch, "类名")->setText(QStringLiteral("半截"));
    batch->close();
    EXPECT_FALSE(batch->isVisible());
    EXPECT_EQ(Control<QLineEdit>(batch, "类名")->text(), QString());
    EXPECT_EQ(StoredRules(fixture.programFolder(), "默认"), "0||的确||确实");
    // Shown again, it keeps its state.
    window.ShowBatchWindow();
    EXPECT_EQ(ShownRules(list), QStringList{QStringLiteral("0|的确|确实")});
}

TEST_F(BatchWindow, ClassesAreAddedRenamedByTypingAndDeletedButDefaultStays) {
    Start({"[修改]", "默认=1||嗯||", "口播=0||那个||"});
    EXPECT_EQ(test::ItemTexts(classes), (QStringList{"默认", "口播"}));
    EXPECT_EQ(ShownRules(list), QStringList{QStringLiteral("1|嗯|")});

    auto* name = Control<QLineEdit>(batch, "类名");
    const struct {
        const char* name;
        bool added;
    } adds[] = {{"", false}, {"默认", false}, {"口播", false}, {"访谈", true}};
    for (const auto& add : adds) {
        SCOPED_TRACE(add.name);
        name->setText(QString::fromUtf8(add.name));
        const int before = classes->count();
        Click("增类");
        EXPECT_EQ(classes->count(), before + (add.added ? 1 : 0));
    }
    // The new class is shown, empty; the rules of 默认 went into the document.
    EXPECT_EQ(classes->currentText(), QStringLiteral("访谈"));
    EXPECT_TRUE(ShownRules(list).isEmpty());
    AddReplaceRule("呃", "");

    // Typing renames the shown class with every change; 默认 and a taken name are refused.
    QLineEdit* field = classes->lineEdit();
    field->selectAll();
    Type(field, QStringLiteral("访谈2"));
    EXPECT_EQ(test::ItemTexts(classes), (QStringList{"默认", "口播", "访谈2"}));
    field->selectAll();
    Type(field, QStringLiteral("口播"));
    EXPECT_EQ(test::ItemTexts(classes), (QStringList{"默认", "口播", "口"}));

    // Back to 默认 and again: the typed rule is still there.
    classes->setCurrentIndex(0);
    emit classes->activated(0);
    EXPECT_EQ(ShownRules(list), QStringList{QStringLiteral("1|嗯|")});
    field->selectAll();
    Type(field, QStringLiteral("别名"));
    EXPECT_EQ(test::ItemTexts(classes),
              (QStringList{"默认", "口播", "口"})); // 默认 is never renamed
    classes->setCurrentIndex(2);
    emit classes->activated(2);
    EXPECT_EQ(ShownRules(list), QStringList{QStringLiteral("0|呃|")});

    // Deleting shows the class before it; 默认 cannot be deleted.
    Click("删类");
    EXPECT_EQ(test::ItemTexts(classes), (QStringList{"默认", "口播"}));
    EXPECT_EQ(classes->currentText(), QStringLiteral("口播"));
    EXPECT_EQ(ShownRules(list), QStringList{QStringLiteral("0|那个|")});
    classes->setCurrentIndex(0);
    emit classes->activated(0);
    Click("删类");
    EXPECT_EQ(classes->count(), 2);

    batch->close();
    EXPECT_EQ(StoredClasses(fixture.programFolder()), (std::vector<std::string>{"默认", "口播"}));
    EXPECT_EQ(StoredRules(fixture.programFolder(), "默认"), "1||嗯||");
}

TEST_F(BatchWindow, RulesComeFromThePresetsTheCustomBoxAndTheReplaceBoxes) {
    Start();
    batch->ShowWindow();
    auto* presets = Control<QListWidget>(batch, "选择框1");
    ASSERT_EQ(presets->count(), 26);
    // 好的 (item 19) and 嗯 (item 0) ticked by double clicks; a separator never ticks.
    for (const int item : {0, 19, 5}) {
        emit presets->itemDoubleClicked(presets->item(item));
    }
    EXPECT_EQ(presets->item(5)->checkState(), Qt::Unchecked);
    Click("添加2");
    EXPECT_EQ(ShownRules(list), (QStringList{"0|嗯|", "0|好的|"}));

    // A custom word is added unless a rule already begins with it.
    auto* tabs = Control<QTabWidget>(batch, "选择夹");
    tabs->setCurrentIndex(1);
    auto* custom = Control<QPlainTextEdit>(batch, "过");
    for (const char* word : {"好", "那个"}) {
        custom->setPlainText(QString::fromUtf8(word));
        Click("添加2");
    }
    EXPECT_EQ(ShownRules(list), (QStringList{"0|嗯|", "0|好的|", "0|那个|"}));

    // A replace rule for an existing pattern updates its replacement.
    AddReplaceRule("好的", "好");
    AddReplaceRule("", "x");
    EXPECT_EQ(ShownRules(list), (QStringList{"0|嗯|", "0|好的|好", "0|那个|"}));

    // Ticks: a double click toggles one; 总选择框 follows and sets them all.
    auto* all = Control<QCheckBox>(batch, "总选择框");
    DoubleClickRule(0);
    DoubleClickRule(1);
    EXPECT_FALSE(all->isChecked());
    DoubleClickRule(2);
    EXPECT_TRUE(all->isChecked());
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(ShownRules(list), (QStringList{"0|嗯|", "0|好的|好", "0|那个|"}));
    QTest::mouseClick(all, Qt::LeftButton);

    // An edit in the list is a rule edit.
    list->topLevelItem(1)->setText(2, QStringLiteral("行"));
    batch->close();
    EXPECT_EQ(StoredRules(fixture.programFolder(), "默认"), "1||嗯||(/*)1||好的||行(/*)1||那个||");
}

// A window whose source has two tracks.
class BatchApply : public BatchWindow {
protected:
    void SetUp() override {
        MainWindow& window = Start();
        session = &window.session();
        test::Read(session->source, session->list,
                   {"00:00:01,000||00:00:02,000||嗯的确是啊\r\n"
                    "00:00:02,000||00:00:03,000||好",
                    "00:00:05,000||00:00:06,000||嗯的确是啊"});
        before = session->source;
        AddReplaceRule("嗯", "");
        AddReplaceRule("啊", "");
        AddReplaceRule("的确", "确实");
        DoubleClickRule(0);
        DoubleClickRule(2);
    }

    AppSession* session = nullptr;
    SourceState before;
};

TEST_F(BatchApply, TheTickedRulesChangeEveryTrackAsOneUndoStepAndSaySo) {
    session->list.SetText(1, "嗯好"); // an edit in the list takes part
    Click("应用");
    EXPECT_EQ(test::Texts(session->list), (std::vector<std::string>{"确实是啊", "好"}));
    EXPECT_EQ(session->source.store.Get(2), "00:00:05,000||00:00:06,000||确实是啊");
    EXPECT_TRUE(test::WaitFor([&] {
        return test::StatusText(fixture.window())
            .contains(QStringLiteral("批量修改：3 行字幕已修改，共 2 条字幕轨"));
    })) << test::StatusText(fixture.window()).toStdString();

    EXPECT_EQ(session->history().UndoCount(), 1u);
    session->history().Undo();
    EXPECT_EQ(session->source.store.Get(2), before.store.Get(2));
    EXPECT_EQ(test::Texts(session->list), (std::vector<std::string>{"嗯的确是啊", "嗯好"}));

    // Applying twice applies twice: a replacement holding its pattern grows each time.
    AddReplaceRule("是", "是是");
    DoubleClickRule(3);
    Click("应用");
    Click("应用");
    EXPECT_EQ(test::Texts(session->list)[0], "确实是是是是啊");
}

TEST_F(BatchApply, NothingIsAppliedWithoutASource) {
    session->source = SourceState{};
    session->list.Clear();
    Click("应用");
    EXPECT_EQ(session->history().UndoCount(), 0u);
    EXPECT_TRUE(session->source.store.All().empty());
}

TEST_F(BatchApply, EachRuleShowsWhatItWouldChangeBeforeAnythingIsApplied) {
    batch->ShowWindow();
    // A pattern that cannot compile, and one the engine gives up on.
    AddReplaceRule("(", "x");
    AddReplaceRule("(a+)+b", "");
    session->list.SetText(1, std::string(40, 'a'));
    batch->RefreshPreview();

    const struct {
        int row;
        const char* effect;
    } effects[] = {
        {0, "2 行"}, {1, "2 行"}, {2, "2 行"}, {3, "表达式无效"}, {4, "0 行（已中止）"},
    };
    for (const auto& e : effects) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(list->topLevelItem(e.row)->text(3), QString::fromUtf8(e.effect));
    }
    // Nothing was applied by looking.
    EXPECT_EQ(session->source.store, before.store);
    EXPECT_EQ(session->history().UndoCount(), 0u);

    auto* title = Control<QLabel>(batch, "预览标题");
    auto* preview = Control<QPlainTextEdit>(batch, "预览框");
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(title->text(), QStringLiteral("预览：将修改 2 行"));
    EXPECT_EQ(preview->toPlainText(),
              QStringLiteral("嗯的确是啊  →  嗯确实是啊\n嗯的确是啊  →  嗯确实是啊"));
    list->setCurrentItem(list->topLevelItem(4));
    EXPECT_TRUE(title->text().contains(QStringLiteral("已中止"))) << title->text().toStdString();

    // The counts follow the rules as they are edited.
    list->topLevelItem(2)->setText(1, QStringLiteral("是"));
    EXPECT_EQ(list->topLevelItem(2)->text(3), QStringLiteral("2 行"));
    list->topLevelItem(2)->setText(1, QStringLiteral("不在"));
    EXPECT_EQ(list->topLevelItem(2)->text(3), QStringLiteral("0 行"));
}

TEST(BatchAfterRead, TheRulesApplyToEveryReadBeforeTheFirstSaveWhenTheBoxIsTicked) {
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        test::WindowFixture fixture;
        const std::string root = fixture.MakeDraftRoot(1, 2, 40);
        const std::string out = fixture / "out/";
        CreateFolderPath(out);
        const std::string saveFolder = "路径=" + out;
        fixture.ConfigureRoot(root, {"[赞助我]", "首次打开=假", "[修改]", "默认=1||嗯||(/*)0||啊||",
                                     "[保存]", saveFolder, "自保=1", "样式=0",
                                     ticked ? "[窗口]\r\n修改读取后应用=真" : ""});
        MainWindow& window = fixture.Start();
        auto* box = Control<QCheckBox>(window.batchWindow(), "选择框2");
        EXPECT_EQ(box->isChecked(), ticked);
        ASSERT_TRUE(test::WaitFor(
            [&] { return window.session().source.currentTrack == 1 && !window.reads().Busy(); }));
        const SourceState& source = window.session().source;
        std::string all = window.session().list.RenderSnapshot();
        for (const auto& snapshot : source.store.All()) {
            all += snapshot;
        }
        EXPECT_EQ(all.find("嗯") == std::string::npos, ticked);
        EXPECT_NE(all.find("啊"), std::string::npos); // the unticked rule never applies
        // The save after the first read writes the changed texts.
        const std::string srt = test::ReadAll(out + ReadCatalog(root).front().name + ".srt");
        EXPECT_NE(srt.find("啊"), std::string::npos);
        EXPECT_EQ(srt.find("嗯") == std::string::npos, ticked);
        // The rules applied after the read are announced with the rows they changed.
        EXPECT_EQ(test::RunLogText(window).find("已按批量修改规则修改") != std::string::npos,
                  ticked);
    }
}

TEST(BatchAfterRead, TheBoxIsStoredAtEachClick) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    auto* box = Control<QCheckBox>(window.batchWindow(), "选择框2");
    EXPECT_EQ(box->text(), QStringLiteral("读取成功后应用列表修改"));
    for (const char* expected : {"真", "假"}) {
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "窗口", "修改读取后应用"), expected);
    }
}

TEST_F(BatchWindow, TheShutdownStoresTheShownRulesOfAnOpenWindow) {
    MainWindow& window = Start({"[修改]", "默认=", "口播="});
    classes->setCurrentIndex(1);
    emit classes->activated(1);
    window.ShowBatchWindow();
    AddReplaceRule("那个", "");
    window.close();
    EXPECT_EQ(StoredRules(fixture.programFolder(), "口播"), "0||那个||");
    EXPECT_EQ(StoredRules(fixture.programFolder(), "默认"), "");
}

} // namespace
} // namespace vorlane
