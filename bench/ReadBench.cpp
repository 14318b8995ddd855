// Reading a draft against a bare RapidJSON parse of the same file.
//
// scripts/bench generates the drafts and names them in VORLANE_BENCH_DRAFTS (paths joined
// by ":"); for each, one benchmark reads it the way the app does (file, UTF-8 check, parse,
// every text track, a report per segment into a run log, the first track into the list) and
// one only parses it with RapidJSON.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/SubtitleList.h"
#include "core/TextCut.h"
#include "drafts/DraftReader.h"
#include "settings/RunLog.h"
#include "support/Files.h"
#include "support/ReportSink.h"

namespace {

// Every report goes into the run log, as the window's reports do.
class LoggingSink final : public vorlane::ReportSink {
public:
    explicit LoggingSink(vorlane::RunLog& log) : log_(log) {}
    void Report(const std::string& message) override { log_.Add(message); }

private:
    vorlane::RunLog& log_;
};

void ReadLikeTheApp(benchmark::State& state, const std::string& path) {
    const auto logFolder = std::filesystem::temp_directory_path() / "vorlane-bench-log";
    std::filesystem::create_directories(logFolder);
    const auto size = vorlane::FileSize(path).value_or(0);
    for (auto _ : state) {
        vorlane::RunLog log((logFolder / "run.log").string());
        LoggingSink reporter(log);
        vorlane::SourceState source;
        source.currentDraftName = "bench";
        vorlane::SubtitleList list;
        const auto range =
            vorlane::ReadSubtitles(vorlane::SourceKind::Draft, path, source, list, reporter);
        benchmark::DoNotOptimize(range);
        state.PauseTiming();
        log.Flush();
        std::filesystem::remove(logFolder / "run.log");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BareRapidJsonParse(benchmark::State& state, const std::string& path) {
    const auto size = vorlane::FileSize(path).value_or(0);
    for (auto _ : state) {
        const auto bytes = vorlane::ReadFileBytes(path);
        rapidjson::Document doc;
        doc.Parse<rapidjson::kParseFullPrecisionFlag>(bytes->data(), bytes->size());
        benchmark::DoNotOptimize(doc.HasParseError());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

} // namespace

int main(int argc, char** argv) {
    const char* drafts = std::getenv("VORLANE_BENCH_DRAFTS");
    for (const auto piece : vorlane::CutText(drafts ? drafts : "", ":")) {
        const std::string path(piece);
        const std::string name = std::filesystem::path(path).stem().string();
        benchmark::RegisterBenchmark(("Read/" + name).c_str(), ReadLikeTheApp, path)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(("RapidJsonParse/" + name).c_str(), BareRapidJsonParse, path)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
