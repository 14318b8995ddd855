// Refreshing the draft table of a root of many large drafts.
//
// scripts/bench generates the root (200 drafts of about 5 MB, each with a cover) and names it in
// VORLANE_BENCH_TABLE_ROOT. Three benchmarks over it:
//   - TableFirstRefresh: a fresh loader fills the table (catalog, text-material mark, cover
//     decoded, thumbnail drawn for every draft);
//   - TableSecondRefresh: the same loader again with nothing changed;
//   - ParseEveryDraft: each draft's document read and parsed whole by RapidJSON, what a table
//     that parses every draft would cost at least.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>

#include "drafts/DraftCatalog.h"
#include "drafts/ui/DraftTableLoader.h"
#include "support/Files.h"

namespace {

std::string g_root;

void TableFirstRefresh(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        vorlane::DraftTableLoader loader;
        rows = loader.Load(g_root, {}).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["drafts"] = static_cast<double>(rows);
}

void TableSecondRefresh(benchmark::State& state) {
    vorlane::DraftTableLoader loader;
    loader.Load(g_root, {});
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = loader.Load(g_root, {}).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["drafts"] = static_cast<double>(rows);
    state.counters["opened"] = loader.ProbedLastLoad();
}

void ParseEveryDraft(benchmark::State& state) {
    const vorlane::DraftCatalog catalog = vorlane::ReadCatalog(g_root);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const vorlane::DraftEntry& draft : catalog) {
            const auto text = vorlane::ReadFileBytes(draft.document);
            if (!text) {
                continue;
            }
            rapidjson::Document doc;
            doc.Parse<rapidjson::kParseFullPrecisionFlag>(text->data(), text->size());
            benchmark::DoNotOptimize(doc.HasParseError());
            bytes += static_cast<std::int64_t>(text->size());
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["drafts"] = static_cast<double>(catalog.size());
}

} // namespace

int main(int argc, char** argv) {
    // The JPEG decoder is a Qt image plugin; the application object lets Qt find it.
    QCoreApplication app(argc, argv);
    const char* root = std::getenv("VORLANE_BENCH_TABLE_ROOT");
    g_root = root ? root : "";
    if (g_root.empty() || !vorlane::IsFolder(g_root)) {
        std::fprintf(stderr, "DraftTableBench: set VORLANE_BENCH_TABLE_ROOT to a draft root\n");
        return 0;
    }
    benchmark::RegisterBenchmark("TableFirstRefresh", TableFirstRefresh)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("TableSecondRefresh", TableSecondRefresh)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("ParseEveryDraft", ParseEveryDraft)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
