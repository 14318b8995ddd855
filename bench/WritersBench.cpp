// How long writing a large list takes: SRT (the row walk every text format shares) and ASS
// (every track, from the snapshots), beside the read of the same draft for scale. Each runs at
// three sizes so the growth shows; the writers should stay linear and a small fraction of a read.

#include "draftgen/DraftGenerator.h"
#include "drafts/DraftReader.h"
#include "subtitles/AssWriter.h"
#include "subtitles/SubtitleWriters.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

// Times one draft read and three writers on generated input of a given line count. One spec with a
// fixed seed feeds both the draft JSON that the read extracts and the rows that the writers
// render, so their times at one size can be compared. Inputs are built before each timing loop, so
// generating them is not measured.
vorlane::gen::DraftSpec SpecOf(int lines) {
    vorlane::gen::DraftSpec shape;
    shape.textTracks = 1;
    shape.segmentsPerTrack = lines;
    shape.content = vorlane::gen::ContentStyle::Mixed;
    shape.seed = 7;
    return shape;
}

const std::string& DraftText(int lines) {
    static std::map<int, std::string> drafts;
    // A new size gets an empty string here, which marks it as not yet generated. Later calls with
    // that size reuse the text, and map entries stay put when other sizes are added, so returned
    // references remain valid.
    auto& text = drafts[lines];
    if (text.empty()) {
        text = vorlane::gen::GenerateDraftJson(SpecOf(lines));
    }
    return text;
}

vorlane::SubtitleList ListOf(int lines) {
    vorlane::SubtitleList list;
    list.Reset(vorlane::gen::ExpectedTracks(SpecOf(lines)).front());
    return list;
}

// Extracts from text already in memory, so file access is not part of the time.
void BM_ReadDraft(benchmark::State& state) {
    const std::string& text = DraftText(static_cast<int>(state.range(0)));
    vorlane::NullReportSink quiet;
    for (auto _ : state) {
        auto result = vorlane::ExtractTracks(text, "草稿：bench", quiet);
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}

void BM_RenderSrt(benchmark::State& state) {
    const vorlane::SubtitleList list = ListOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string srt = vorlane::RenderSubtitles(vorlane::SubtitleFormat::Srt, list, false);
        benchmark::DoNotOptimize(srt);
    }
    state.SetComplexityN(state.range(0));
}

void BM_RenderAss(benchmark::State& state) {
    vorlane::TrackStore store;
    // The snapshot is rendered once, outside the loop; the loop measures only RenderAss working
    // from the stored text.
    store.Insert(1, ListOf(static_cast<int>(state.range(0))).RenderSnapshot());
    const vorlane::AssStyleList styles = vorlane::AssStyleList::Defaults();
    for (auto _ : state) {
        std::string ass = vorlane::RenderAss("1920", "1080", styles, "120", "120", store);
        benchmark::DoNotOptimize(ass);
    }
    state.SetComplexityN(state.range(0));
}

void BM_RenderBcc(benchmark::State& state) {
    const vorlane::SubtitleList list = ListOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string bcc = vorlane::RenderSubtitles(vorlane::SubtitleFormat::Bcc, list, false);
        benchmark::DoNotOptimize(bcc);
    }
    state.SetComplexityN(state.range(0));
}

// The three sizes give the linear fit its points, with N set by SetComplexityN. The fit reports
// time per line and its error: 40 ms at 40,000 lines would be 1 µs per line. Poor linearity shows
// as a larger RMS, not as a failed run.
BENCHMARK(BM_ReadDraft)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RenderSrt)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RenderAss)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RenderBcc)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
