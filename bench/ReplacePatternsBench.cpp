// How long the batch rules, filter and replace take on a large draft, and what the draft reader
// spends cleaning markup out of its texts.

#include "RegexService.h"
#include "core/TimeText.h"
#include "subtitles/ReplacePatterns.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 40000;

// Thirty rules of the kind users keep: filler words deleted, misrecognitions corrected, stray
// punctuation trimmed.
const std::vector<std::string> kPatterns = {
    "嗯",      "啊",      "哦",     "呃",     "额",     "这个", "那个",     "这么个",
    "那么个",  "这样的",  "那样的", "可能",   "大概",   "好的", "什么",     "一直",
    "然后",    "就是",    "所以",   "我觉得", "的确",   "在坐", "哪里哪里", "(\\d+)个",
    "[，。]$", "^[，。]", "\\s+",   "嗯+",    "啊{2,}", "OK",
};
const std::vector<std::string> kReplacements = {
    "", "", "", "", "", "",     "",     "",     "",      "", "", "",  "", "",   "",
    "", "", "", "", "", "确实", "在座", "哪里", "$1 个", "", "", " ", "", "啊", "好",
};

// A snapshot of Chinese subtitle lines of about fifteen characters, a few filler words in most.
std::string MakeSnapshot() {
    const std::vector<std::string> words = {"我们", "今天", "嗯",   "来讲", "一下", "这个", "视频",
                                            "怎么", "剪辑", "然后", "的确", "非常", "简单", "啊",
                                            "大家", "可以", "试试", "那个", "字幕", "3个"};
    std::string snapshot;
    std::uint32_t seed = 12345;
    for (int i = 0; i < kLines; ++i) {
        if (i > 0) {
            snapshot += "\r\n";
        }
        const std::int64_t start = static_cast<std::int64_t>(i) * 2000000;
        snapshot +=
            vorlane::FormatTimeText(start) + "||" + vorlane::FormatTimeText(start + 1900000) + "||";
        for (int w = 0; w < 7; ++w) {
            seed = seed * 1103515245u + 12345u;
            snapshot += words[(seed >> 16) % words.size()];
        }
        snapshot += (i % 3 == 0) ? "。" : "";
    }
    return snapshot;
}

const std::string& Snapshot() {
    static const std::string snapshot = MakeSnapshot();
    return snapshot;
}

void BM_ApplyToSnapshotTexts(benchmark::State& state) {
    const vorlane::PatternList patterns(kPatterns, kReplacements);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vorlane::ApplyToSnapshotTexts(Snapshot(), patterns));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Snapshot().size()));
}
BENCHMARK(BM_ApplyToSnapshotTexts)->Unit(benchmark::kMillisecond);

// The whole snapshot as one text, compiling the patterns each time as callers of
// ReplacePatterns do.
void BM_ReplacePatternsWholeText(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vorlane::ReplacePatterns(Snapshot(), kPatterns, kReplacements));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Snapshot().size()));
}
BENCHMARK(BM_ReplacePatternsWholeText)->Unit(benchmark::kMillisecond);

// The reader's two passes over the content of each of 40,000 text segments.
void BM_RegexServiceCleanContents(benchmark::State& state) {
    const std::string content = "<font id=\"\" path=\"C:/Fonts/SourceHanSans.ttf\"><color=(1,1,1,"
                                "1)><size=8>[我们今天来讲一下这个视频怎么剪辑]</size></color></"
                                "font>";
    vorlane::RegexService regex;
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            regex.Execute("(<[ \\S]*?>)", content, false, false, true);
            const std::string text = regex.Replace("");
            regex.Execute("\\[([^\\[\\]]+)\\]", text, false, false, true);
            benchmark::DoNotOptimize(regex.SubMatch(1, 1));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_RegexServiceCleanContents)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
