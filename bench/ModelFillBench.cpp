// Filling the window's list after a read and after a track switch.
//
// The rows of generated drafts (mixed contents, texts with line breaks, filler words and
// characters GBK lacks) go through the engine's SubtitleList into the list's model, watched by a
// table view shown on the offscreen platform, and the view paints once:
//   - ModelFill: one track of 40,000 rows loaded into an empty list, as a read shows it;
//   - TrackSwitch: four tracks of 10,000 rows, each round switching to the next one (the shown
//     rows go back into the store, the next track's rows come in).
// Each reports how many model resets and row insertions one load made: a whole load is one
// reset, never a signal per row.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "core/TrackSwitch.h"
#include "draftgen/DraftGenerator.h"
#include "editing/ui/SubtitleTableModel.h"
#include "support/ReportSink.h"

namespace {

// The snapshots of `tracks` generated tracks of `rows` rows each.
std::vector<std::string> Snapshots(int tracks, int rows) {
    vorlane::gen::DraftSpec shape;
    shape.textTracks = tracks;
    shape.segmentsPerTrack = rows;
    shape.seed = 11;
    std::vector<std::string> out;
    for (const auto& track : vorlane::gen::ExpectedTracks(shape)) {
        out.push_back(vorlane::SnapshotFromRows(track));
    }
    return out;
}

// The list with its model and a view laid out like the window's list.
struct ShownList {
    vorlane::SubtitleList list;
    vorlane::SubtitleTableModel model{list};
    QTableView view;
    int resets = 0;
    int inserts = 0;
    int changes = 0;

    ShownList() {
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setWordWrap(false);
        view.verticalHeader()->setVisible(false);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(24);
        view.setColumnHidden(vorlane::kColumnHidden, true);
        view.resize(800, 600);
        view.show();
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this] { ++inserts; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this] { ++changes; });
        QApplication::processEvents();
    }

    // Lets the view take in the new rows and paints it once.
    void Show() {
        QApplication::processEvents();
        view.viewport()->repaint();
    }

    void Count(benchmark::State& state, int loads) const {
        state.counters["resets_per_load"] = static_cast<double>(resets) / loads;
        state.counters["inserts_per_load"] = static_cast<double>(inserts) / loads;
        state.counters["cell_signals_per_load"] = static_cast<double>(changes) / loads;
    }
};

void ModelFill(benchmark::State& state) {
    const std::string snapshot = Snapshots(1, 40000).front();
    ShownList shown;
    int loads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.list.Clear();
        shown.Show();
        shown.resets = shown.inserts = shown.changes = 0;
        state.ResumeTiming();
        shown.list.LoadTrack(snapshot);
        shown.Show();
        ++loads;
    }
    shown.Count(state, 1);
    state.counters["rows"] = shown.list.RowCount();
    state.SetItemsProcessed(static_cast<std::int64_t>(loads) * shown.list.RowCount());
}

void TrackSwitch(benchmark::State& state) {
    vorlane::SourceState source;
    for (auto& snapshot : Snapshots(4, 10000)) {
        source.store.Insert(source.store.Count() + 1, std::move(snapshot));
    }
    ShownList shown;
    source.currentTrack = 1;
    shown.list.LoadTrack(source.store.Get(1));
    shown.Show();
    shown.resets = shown.inserts = shown.changes = 0;
    vorlane::NullReportSink quiet;
    int loads = 0;
    for (auto _ : state) {
        const int next = source.currentTrack % source.store.Count() + 1;
        vorlane::SwitchTrack(next, source, shown.list, quiet);
        shown.Show();
        ++loads;
    }
    shown.Count(state, loads);
    state.counters["rows"] = shown.list.RowCount();
    state.SetItemsProcessed(static_cast<std::int64_t>(loads) * shown.list.RowCount());
}

} // namespace

int main(int argc, char** argv) {
    // The view needs a platform; the offscreen one needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("ModelFill", ModelFill)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TrackSwitch", TrackSwitch)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
