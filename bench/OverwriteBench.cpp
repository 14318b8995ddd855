// Writing four tracks of 10,000 lines back into a draft against reading that draft: the
// overwrite (parse, verified backup, rebuilt tracks and materials, atomic write) should cost
// at most about twice the read. The draft is generated with JianYing's full text styles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "draftgen/DraftGenerator.h"
#include "drafts/DraftReader.h"
#include "drafts/Overwrite.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;

// A generated draft in a folder of its own, with a backup folder beside it.
struct BenchDraft {
    fs::path folder = fs::temp_directory_path() / "vorlane-overwrite-bench";
    std::string document = (folder / "draft" / "draft_content.json").string();
    std::string backups = (folder / "backup").string();
    std::string original;
    vorlane::TrackStore store;

    BenchDraft() {
        vorlane::gen::DraftSpec spec;
        spec.textTracks = 4;
        spec.segmentsPerTrack = 10000;
        spec.fullStyles = true;
        spec.seed = 11;
        original = vorlane::gen::GenerateDraftJson(spec);
        fs::remove_all(folder);
        fs::create_directories(folder / "draft");
        fs::create_directories(backups);
        Reset();
        vorlane::NullReportSink quiet;
        store = vorlane::ReadDraftFile(document, "", quiet).store;
    }
    ~BenchDraft() { fs::remove_all(folder); }

    void Reset() const { vorlane::WriteFileAtomic(document, original); }
};

BenchDraft& Draft() {
    static BenchDraft draft;
    return draft;
}

void BM_Read(benchmark::State& state) {
    BenchDraft& draft = Draft();
    vorlane::NullReportSink quiet;
    for (auto _ : state) {
        auto result = vorlane::ReadDraftFile(draft.document, "草稿：bench", quiet);
        benchmark::DoNotOptimize(result.store);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * draft.original.size()));
}

void BM_Overwrite(benchmark::State& state) {
    BenchDraft& draft = Draft();
    vorlane::NullReportSink quiet;
    vorlane::RestoreRecord record;
    for (auto _ : state) {
        state.PauseTiming();
        draft.Reset();
        state.ResumeTiming();
        const auto outcome = vorlane::OverwriteDraft("bench", draft.document, draft.store,
                                                     draft.backups, quiet, record);
        if (outcome != vorlane::OverwriteOutcome::Written) {
            state.SkipWithError("the overwrite failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * draft.original.size()));
}

// Both in turn on the same draft; the counter "ratio" is overwrite time / read time.
void BM_OverwriteToReadRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    BenchDraft& draft = Draft();
    vorlane::NullReportSink quiet;
    vorlane::RestoreRecord record;
    Clock::duration reading{};
    Clock::duration writing{};
    for (auto _ : state) {
        draft.Reset();
        const auto t0 = Clock::now();
        auto result = vorlane::ReadDraftFile(draft.document, "草稿：bench", quiet);
        const auto t1 = Clock::now();
        vorlane::OverwriteDraft("bench", draft.document, result.store, draft.backups, quiet,
                                record);
        const auto t2 = Clock::now();
        reading += t1 - t0;
        writing += t2 - t1;
    }
    state.counters["ratio"] = std::chrono::duration<double>(writing).count() /
                              std::chrono::duration<double>(reading).count();
    state.counters["draft_MB"] = static_cast<double>(draft.original.size()) / 1e6;
}

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Overwrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OverwriteToReadRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
