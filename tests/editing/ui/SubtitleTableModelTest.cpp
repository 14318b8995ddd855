#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>
#include <string>
#include <vector>

#include "core/SubtitleList.h"
#include "core/TrackSwitch.h"
#include "drafts/DraftReader.h"
#include "editing/ui/SubtitleTableModel.h"
#include "subtitles/SubtitleImport.h"
#include "support/ReportSink.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

SubtitleRow Row(const std::string& text) {
    return SubtitleRow::Make("00:00:01,000", "00:00:02,000", text);
}

std::vector<SubtitleRow> Rows(int count) {
    std::vector<SubtitleRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(Row("行" + std::to_string(i)));
    }
    return rows;
}

// What the view sees of every cell equals what the list holds.
void ExpectMirrors(const SubtitleTableModel& model, const SubtitleList& list) {
    ASSERT_EQ(model.rowCount(), list.RowCount());
    ASSERT_EQ(model.columnCount(), kSubtitleColumnCount);
    for (int row = 0; row < list.RowCount(); ++row) {
        for (int column = 0; column < kSubtitleColumnCount; ++column) {
            EXPECT_EQ(model.data(model.index(row, column)).toString().toStdString(),
                      list.Cell(row, column))
                << "row " << row << " column " << column;
        }
    }
}

// Every change the list can make, each checked by Qt's model tester (which aborts on a broken
// begin/end pairing, a wrong count or a bad index) and by the cells the view reads afterwards.
TEST(SubtitleTableModel, FollowsEveryChangeOfTheListAsQtRequires) {
    SubtitleList list;
    list.Reset(Rows(3));
    SubtitleTableModel model(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    const struct {
        const char* name;
        std::function<void(SubtitleList&)> change;
    } changes[] = {
        {"append", [](SubtitleList& l) { l.AppendRow(Row("尾")); }},
        {"insert at the top", [](SubtitleList& l) { l.InsertRow(0, Row("头")); }},
        {"insert several in the middle", [](SubtitleList& l) { l.InsertRows(2, Rows(4)); }},
        {"insert past the end (clamped)", [](SubtitleList& l) { l.InsertRows(99, Rows(2)); }},
        {"set a text (and its count)", [](SubtitleList& l) { l.SetText(1, "改过的字幕"); }},
        {"set a time", [](SubtitleList& l) { l.SetCell(2, kColumnStart, "00:00:09,000"); }},
        {"select", [](SubtitleList& l) { l.SetSelectedRow(4); }},
        {"remove one", [](SubtitleList& l) { l.RemoveRows(0); }},
        {"remove more than are left", [](SubtitleList& l) { l.RemoveRows(5, 100); }},
        {"remove nothing", [](SubtitleList& l) { l.RemoveRows(99, 3); }},
        {"load a track", [](SubtitleList& l) { l.LoadTrack("00:00:01,000||00:00:02,000||一"); }},
        {"clear", [](SubtitleList& l) { l.Clear(); }},
        {"append to an empty list", [](SubtitleList& l) { l.AppendRow(Row("新")); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change(list);
        ExpectMirrors(model, list);
    }
}

TEST(SubtitleTableModel, ReportsExactlyTheCellsAndRowsThatChanged) {
    SubtitleList list;
    list.Reset(Rows(3));
    SubtitleTableModel model(list);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy selected(&model, &SubtitleTableModel::selectedRowChanged);

    // A new text changes its cell and the character count beside it, nothing else.
    list.SetText(1, "四个字儿");
    ASSERT_EQ(changed.count(), 2);
    std::vector<std::pair<int, int>> cells;
    for (const auto& args : changed) {
        const auto from = args.at(0).value<QModelIndex>();
        const auto to = args.at(1).value<QModelIndex>();
        EXPECT_EQ(from, to);
        cells.emplace_back(from.row(), from.column());
    }
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{1, kColumnText}, {1, kColumnCount}}));
    EXPECT_EQ(model.data(model.index(1, kColumnCount)).toString(), QStringLiteral("4"));

    // Row ranges as Qt counts them: first and last, both included.
    list.InsertRows(1, Rows(2));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);

    // Removing the selected row (and past the end) clears the selection the view follows.
    list.SetSelectedRow(4);
    list.RemoveRows(3, 10);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 3);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 4);
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 4);
    EXPECT_EQ(selected.at(1).at(0).toInt(), -1);
}

// A whole load (a read shown, a track switch, an SRT file imported) tells the view by a reset
// around it, never by a signal per row, which would keep the window busy for seconds on a
// large draft.
TEST(SubtitleTableModel, AWholeLoadIsOneResetAndNoSignalPerRow) {
    const auto snapshot = [](int rows) { return SnapshotFromRows(Rows(rows)); };
    const std::string srt = "1\r\n00:00:01,000 --> 00:00:02,000\r\n一\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:04,000\r\n二\r\n";
    const struct {
        const char* name;
        std::function<void(SourceState&, SubtitleList&)> load;
        int rows;
        int resets; // an import empties the list before the rules run on the new track
    } loads[] = {
        {"a read shown",
         [&](SourceState& source, SubtitleList& list) {
             DraftReadResult read{ReadOutcome::Tracks, {}};
             read.store.Insert(1, snapshot(300));
             read.store.Insert(2, snapshot(5));
             ApplyReadResult(std::move(read), source, list);
         },
         300, 1},
        {"a track switch",
         [&](SourceState& source, SubtitleList& list) {
             NullReportSink quiet;
             SwitchTrack(2, source, list, quiet);
         },
         200, 1},
        {"an SRT file imported",
         [&](SourceState& source, SubtitleList& list) {
             NullReportSink quiet;
             ImportSrt(srt, false, source, list, quiet, {});
         },
         2, 2},
    };
    for (const auto& c : loads) {
        SCOPED_TRACE(c.name);
        SourceState source;
        source.currentTrack = 1;
        source.store.Insert(1, snapshot(100));
        source.store.Insert(2, snapshot(200));
        SubtitleList list;
        list.LoadTrack(source.store.Get(1));
        list.SetSelectedRow(50);
        SubtitleTableModel model(list);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        c.load(source, list);
        EXPECT_EQ(resets.count(), c.resets);
        EXPECT_EQ(inserted.count() + removed.count() + changed.count(), 0);
        EXPECT_EQ(list.RowCount(), c.rows);
        ExpectMirrors(model, list);
    }
}

TEST(SubtitleTableModel, ShowsHeadersAndTipsOnlyWhereTheListHasThem) {
    SubtitleList list;
    list.Reset({Row("一句很长的字幕")});
    SubtitleTableModel model(list);

    const char* headers[] = {"时间(前)", "时间(后)", "字数", "字幕"};
    const int columns[] = {kColumnStart, kColumnEnd, kColumnCount, kColumnText};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(model.headerData(columns[i], Qt::Horizontal).toString(),
                  QString::fromUtf8(headers[i]));
    }
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1); // rows are numbered from 1

    EXPECT_EQ(model.data(model.index(0, kColumnText), Qt::ToolTipRole).toString(),
              QStringLiteral("一句很长的字幕"));
    EXPECT_FALSE(model.data(model.index(0, kColumnStart), Qt::ToolTipRole).isValid());
    // An index the list no longer has reads as nothing (a view may still hold one).
    const QModelIndex stale = model.index(0, kColumnText);
    list.Clear();
    EXPECT_FALSE(model.data(stale).isValid());
}

} // namespace
} // namespace vorlane
