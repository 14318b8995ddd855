/*
 * Drives the draft table through a real main window on a temporary draft root, and checks the
 * cover decoder that feeds its thumbnails. A window test makes the root, writes the settings,
 * starts the window and waits in LoadedTable, since the rows arrive only when a background load is
 * done. It then clicks or emits signals as a user would and compares the model, the session and
 * the saved settings. Reads also finish later, so the tests wait on Busy or BatchRunning before
 * they look at the result.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include "WindowTestSupport.h"
#include "draftgen/CoverJpeg.h"
#include "draftgen/DraftGenerator.h"
#include "drafts/DraftCatalog.h"
#include "drafts/ui/DraftTableModel.h"
#include "drafts/ui/DraftTableWindow.h"
#include "drafts/ui/DraftThumbnail.h"
#include "drafts/ui/ReadController.h"
#include "support/Files.h"
#include "ui/AppSession.h"

namespace vorlane {
namespace {

using test::Control;

const QColor kBlue(3, 184, 252);

// Compares channel by channel and ignores alpha: a red of 27 is near the 3 of kBlue at the default
// tolerance, 28 is not. A tolerance of 0 asks for the exact colour.
bool Near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A root of four drafts, catalog order newest first; the draft `plainIndex` (in catalog order)
// has no text materials, and the covers of the drafts at `brokenCovers` are replaced.
struct TableRoot {
    std::string root;
    // Read before the files are altered, so it gives the order and the document paths that the
    // tests expect.
    DraftCatalog catalog;
};

TableRoot MakeTableRoot(test::WindowFixture& fixture) {
    TableRoot made;
    made.root = fixture.MakeDraftRoot(4, 1, 3);
    made.catalog = ReadCatalog(made.root);
    EXPECT_EQ(made.catalog.size(), 4u);
    gen::DraftSpec none;
    // A draft without text tracks is what the table must show with a black frame.
    none.textTracks = 0;
    test::WriteAll(made.catalog[1].document, gen::GenerateDraftJson(none));
    // The third draft's cover is cut off halfway, the fourth has none.
    const std::string cover = CoverPathOf(made.catalog[2].document);
    const std::string bytes = test::ReadAll(cover);
    test::WriteAll(cover, bytes.substr(0, bytes.size() / 2));
    DeleteFileAt(CoverPathOf(made.catalog[3].document));
    return made;
}

// Waits for both conditions: the load must be over and the rows must be in the model. The table
// belongs to the window, so the reference is good only as long as the window lives.
DraftTableWindow& LoadedTable(MainWindow& window, int rows) {
    DraftTableWindow& table = *window.draftTable();
    EXPECT_TRUE(
        test::WaitFor([&] { return !table.Refreshing() && table.model()->rowCount() == rows; }));
    return table;
}

QImage Thumbnail(DraftTableWindow& table, int row) {
    return table.model()->Row(row).thumbnail;
}

TEST(DraftTableWindow, StartsInChosenDraftModeWithTheCatalogsDraftsAndTheirThumbnails) {
    test::WindowFixture fixture;
    const TableRoot made = MakeTableRoot(fixture);
    // The settings must be in place before Start.
    fixture.ConfigureRoot(made.root, {"模式=1"});
    MainWindow& window = fixture.Start();
    DraftTableWindow& table = LoadedTable(window, 4);
    EXPECT_TRUE(table.isVisible());
    EXPECT_GE(table.x(), window.frameGeometry().right() - 6); // docked at the right edge

    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(table.model()->Row(r).name, made.catalog[static_cast<std::size_t>(r)].name);
        EXPECT_EQ(table.model()->Row(r).document,
                  made.catalog[static_cast<std::size_t>(r)].document);
        EXPECT_EQ(Thumbnail(table, r).size(), QSize(96, 96));
    }
    // Row 0: subtitles and a cover. Blue frame, blue corner square, the picture inside.
    const QImage withTexts = Thumbnail(table, 0);
    // A cover of 90 by 90 centred in 96 by 96 leaves a 3 pixel border, so 1 and 94 both fall on
    // the frame.
    EXPECT_TRUE(Near(withTexts.pixelColor(1, 50), kBlue, 0));
    EXPECT_TRUE(Near(withTexts.pixelColor(94, 94), kBlue, 0));
    EXPECT_TRUE(Near(withTexts.pixelColor(6, 6), kBlue, 0)); // the square over the cover
    // Neither blue nor black at this point means that a picture was really drawn, not just a
    // background.
    EXPECT_FALSE(Near(withTexts.pixelColor(48, 80), kBlue));
    EXPECT_FALSE(Near(withTexts.pixelColor(48, 80), Qt::black));
    // Row 1: no subtitles. Black frame, no square, the cover inside.
    const QImage plain = Thumbnail(table, 1);
    EXPECT_EQ(plain.pixelColor(1, 50), QColor(Qt::black));
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::black));
    // The same point that holds the blue square in row 0 must show the cover here.
    EXPECT_FALSE(Near(plain.pixelColor(6, 6), Qt::black, 8));
    // Rows 2 and 3: a truncated and a missing cover give the background alone.
    for (int r : {2, 3}) {
        const QImage bare = Thumbnail(table, r);
        EXPECT_TRUE(Near(bare.pixelColor(48, 48), kBlue, 0)) << r;
        EXPECT_TRUE(Near(bare.pixelColor(20, 70), kBlue, 0)) << r;
    }

    // Read mode 0 hides the table; 1 shows it again.
    auto* mode = Control<QComboBox>(&window, "读取模式");
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it by hand.
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    EXPECT_FALSE(table.isVisible());
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    EXPECT_TRUE(table.isVisible());
}

TEST(DraftTableWindow, TicksSelectAllAndTheMenuBelongToAutoSaveModeOne) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(3, 1, 2);
    fixture.ConfigureRoot(root, {"模式=1"});
    MainWindow& window = fixture.Start();
    DraftTableWindow& table = LoadedTable(window, 3);
    // Control finds a widget by its name, so these names are part of what the tests rely on.
    QTableView* grid = Control<QTableView>(&table, "高级表格");
    auto* selectAll = Control<QCheckBox>(&table, "总选择框");

    // Mode 0: no tick column, no select-all box, no menu.
    EXPECT_TRUE(grid->isColumnHidden(DraftTableModel::kTickColumn));
    EXPECT_FALSE(selectAll->isVisible());
    EXPECT_EQ(grid->columnWidth(DraftTableModel::kNameColumn), 125);
    // The same request is made again after the mode change, where it must open the menu.
    grid->setCurrentIndex(table.model()->index(0, DraftTableModel::kNameColumn));
    emit grid->customContextMenuRequested(QPoint(20, 20));
    EXPECT_FALSE(table.menu()->isVisible());

    auto* autoSave = Control<QComboBox>(&window, "自动保存模式");
    autoSave->setCurrentIndex(1);
    emit autoSave->activated(1);
    EXPECT_FALSE(grid->isColumnHidden(DraftTableModel::kTickColumn));
    EXPECT_TRUE(selectAll->isVisible());
    // The tick column takes its 20 pixels from the name column: 125 becomes 105, and the total
    // width stays the same.
    EXPECT_EQ(grid->columnWidth(DraftTableModel::kTickColumn), 20);
    EXPECT_EQ(grid->columnWidth(DraftTableModel::kNameColumn), 105);

    const auto clickTick = [&](int row) {
        const QRect cell =
            grid->visualRect(table.model()->index(row, DraftTableModel::kTickColumn));
        // An item view gets its mouse events on the viewport, and visualRect is in viewport
        // coordinates too.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // The select-all box must stay off until the last row is ticked, then turn on by itself.
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(selectAll->isChecked());
        clickTick(r);
        EXPECT_TRUE(table.model()->Ticked(r));
    }
    EXPECT_TRUE(selectAll->isChecked());
    clickTick(1);
    EXPECT_FALSE(table.model()->Ticked(1));
    EXPECT_FALSE(selectAll->isChecked());
    // One row is unticked at this point, so the box is off and the click ticks every row. The next
    // click clears them.
    selectAll->click();
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(table.model()->Ticked(r)) << r;
    }
    selectAll->click();
    EXPECT_FALSE(table.model()->Ticked(0));

    emit grid->customContextMenuRequested(QPoint(20, 20));
    // The emit has already returned with the menu still open, so the handler must not block while
    // the menu is shown.
    EXPECT_TRUE(table.menu()->isVisible());
    QStringList items;
    for (QAction* action : table.menu()->actions()) {
        items << action->text();
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("解析选中"), QStringLiteral("全解析")}));
    table.menu()->hide();
}

TEST(DraftTableWindow, DoubleClickReadsTheRowsDraftButNotFromTheTickColumn) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(3, 1, 4);
    // An entry in square brackets starts another settings section for the keys after it. Auto-save
    // mode 1 is needed here because the tick column is hidden otherwise and could not be clicked.
    fixture.ConfigureRoot(root, {"模式=1", "[保存]", "自保=1"});
    MainWindow& window = fixture.Start();
    DraftTableWindow& table = LoadedTable(window, 3);
    QTableView* grid = table.grid();

    const QRect tick = grid->visualRect(table.model()->index(2, DraftTableModel::kTickColumn));
    // A double-click comes after the click of its first press.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tick.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, tick.center());
    // Checked at once, without waiting: a read must not even have started.
    EXPECT_FALSE(window.reads().Busy());
    EXPECT_TRUE(window.session().source.currentDraftFile.empty());

    const QRect name = grid->visualRect(table.model()->index(2, DraftTableModel::kNameColumn));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, name.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, name.center());
    // The read runs on after the double-click returns, so the session is looked at only when it is
    // over.
    ASSERT_TRUE(test::WaitFor([&] { return !window.reads().Busy(); }));
    const DraftTableRow& row = table.model()->Row(2);
    EXPECT_EQ(window.session().source.currentDraftName, row.name);
    EXPECT_EQ(window.session().source.currentDraftFile, row.document);
    EXPECT_EQ(window.session().list.RowCount(), 4);
    // The grid must accept input again once the read has ended.
    EXPECT_TRUE(grid->isEnabled());
}

// Unsaved edits are never replaced without the user's word: "No" keeps the list and the draft
// it belongs to; "Yes" reads the row's draft.
TEST(DraftTableWindow, ADoubleClickAsksBeforeReplacingUnsavedEdits) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(3, 1, 4);
    fixture.ConfigureRoot(root, {"模式=1"});
    MainWindow& window = fixture.Start();
    DraftTableWindow& table = LoadedTable(window, 3);
    QTableView* grid = table.grid();
    // The ASSERT inside leaves only this lambda, so a timeout is recorded but the test goes on.
    const auto doubleClick = [&](int row) {
        const QRect cell =
            grid->visualRect(table.model()->index(row, DraftTableModel::kNameColumn));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(test::WaitFor([&] { return !window.reads().Busy(); }));
    };
    doubleClick(0);
    // A copy, because the session's own value changes with the next read.
    const std::string first = window.session().source.currentDraftFile;
    ASSERT_EQ(first, table.model()->Row(0).document);
    window.session().list.SetText(0, "改过的字幕");
    // SetText changes the cell; this call marks the list as unsaved, which is what brings up the
    // question.
    window.session().MarkEdited();

    // The answer has to be queued first, since the question comes up during the double-click.
    fixture.prompter().QueueYesNo(false);
    doubleClick(1);
    // One question in total, so the first double-click, made with nothing unsaved, did not ask.
    EXPECT_EQ(fixture.prompter().questions().size(), 1);
    EXPECT_EQ(window.session().list.Cell(0, kColumnText), "改过的字幕");
    EXPECT_EQ(window.session().source.currentDraftFile, first);

    fixture.prompter().QueueYesNo(true);
    doubleClick(1);
    EXPECT_EQ(window.session().source.currentDraftFile, table.model()->Row(1).document);
    EXPECT_NE(window.session().list.Cell(0, kColumnText), "改过的字幕");
    EXPECT_TRUE(fixture.prompter().unexpected().isEmpty());
}

TEST(DraftTableWindow, BatchReadSavesEveryDraftOnceInTableOrder) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(3, 1, 3);
    fixture.ConfigureRoot(root, {"模式=1", "[保存]", "自保=1"});
    MainWindow& window = fixture.Start();
    DraftTableWindow& table = LoadedTable(window, 3);

    table.ReadAllRows();
    // The grid is locked as soon as the batch starts, before any read has finished.
    EXPECT_FALSE(table.grid()->isEnabled());
    // Both must be over: the batch as a whole and the read it started last. The longer limit
    // leaves time for three reads.
    ASSERT_TRUE(
        test::WaitFor([&] { return !table.BatchRunning() && !window.reads().Busy(); }, 10000));
    EXPECT_TRUE(table.grid()->isEnabled());
    const std::string log = test::RunLogText(window);
    std::vector<std::size_t> saved;
    for (int r = 0; r < 3; ++r) {
        const std::string line = "草稿：" + table.model()->Row(r).name + ".srt  首次保存成功！";
        const std::size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // Searching again from one past the first hit shows whether the same draft was saved a
        // second time.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "saved twice: " << line;
        EXPECT_TRUE(IsFile(fixture / ("字幕保存/" + table.model()->Row(r).name + ".srt")));
        saved.push_back(at);
    }
    // The log is newest first: the last row was saved last.
    EXPECT_LT(saved[2], saved[1]);
    EXPECT_LT(saved[1], saved[0]);
    // The draft read last stays the current one, here row 2. The ticked run below must change this
    // to row 1, which proves that it read something.
    EXPECT_EQ(window.session().source.currentDraftName, table.model()->Row(2).name);

    // Only the ticked rows.
    table.model()->SetTicked(1, true);
    table.ReadTickedRows();
    ASSERT_TRUE(test::WaitFor([&] { return !table.BatchRunning() && !window.reads().Busy(); }));
    EXPECT_EQ(window.session().source.currentDraftName, table.model()->Row(1).name);
}

TEST(DraftTableWindow, RefreshesAskedForDuringALoadMakeOneMoreLoad) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(2, 1, 2);
    fixture.ConfigureRoot(root, {"模式=1"});
    MainWindow& window = fixture.Start();
    DraftTableWindow& table = LoadedTable(window, 2);
    const int before = table.RefreshesRun();

    table.RequestRefresh();
    table.RequestRefresh();
    table.RequestRefresh();
    EXPECT_TRUE(table.Refreshing());
    ASSERT_TRUE(test::WaitFor([&] { return !table.Refreshing(); }));
    // The first request starts a load, and the two made while it runs merge into a single further
    // one. From a count of 1 this gives 3, not 4.
    EXPECT_EQ(table.RefreshesRun(), before + 2);
    EXPECT_EQ(table.model()->rowCount(), 2);
    // Nothing changed: the second load opened no document and decoded no cover.
    EXPECT_EQ(table.loader().ProbedLastLoad(), 0);
    EXPECT_EQ(table.loader().DecodedLastLoad(), 0);
}

TEST(DraftTableWindow, AutoRefreshSettings) {
    test::WindowFixture fixture;
    const std::string root = fixture.MakeDraftRoot(1, 1, 2);
    fixture.ConfigureRoot(root, {"模式=1", "[稿表]", "刷新时隔=7", "定时刷新=是"});
    MainWindow& window = fixture.Start();
    DraftTableWindow& table = LoadedTable(window, 1);
    auto* box = Control<QCheckBox>(&table, "定时刷新");
    EXPECT_TRUE(box->isChecked()); // anything but "假" ticks it
    // The setting is in seconds and the timer in milliseconds, so 7 becomes 7000.
    EXPECT_EQ(table.timer()->interval(), 7000);
    EXPECT_TRUE(table.timer()->isActive());
    box->click();
    EXPECT_FALSE(table.timer()->isActive());
    // The new state is written on the click itself, not when the window closes.
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "稿表", "定时刷新"), "假");
    // setText emits textChanged but not textEdited, so the saving must hang on the former for this
    // to work.
    Control<QLineEdit>(&table, "刷新间隔")->setText(QStringLiteral("20"));
    EXPECT_EQ(test::ConfigValue(fixture.programFolder(), "稿表", "刷新时隔"), "20");
    box->click();
    // The interval was typed while the timer was off, and it must be in force once the box is
    // ticked again.
    EXPECT_EQ(table.timer()->interval(), 20000);
}

// Covers that cannot be shown give a null picture, quickly.
TEST(DraftCover, BrokenCoversGiveNoPicture) {
    test::TempDir dir;
    const std::string good = gen::CoverJpeg(5);
    test::WriteAll(dir / "good.jpg", good);
    test::WriteAll(dir / "truncated.jpg", good.substr(0, good.size() * 2 / 3));
    test::WriteAll(dir / "text.jpg", "not a picture at all");
    test::WriteAll(dir / "empty.jpg", "");
    // A JPEG whose frame header claims 60000 by 60000 pixels.
    std::string huge = good;
    // FF C0 is the baseline frame header. After the marker come two length bytes and one precision
    // byte, so the height is at offsets 5 and 6 and the width at 7 and 8, high byte first. EA 60
    // is 60000.
    const std::size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    huge[frame + 5] = huge[frame + 7] = '\xEA';
    huge[frame + 6] = huge[frame + 8] = '\x60';
    test::WriteAll(dir / "huge.jpg", huge);
    // Opening a pipe that has no writer blocks a plain read, so a decoder that just opened the
    // file would hang the test here.
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);

    const QImage decoded = DecodeCover(dir / "good.jpg");
    EXPECT_EQ(decoded.size(), QSize(90, 90));
    for (const char* name :
         {"truncated.jpg", "text.jpg", "empty.jpg", "huge.jpg", "pipe.jpg", "missing.jpg"}) {
        EXPECT_TRUE(DecodeCover(dir / name).isNull()) << name;
    }
    // The folder itself, which exists but is not a file, must give a null picture as well.
    EXPECT_TRUE(DecodeCover(dir.path()).isNull());
}

// The generator's encoder, checked by Qt's decoder: the sizes and the colours come back.
TEST(DraftCover, GeneratedCoversDecodeToTheirPixels) {
    // JPEG works in blocks of 8 by 8: 13 by 7 needs padding on both sides, and 8 by 8 is exactly
    // one block.
    const struct {
        int width, height;
        std::uint32_t seed;
    } cases[] = {{160, 90, 1}, {160, 90, 77}, {13, 7, 3}, {8, 8, 9}};
    for (const auto& c : cases) {
        const auto pixels = gen::CoverPixels(c.width, c.height, c.seed);
        const std::string jpeg = gen::EncodeJpeg(c.width, c.height, pixels);
        QImage image;
        ASSERT_TRUE(
            image.loadFromData(QByteArray(jpeg.data(), static_cast<qsizetype>(jpeg.size())), "JPG"))
            << c.width << "x" << c.height;
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        // Points away from edges between colours: the sky's top, the ground's middle.
        for (const QPoint p : {QPoint(c.width - 1, 0), QPoint(c.width / 2, c.height - 1)}) {
            // Pixels are stored row by row with three bytes each. In the 13 by 7 picture the point
            // (6, 6) is at (6 * 13 + 6) * 3 = 252.
            const std::size_t at = (static_cast<std::size_t>(p.y()) * c.width + p.x()) * 3;
            const QColor expected(pixels[at], pixels[at + 1], pixels[at + 2]);
            // JPEG loses a little colour, so the channels may differ by up to 20.
            EXPECT_TRUE(Near(image.pixelColor(p), expected, 20))
                << c.seed << " at " << p.x() << "," << p.y() << ": "
                << image.pixelColor(p).name().toStdString() << " vs "
                << expected.name().toStdString();
        }
    }
    EXPECT_NE(gen::CoverJpeg(1), gen::CoverJpeg(2));
    // 4 by 4 pixels need 48 bytes. A buffer of the wrong size must give an empty result instead of
    // being read past its end.
    EXPECT_TRUE(gen::EncodeJpeg(4, 4, std::vector<std::uint8_t>(10)).empty());
}

} // namespace
} // namespace vorlane
