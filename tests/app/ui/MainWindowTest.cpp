#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "WindowTestSupport.h"
#include "core/SubtitleList.h"
#include "draftgen/DraftGenerator.h"
#include "drafts/DraftRoot.h"
#include "drafts/ui/ReadController.h"
#include "drafts/ui/ReadPage.h"
#include "editing/EditHistory.h"
#include "settings/RunLog.h"
#include "support/Files.h"
#include "support/Gbk.h"
#include "ui/AppSession.h"
#include "ui/TrackSelector.h"

namespace vorlane {
namespace {

using test::Control;

TEST(MainWindowStartUp, WithoutConfigUsesTheDefaultsAndLocksTheRoot) {
    test::WindowFixture fixture;
    MainWindow& window = fixture.Start();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vorlane ver") + MainWindow::VersionText());
    EXPECT_EQ(MainWindow::VersionText().size(), 5);

    auto* root = Control<QLineEdit>(&window, "草稿路径");
    auto* lock = Control<QCheckBox>(&window, "锁定根目录");
    EXPECT_TRUE(lock->isChecked());
    EXPECT_FALSE(root->isEnabled());
    EXPECT_EQ(root->text().toStdString(), DefaultDraftRoot());
    // The restored root is written back under the locked key; the user's own key stays unset.
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "读取", "路径S"), DefaultDraftRoot());
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "读取", "路径"), "<missing>");
    EXPECT_EQ(Control<QLineEdit>(&window, "读取间隔")->text(), QStringLiteral("2"));
    EXPECT_EQ(Control<QComboBox>(&window, "读取模式")->currentIndex(), 0);
    EXPECT_EQ(Control<QTimer>(&window, "时钟1")->interval(), 2000);
    EXPECT_EQ(Control<QLabel>(&window, "标签")->text(), QStringLiteral("/0"));
    EXPECT_EQ(Control<TrackSelector>(&window, "字幕轨")->value(), 0);
    EXPECT_NE(Control<QLabel>(&window, "反馈标签"), nullptr);
    EXPECT_FALSE(Control<QLabel>(&window, "反馈标签")->isVisible());
    // The default root does not exist here: the status bar names it and says what to do.
    if (!IsFolder(DefaultDraftRoot())) {
        EXPECT_TRUE(test::WaitFor([&] {
            const QString status = test::StatusText(window);
            return status.contains(QStringLiteral("草稿根目录不存在")) &&
                   status.contains(QString::fromStdString(DefaultDraftRoot())) &&
                   status.contains(QStringLiteral("取消勾选“锁”"));
        })) << test::StatusText(window).toStdString();
    }
}

// Nothing that can wait delays the first paint: the secondary windows and the hotkeys they
// register come after it, and the first read does not wait for them.
TEST(MainWindowStartUp, MakesTheSecondaryWindowsAndHotkeysAfterTheFirstPaint) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(1, 1, 3);
    fixture.ConfigureRoot(root);
    struct PaintWatch : QObject {
        MainWindow* window = nullptr;
        bool paintedBeforeDone = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && window && !window->StartUpDone()) {
                paintedBeforeDone = true;
            }
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    MainWindow& window = fixture.Start(false);
    watch.window = &window;
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.StartUpDone());
    EXPECT_EQ(window.hotkeyWindow(), nullptr);
    EXPECT_EQ(window.batchWindow(), nullptr);
    ASSERT_TRUE(test::WaitFor([&] { return window.StartUpDone(); }));
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.paintedBeforeDone);
    EXPECT_NE(window.hotkeyWindow(), nullptr);
    EXPECT_NE(window.batchWindow(), nullptr);
    EXPECT_NE(window.assSettingsWindow(), nullptr);
    EXPECT_TRUE(test::WaitFor([&] { return window.session().list.RowCount() == 3; }));
}

TEST(MainWindowRead, ReadsTheNewestDraftAtOnceNotAfterAWholeInterval) {
    // With ten minutes between polls only a read at start-up, and one at once after a change
    // of root, can show the drafts while the test waits.
    test::WindowFixture fixture;
    const std::string first = fixture.MakeDraftRoot(2, 1, 3);
    const std::string second = fixture.programFolder() + "/other/com.lveditor.draft";
    gen::RootSpec shape;
    shape.drafts = 1;
    shape.draft.textTracks = 1;
    shape.draft.segmentsPerTrack = 5;
    gen::GenerateDraftRoot(second, shape);
    test::WriteConfig(fixture.programFolder(),
                      {"[读取]", "锁定=假", "路径=" + first, "读取时隔=600"});
    MainWindow& window = fixture.Start();
    ASSERT_TRUE(test::WaitFor([&] { return window.session().list.RowCount() == 3; }, 20000));
    EXPECT_EQ(window.session().source.currentDraftName, ReadCatalog(first).front().name);
    ASSERT_TRUE(test::WaitFor([&] { return !window.reads().Busy(); }));

    Control<QLineEdit>(&window, "草稿路径")->setText(QString::fromStdString(second));
    ASSERT_TRUE(test::WaitFor([&] { return window.session().list.RowCount() == 5; }, 20000));
    EXPECT_EQ(window.session().source.currentDraftName, ReadCatalog(second).front().name);
}

TEST(MainWindowRead, ReadsTheNewestDraftOnTheFirstTickAndSwitchesTracks) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(3, 2, 6);
    fixture.ConfigureRoot(root);
    MainWindow& window = fixture.Start();
    auto* list = Control<QTableView>(&window, "列表框");
    ASSERT_TRUE(test::WaitFor([&] { return window.session().source.currentTrack == 1; }));
    ASSERT_TRUE(test::WaitFor([&] { return !window.reads().Busy(); }));

    // The newest draft of the catalog is the last generated one.
    const DraftCatalog catalog = ReadCatalog(root);
    ASSERT_FALSE(catalog.empty());
    EXPECT_EQ(window.session().source.currentDraftName, catalog.front().name);
    EXPECT_EQ(window.session().source.currentDraftFile, catalog.front().document);
    EXPECT_EQ(window.session().source.sourcePrefix, "草稿：");
    EXPECT_EQ(list->model()->rowCount(), 6);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(Control<QLabel>(&window, "标签")->text(), QStringLiteral("/2"));

    // Typing past the last track selects the last one.
    auto* selector = Control<TrackSelector>(&window, "字幕轨");
    selector->editor()->selectAll();
    QTest::keyClicks(selector->editor(), QStringLiteral("5"));
    EXPECT_EQ(selector->editor()->text(), QStringLiteral("2"));
    EXPECT_EQ(selector->value(), 2);
    EXPECT_EQ(window.session().source.currentTrack, 2);
    EXPECT_TRUE(test::WaitFor([&] {
        return window.statusBar()->findChildren<QLabel*>().front()->text().contains(
            QStringLiteral("已切换到字幕轨2，共6行"));
    }));

    // Only a changed stamp starts another read: a tick without changes reads nothing.
    window.readPage()->Tick();
    EXPECT_FALSE(window.reads().Busy());
    EXPECT_EQ(window.session().source.currentTrack, 2);
}

TEST(MainWindowDrop, AnSrtFileReplacesTheTracksOrIsAddedBehind) {
    test::WindowFixture fixture;
    const std::string srt = fixture / "clip.SRT";
    test::WriteAll(srt, "\xEF\xBB\xBF"
                        "1\r\n00:00:01,000 --> 00:00:02,000\r\n甲\r\n乙\r\n\r\n"
                        "2\r\n00:00:03,000 --> 00:00:04,000\r\n丙\r\n");
    MainWindow& window = fixture.Start();
    fixture.prompter().QueueYesNo(false);
    window.ImportDroppedFile(QString::fromStdString(srt));
    SourceState& source = window.session().source;
    EXPECT_EQ(source.currentDraftName, "clip");
    EXPECT_EQ(source.sourcePrefix, "文件：");
    EXPECT_EQ(source.store.Count(), 1);
    ASSERT_EQ(window.session().list.RowCount(), 2);
    EXPECT_EQ(window.session().list.Cell(0, kColumnText), "甲（hh）乙");
    EXPECT_EQ(Control<QLabel>(&window, "标签")->text(), QStringLiteral("/1"));

    fixture.prompter().QueueYesNo(true);
    window.ImportDroppedFile(QString::fromStdString(srt));
    EXPECT_EQ(source.store.Count(), 2);
    EXPECT_EQ(source.currentTrack, 2);
    EXPECT_EQ(Control<TrackSelector>(&window, "字幕轨")->value(), 2);
    EXPECT_EQ(fixture.prompter().questions(),
              (QStringList{QStringLiteral("是否向后添加"), QStringLiteral("是否向后添加")}));
    EXPECT_TRUE(fixture.prompter().unexpected().isEmpty());

    // The import is one undo step.
    EXPECT_TRUE(window.session().history().CanUndo());

    // A file that is neither SRT nor JSON is ignored without a question.
    window.ImportDroppedFile(QString::fromStdString(fixture / "notes.txt"));
    EXPECT_EQ(fixture.prompter().questions().size(), 2);
}

TEST(MainWindowDrop, AJsonFileIsReadLikeADraftWithTheFilePrefix) {
    test::WindowFixture fixture;
    gen::DraftSpec shape;
    shape.textTracks = 1;
    shape.segmentsPerTrack = 4;
    const std::string json = fixture / "导出.json";
    test::WriteAll(json, gen::GenerateDraftJson(shape));
    MainWindow& window = fixture.Start();
    window.ImportDroppedFile(QString::fromStdString(json));
    ASSERT_TRUE(test::WaitFor([&] { return !window.reads().Busy(); }));
    EXPECT_EQ(window.session().source.sourcePrefix, "文件：");
    EXPECT_EQ(window.session().source.currentDraftName, "导出");
    EXPECT_TRUE(window.session().source.currentDraftFile.empty());
    EXPECT_EQ(window.session().list.RowCount(), 4);
    window.session().runLog().Flush();
    const std::string log = GbkToText(test::ReadAll(fixture / "run.log"));
    // One line for the read, with its tracks, rows and time; its steps are only shown.
    EXPECT_NE(log.find("文件：导出  读取成功：1条字幕轨，共4行，用时"), std::string::npos);
    EXPECT_EQ(log.find("解析"), std::string::npos);
    EXPECT_EQ(log.find("读取中"), std::string::npos);
}

} // namespace
} // namespace vorlane

namespace vorlane {
namespace {

// A document reader that holds every read until the test lets it go, recording the order.
class HeldReader {
public:
    DraftReadResult Read(const std::string& path, const std::string& head, ReportSink& reports) {
        {
            std::unique_lock lock(mutex_);
            order_.push_back(path);
            released_.wait(lock, [this] { return open_; });
        }
        return ReadDraftFile(path, head, reports);
    }
    void Release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }
    std::vector<std::string> Order() {
        std::lock_guard lock(mutex_);
        return order_;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
    std::vector<std::string> order_;
};

// Drafts to drop on a window that reads nothing by itself (read mode 1: no timer reads).
struct DropFixture {
    DropFixture() {
        root = fixture.MakeDraftRoot(3, 1, 3);
        test::WriteConfig(fixture.programFolder(), {"[读取]", "模式=1"});
        for (const DraftEntry& entry : ReadCatalog(root)) {
            documents.push_back(entry.document);
        }
    }
    // Starts the window with every read held, and drops the first draft on it: its read is
    // running when this returns.
    MainWindow& StartWithFirstReadHeld() {
        MainWindow& window = fixture.Start();
        window.reads().SetDocumentReader(
            [held = held](const std::string& path, const std::string& head, ReportSink& reports) {
                return held->Read(path, head, reports);
            });
        window.ImportDroppedFile(QString::fromStdString(documents[0]));
        EXPECT_TRUE(test::WaitFor([&] { return held->Order().size() == 1; }));
        return window;
    }

    test::WindowFixture fixture;
    std::string root;
    std::vector<std::string> documents;
    std::shared_ptr<HeldReader> held = std::make_shared<HeldReader>();
};

TEST(MainWindowDrop, DropsDuringARunningReadWaitTheirTurnWithoutBlockingTheWindow) {
    DropFixture f;
    ASSERT_EQ(f.documents.size(), 3u);
    MainWindow& window = f.StartWithFirstReadHeld();
    ASSERT_FALSE(::testing::Test::HasFailure());
    HeldReader* held = f.held.get();
    // Both drops come back at once while the first read is still held, and wait.
    window.ImportDroppedFile(QString::fromStdString(f.documents[1]));
    window.ImportDroppedFile(QString::fromStdString(f.documents[2]));
    EXPECT_TRUE(window.reads().Busy());
    EXPECT_EQ(held->Order().size(), 1u);

    held->Release();
    ASSERT_TRUE(test::WaitFor([&] { return held->Order().size() == 3 && !window.reads().Busy(); }));
    EXPECT_EQ(held->Order(), f.documents);
    window.reads().SetDocumentReader({});
}

TEST(MainWindowClose, TheCloseWaitsForTheRunningReadFromTheEventLoop) {
    DropFixture f;
    MainWindow& window = f.StartWithFirstReadHeld();
    ASSERT_FALSE(::testing::Test::HasFailure());
    HeldReader* held = f.held.get();

    // The close returns at once; the window stays while the read runs, and what comes
    // meanwhile (a second close, a drop) starts nothing.
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.ShutDownDone());
    window.close();
    window.ImportDroppedFile(QString::fromStdString(f.documents[1]));

    held->Release();
    ASSERT_TRUE(test::WaitFor([&] { return window.ShutDownDone(); }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.reads().Busy());
    EXPECT_EQ(held->Order(), std::vector<std::string>{f.documents[0]});
    window.reads().SetDocumentReader({});
}

} // namespace
} // namespace vorlane
