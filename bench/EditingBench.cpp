// What the editing commands cost on a large track: a row operation with its undo step (it
// should move rows, not copy the list), and recording, undoing and redoing a replace over
// every line.

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "editing/EditHistory.h"
#include "editing/FilterReplace.h"
#include "editing/RowOperations.h"

#include "draftgen/DraftGenerator.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vorlane;

// One generated track of `lines` rows (filler words, line breaks and non-GBK characters in
// some), as its snapshot.
std::string TrackOf(int lines) {
    gen::DraftSpec shape;
    shape.textTracks = 1;
    shape.segmentsPerTrack = lines;
    shape.seed = 7;
    return SnapshotFromRows(gen::ExpectedTracks(shape).front());
}

const std::string& Track(int lines) {
    static std::vector<std::pair<int, std::string>> made;
    for (const auto& [count, track] : made) {
        if (count == lines) {
            return track;
        }
    }
    return made.emplace_back(lines, TrackOf(lines)).second;
}

struct Editor {
    SourceState source;
    SubtitleList list;
    EditHistory history{source, list};

    explicit Editor(int lines) {
        source.store.All() = {Track(lines)};
        source.currentTrack = 1;
        list.LoadTrack(source.store.Get(1));
    }
};

using RowOperation = bool (*)(Editor&, const CurrentCell&);

// A row operation in the middle of the list and its undo, so each iteration starts alike.
void BM_RowOperationAndUndo(benchmark::State& state, RowOperation operation) {
    Editor editor(static_cast<int>(state.range(0)));
    const CurrentCell cell{editor.list.RowCount() / 2, kColumnEnd};
    for (auto _ : state) {
        benchmark::DoNotOptimize(operation(editor, cell));
        editor.history.Undo();
    }
    state.SetLabel(std::to_string(state.range(0)) + " rows");
}
BENCHMARK_CAPTURE(BM_RowOperationAndUndo, MergeDown,
                  [](Editor& e, const CurrentCell& c) { return MergeDown(e.list, c, &e.history); })
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RowOperationAndUndo, SplitHalf,
                  [](Editor& e, const CurrentCell& c) {
                      return SplitHalf(e.list, c, true, &e.history);
                  })
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RowOperationAndUndo, DeleteRow,
                  [](Editor& e, const CurrentCell& c) { return DeleteRow(e.list, c, &e.history); })
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RowOperationAndUndo, SubtractTime,
                  [](Editor& e, const CurrentCell& c) {
                      return SubtractTime(e.list, c, "100", &e.history);
                  })
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond);

// For scale: what one whole copy of the list's rows costs, which a row operation must not pay.
void BM_CopyOfAllRows(benchmark::State& state) {
    Editor editor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<SubtitleRow> copy = editor.list.Rows();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyOfAllRows)->Arg(40000)->Unit(benchmark::kMicrosecond);

// Replaces over a 40,000-line track: "^" puts a character before every text (every line
// changes), "就是" only touches the lines holding it.
const char* const kPatterns[] = {"^", "就是"};

// Arguments: the pattern, and whether the replace is recorded in the history.
void BM_Replace(benchmark::State& state) {
    const char* pattern = kPatterns[state.range(0)];
    const bool recorded = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        Editor editor(40000);
        state.ResumeTiming();
        ApplyReplace(pattern, "》", editor.source, editor.list,
                     recorded ? &editor.history : nullptr);
    }
    state.SetLabel(std::string(pattern) + (recorded ? ", recorded" : ""));
}
BENCHMARK(BM_Replace)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_UndoReplace(benchmark::State& state) {
    const char* pattern = kPatterns[state.range(0)];
    Editor editor(40000);
    ApplyReplace(pattern, "》", editor.source, editor.list, &editor.history);
    for (auto _ : state) {
        editor.history.Undo();
        state.PauseTiming();
        editor.history.Redo();
        state.ResumeTiming();
    }
    state.SetLabel(pattern);
}
BENCHMARK(BM_UndoReplace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
