// Writing four tracks of 10,000 lines back into a draft against reading that draft: the
// overwrite (one streaming pass over the draft, verified backup, atomic write) should cost at
// most about twice the read in CPU time. The draft is generated with JianYing's full text
// styles. The last line printed is the ratio, from process CPU time (user and system) over
// several rounds, so a loaded machine's waiting does not count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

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
        vorlane::gen::DraftSpec shape;
        shape.textTracks = 4;
        shape.segmentsPerTrack = 10000;
        shape.fullStyles = true;
        shape.seed = 11;
        original = vorlane::gen::GenerateDraftJson(shape);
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

// CPU time of the whole process, user and system.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds of each round of BM_OverwriteToReadRatio.
struct Rounds {
    std::vector<double> read;
    std::vector<double> overwrite;
};

Rounds& RatioRounds() {
    static Rounds rounds;
    return rounds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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

// A read and an overwrite of the same draft per round, each timed in process CPU time; the
// counters hold the medians and "ratio" is overwrite / read.
void BM_OverwriteToReadRatio(benchmark::State& state) {
    BenchDraft& draft = Draft();
    vorlane::NullReportSink quiet;
    vorlane::RestoreRecord record;
    Rounds& rounds = RatioRounds();
    for (auto _ : state) {
        draft.Reset();
        const double t0 = CpuSeconds();
        auto result = vorlane::ReadDraftFile(draft.document, "草稿：bench", quiet);
        const double t1 = CpuSeconds();
        vorlane::OverwriteDraft("bench", draft.document, result.store, draft.backups, quiet,
                                record);
        const double t2 = CpuSeconds();
        rounds.read.push_back(t1 - t0);
        rounds.overwrite.push_back(t2 - t1);
    }
    state.counters["read_cpu_ms"] = Median(rounds.read) * 1e3;
    state.counters["overwrite_cpu_ms"] = Median(rounds.overwrite) * 1e3;
    state.counters["ratio"] = Median(rounds.overwrite) / Median(rounds.read);
    state.counters["draft_MB"] = static_cast<double>(draft.original.size()) / 1e6;
}

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Overwrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OverwriteToReadRatio)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Rounds& rounds = RatioRounds();
    if (!rounds.read.empty()) {
        const double read = Median(rounds.read);
        const double overwrite = Median(rounds.overwrite);
        std::printf("overwrite / read, CPU time: %.2f (goal <= 2): overwrite %.0f ms, read %.0f ms "
                    "(medians of %zu rounds, %.1f MB draft)\n",
                    overwrite / read, overwrite * 1e3, read * 1e3, rounds.read.size(),
                    static_cast<double>(Draft().original.size()) / 1e6);
    }
    return 0;
}
