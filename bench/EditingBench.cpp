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
    gen::DraftSpec spec;
    spec.textTracks = 1;
    spec.segmentsPerTrack = lines;
    spec.seed = 7;
    return SnapshotFromRows(gen::ExpectedTracks(spec).front());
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

// A row operation in the middle of the list and its undo, so each iteration starts alike.
template <class Operation> void RunRowOperation(benchmark::State& state, Operation operation) {
    Editor editor(static_cast<int>(state.range(0)));
    const CurrentCell cell{editor.list.RowCount() / 2, kColumnEnd};
    for (auto _ : state) {
        benchmark::DoNotOptimize(operation(editor, cell));
        editor.history.Undo();
    }
    state.SetLabel(std::to_string(state.range(0)) + " rows");
}

void BM_MergeDownAndUndo(benchmark::State& state) {
    RunRowOperation(state, [](Editor& e, const CurrentCell& cell) {
        return MergeDown(e.list, cell, &e.history);
    });
}
BENCHMARK(BM_MergeDownAndUndo)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

void BM_SplitHalfAndUndo(benchmark::State& state) {
    RunRowOperation(state, [](Editor& e, const CurrentCell& cell) {
        return SplitHalf(e.list, cell, true, &e.history);
    });
}
BENCHMARK(BM_SplitHalfAndUndo)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

void BM_DeleteRowAndUndo(benchmark::State& state) {
    RunRowOperation(state, [](Editor& e, const CurrentCell& cell) {
        return DeleteRow(e.list, cell, &e.history);
    });
}
BENCHMARK(BM_DeleteRowAndUndo)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

void BM_ShiftTimeAndUndo(benchmark::State& state) {
    RunRowOperation(state, [](Editor& e, const CurrentCell& cell) {
        return SubtractTime(e.list, cell, "100", &e.history);
    });
}
BENCHMARK(BM_ShiftTimeAndUndo)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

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

void BM_ReplaceWithoutHistory(benchmark::State& state) {
    const char* pattern = kPatterns[state.range(0)];
    for (auto _ : state) {
        state.PauseTiming();
        Editor editor(40000);
        state.ResumeTiming();
        ApplyReplace(pattern, "》", editor.source, editor.list);
    }
    state.SetLabel(pattern);
}
BENCHMARK(BM_ReplaceWithoutHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReplaceRecorded(benchmark::State& state) {
    const char* pattern = kPatterns[state.range(0)];
    for (auto _ : state) {
        state.PauseTiming();
        Editor editor(40000);
        state.ResumeTiming();
        ApplyReplace(pattern, "》", editor.source, editor.list, &editor.history);
    }
    state.SetLabel(pattern);
}
BENCHMARK(BM_ReplaceRecorded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
