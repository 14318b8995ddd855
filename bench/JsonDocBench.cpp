// JsonDoc on a large draft-like document: parse, serialise, per-segment path reads, and the
// peak memory of parsing relative to the text's size.
#include "core/JsonDoc.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// A draft of `segments` text segments, shaped like JianYing's: doubles written "1.0", text
// materials whose content is a JSON document in a string, Chinese text. About 1.1 KB per
// segment.
std::string MakeDraft(int segments) {
    std::string texts;
    std::string track;
    for (int i = 0; i < segments; ++i) {
        const std::string id = "4625D7FD-7310-4348-9D3C-" + std::to_string(100000000000 + i);
        if (i > 0) {
            texts += ',';
            track += ',';
        }
        texts +=
            R"({"add_type":0,"alignment":1,"background_alpha":1.0,"background_color":"",)"
            R"("check_flag":7,"content":"{\"styles\":[{\"fill\":{\"alpha\":1.0,\"content\":)"
            R"({\"render_type\":\"solid\",\"solid\":{\"alpha\":1.0,\"color\":[1.0,1.0,1.0]}}},)"
            R"(\"font\":{\"id\":\"\",\"path\":\"C:/JianyingPro/Resources/Font/SystemFont/zh-hans.ttf\"},)"
            R"(\"range\":[0,12],\"size\":8.0}],\"text\":\"高情商妈妈打造爱的储蓄罐第)" +
            std::to_string(i) + R"(句\"}","font_size":8.0,"id":")" + id +
            R"(","line_spacing":0.02,"shadow_angle":-45.0,"type":"subtitle"})";
        track += R"({"clip":{"alpha":1.0,"rotation":0.0,"scale":{"x":1.0,"y":1.0},)"
                 R"("transform":{"x":0.0,"y":-0.73}},"extra_material_refs":["A1"],"id":"S)" +
                 std::to_string(i) + R"(","material_id":")" + id +
                 R"(","source_timerange":null,"speed":1.0,"target_timerange":{"duration":1766666,)"
                 R"("start":)" +
                 std::to_string(100000 + 1766666LL * i) + R"(},"visible":true,"volume":1.0})";
    }
    return R"({"canvas_config":{"height":1080,"ratio":"original","width":1920},)"
           R"("materials":{"texts":[)" +
           texts + R"(]},"tracks":[{"type":"video","segments":[]},{"type":"text","segments":[)" +
           track + "]}]}";
}

const std::string& Draft() {
    static const std::string draft = MakeDraft(90000); // about 100 MB
    return draft;
}

// Peak resident memory (VmHWM) in bytes; writing 5 to clear_refs resets it.
long long PeakRss() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return 0;
}

void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak memory of reading a draft the way the reader does (text in hand, then ParseOwned), as a
// multiple of the text's size, the text itself included.
void BM_ParseOwnedPeakMemory(benchmark::State& state) {
    const std::size_t size = Draft().size();
    double ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = Draft();
        ResetPeakRss();
        const long long before = PeakRss() - static_cast<long long>(size);
        state.ResumeTiming();
        vorlane::JsonDoc doc;
        benchmark::DoNotOptimize(doc.ParseOwned(std::move(text)));
        state.PauseTiming();
        ratio = static_cast<double>(PeakRss() - before) / static_cast<double>(size);
        state.ResumeTiming();
    }
    state.counters["peak_x_text"] = ratio;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ParseOwnedPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
        vorlane::JsonDoc doc;
        benchmark::DoNotOptimize(doc.Parse(Draft()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Draft().size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Serialize(benchmark::State& state) {
    vorlane::JsonDoc doc;
    doc.Parse(Draft());
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc.Serialize());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Draft().size()));
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);

// What reading subtitles does per segment: a few paths into the parsed draft.
void BM_ReadSegments(benchmark::State& state) {
    vorlane::JsonDoc doc;
    doc.Parse(Draft());
    const int count = doc.GetCount("tracks[1].segments");
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < count; ++i) {
            const std::string segment = "tracks[1].segments[" + std::to_string(i) + "]";
            total += doc.GetNumber(segment + "['target_timerange'].start");
            total += doc.GetNumber(segment + "['target_timerange'].duration");
            benchmark::DoNotOptimize(doc.GetText(segment + ".material_id"));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadSegments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
