#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <new>
#include <stdexcept>

#include "WindowTestSupport.h"
#include "core/SubtitleList.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/ReadController.h"
#include "drafts/ui/ReadPage.h"
#include "editing/EditHistory.h"
#include "editing/RowOperations.h"
#include "subtitles/ui/SavePage.h"
#include "support/Files.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

// A window that has read the newest of two generated drafts by its timer. The timer itself is
// stopped: the tests tick by hand, so every tick is one they can see.
class ReadSafety : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fixture_.MakeDraftRoot(2, 2, 5);
        fixture_.ConfigureRoot(root_);
        window_ = &fixture_.Start();
        ASSERT_TRUE(test::WaitFor([&] {
            return window_->session().source.currentTrack == 1 && !window_->reads().Busy();
        }));
        window_->readPage()->timer()->stop();
        catalog_ = ReadCatalog(root_);
        ASSERT_EQ(catalog_.size(), 2u);
        ASSERT_EQ(window_->session().listDraftFile, catalog_[0].document);
    }

    AppSession& session() { return window_->session(); }

    // An edit as the in-place editor makes it: one undo step.
    void EditFirstRow(const std::string& text) {
        ASSERT_TRUE(CommitCell(session().list, 0, kColumnText, text, &session().history()));
    }

    // JianYing saved the draft: its stamp in the catalog moves on.
    void TouchInCatalog(const DraftEntry& draft) {
        const std::string path = JoinPath(root_, kNewCatalogFile);
        std::string text = test::ReadAll(path);
        const std::string stamp = std::to_string(draft.modified);
        const auto at = text.find(stamp);
        ASSERT_NE(at, std::string::npos);
        // Each save is later than every stamp before it.
        ++saves_;
        text.replace(at, stamp.size(), std::to_string(catalog_[0].modified + saves_ * 5'000'000));
        test::WriteAll(path, text);
    }

    void TickAndSettle() {
        window_->readPage()->Tick();
        test::WaitForReads(*window_);
    }

    bool StatusHas(const char* text) {
        return test::WaitFor(
            [&] { return test::StatusText(*window_).contains(QString::fromUtf8(text)); });
    }

    test::WindowFixture fixture_;
    std::string root_;
    DraftCatalog catalog_;
    MainWindow* window_ = nullptr;
    std::int64_t saves_ = 0;
};

TEST_F(ReadSafety, ATimerReadKeepsUnsavedEditsAndOffersTheNewVersion) {
    EditFirstRow("我的修改");
    ASSERT_TRUE(session().HasUnsavedEdits());
    auto* readNewer = Control<QPushButton>(window_, "读取新版本");
    EXPECT_FALSE(readNewer->isVisible());

    // JianYing saves the other draft: it becomes the newest, and the timer sees it.
    TouchInCatalog(catalog_[1]);
    TickAndSettle();
    EXPECT_EQ(session().list.Cell(0, kColumnText), "我的修改");
    EXPECT_TRUE(session().history().CanUndo());
    EXPECT_EQ(session().listDraftFile, catalog_[0].document);
    EXPECT_EQ(session().source.currentDraftName, catalog_[0].name);
    EXPECT_TRUE(readNewer->isVisible());
    EXPECT_TRUE(StatusHas("已在剪映中更改"));
    EXPECT_TRUE(StatusHas("F5"));

    // Later ticks change nothing either.
    TickAndSettle();
    EXPECT_EQ(session().list.Cell(0, kColumnText), "我的修改");

    // F5, answered "no": the edits stay and the offer too.
    fixture_.prompter().QueueYesNo(false);
    QTest::keyClick(window_, Qt::Key_F5);
    test::WaitForReads(*window_);
    EXPECT_EQ(session().list.Cell(0, kColumnText), "我的修改");
    EXPECT_TRUE(readNewer->isVisible());

    // F5, answered "yes": the new version replaces the list.
    fixture_.prompter().QueueYesNo(true);
    QTest::keyClick(window_, Qt::Key_F5);
    test::WaitForReads(*window_);
    EXPECT_EQ(session().listDraftFile, catalog_[1].document);
    EXPECT_EQ(session().source.currentDraftName, catalog_[1].name);
    EXPECT_NE(session().list.Cell(0, kColumnText), "我的修改");
    EXPECT_FALSE(session().history().CanUndo());
    EXPECT_FALSE(session().HasUnsavedEdits());
    EXPECT_FALSE(readNewer->isVisible());
    EXPECT_EQ(fixture_.prompter().questions().size(), 2);
    EXPECT_TRUE(fixture_.prompter().unexpected().isEmpty());
}

TEST_F(ReadSafety, WithoutEditsOrOnceTheyAreSavedTheTimerTakesTheNewVersionIn) {
    // No edits: replaced at once, as before.
    TouchInCatalog(catalog_[0]);
    TickAndSettle();
    EXPECT_FALSE(Control<QPushButton>(window_, "读取新版本")->isVisible());
    EXPECT_EQ(session().listDraftFile, catalog_[0].document);

    // An edit, undone and redone, still counts; a save clears it and the waiting version is
    // read on the next tick.
    EditFirstRow("先存再读");
    ASSERT_EQ(session().history().Undo().status, EditHistory::Status::Done);
    ASSERT_EQ(session().history().Redo().status, EditHistory::Status::Done);
    TouchInCatalog(catalog_[1]);
    TickAndSettle();
    EXPECT_EQ(session().list.Cell(0, kColumnText), "先存再读");
    window_->savePage()->Save(SubtitleFormat::Srt);
    EXPECT_FALSE(session().HasUnsavedEdits());
    TickAndSettle();
    EXPECT_EQ(session().listDraftFile, catalog_[1].document);
    EXPECT_FALSE(Control<QPushButton>(window_, "读取新版本")->isVisible());
}

TEST_F(ReadSafety, AReadThatFailsOrThrowsKeepsTheListItsTracksAndItsHistory) {
    struct Case {
        const char* name;
        ReadController::DocumentReader reader;
        const char* said;
    };
    const Case cases[] = {
        {"damaged",
         [](const std::string&, const std::string& head, ReportSink& reports) {
             reports.Report(head + "  草稿已损坏");
             return DraftReadResult{ReadOutcome::Damaged, {}};
         },
         "草稿已损坏"},
        {"out of memory",
         [](const std::string&, const std::string&, ReportSink&) -> DraftReadResult {
             throw std::bad_alloc();
         },
         "读取失败(内存不足)"},
        {"any fault",
         [](const std::string&, const std::string&, ReportSink&) -> DraftReadResult {
             throw std::runtime_error("boom");
         },
         "读取失败(boom)"},
    };
    EditFirstRow("保留");
    const SourceState before = session().source;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_->reads().SetDocumentReader(c.reader);
        // A read the user asks for fails the same way as one of the timer.
        window_->reads().StartRead(SourceKind::Draft, catalog_[1].document, catalog_[1].name);
        test::WaitForReads(*window_);
        EXPECT_FALSE(window_->reads().Busy());
        EXPECT_TRUE(Control<QTableView>(window_, "列表框")->isEnabled());
        EXPECT_EQ(session().list.Cell(0, kColumnText), "保留");
        EXPECT_EQ(session().source.currentDraftName, before.currentDraftName);
        EXPECT_EQ(session().source.store.Count(), before.store.Count());
        EXPECT_EQ(session().listDraftFile, catalog_[0].document);
        EXPECT_TRUE(session().history().CanUndo());
        EXPECT_TRUE(StatusHas(c.said));
    }
    window_->reads().SetDocumentReader({});

    // The window still closes: the shutdown waits for no read.
    window_->close();
    EXPECT_FALSE(window_->reads().Busy());
}

TEST_F(ReadSafety, StatusLinksOpenOnlyTheShippedHelpAndTheRunLog) {
    const int w = window_->frameGeometry().width();
    // No help file beside the program: said, nothing opened.
    window_->OpenStatusLink(w - 10);
    EXPECT_TRUE(StatusHas("未找到说明文件"));
    EXPECT_TRUE(fixture_.prompter().opened().isEmpty());

    test::WriteAll(fixture_ / "使用说明.txt", "使用说明");
    window_->OpenStatusLink(w - 10);
    window_->OpenStatusLink(w - 100);
    window_->OpenStatusLink(10);
    const QList<QUrl>& opened = fixture_.prompter().opened();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(fixture_ / "使用说明.txt")));
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(opened[2].toLocalFile().toStdString(), session().runLogPath());
    for (const QUrl& url : opened) {
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    }
}

} // namespace
} // namespace vorlane
