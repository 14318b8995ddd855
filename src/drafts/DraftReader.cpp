#include "drafts/DraftReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/GbkText.h"
#include "core/JsonDoc.h"
#include "core/TextCut.h"
#include "core/TimeText.h"
#include "drafts/RegexService.h"
#include "support/Encoding.h"
#include "support/Files.h"

namespace vorlane {
namespace {

constexpr std::string_view kTagPattern = R"((<[ \S]*?>))";
constexpr std::string_view kBracketPattern = R"(\[([^\[\]]+)\])";

// True when the text, after leading blanks, starts with c.
bool StartsWithChar(std::string_view text, char c) {
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
            continue;
        }
        return ch == c;
    }
    return false;
}

std::string JoinLines(std::string_view text) {
    std::string out;
    bool first = true;
    for (const auto line : CutText(text, "\n")) {
        if (!first) {
            out.append(kLineBreakMarker);
        }
        out.append(line);
        first = false;
    }
    return out;
}

// Index of the first text material of each id, for pairing segments with their material.
std::unordered_map<std::string, int> IndexTextMaterials(const JsonDoc& doc) {
    std::unordered_map<std::string, int> index;
    const int count = doc.GetCount("materials.texts");
    index.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        std::string id = doc.GetText("materials.texts[" + std::to_string(k) + "].id");
        if (!id.empty()) {
            index.emplace(std::move(id), k);
        }
    }
    return index;
}

} // namespace

std::int64_t MicrosFromDouble(double value) {
    if (!std::isfinite(value) || value <= 0) {
        return 0;
    }
    if (value >= 9.0e18) {
        return static_cast<std::int64_t>(9.0e18);
    }
    return static_cast<std::int64_t>(value);
}

ContentCleaner::ContentCleaner()
    : tags_(std::make_unique<RegexService>()), brackets_(std::make_unique<RegexService>()) {}

ContentCleaner::~ContentCleaner() = default;

std::string ContentCleaner::VisibleText(std::string_view content) {
    // JianYing 5.x and CapCut store {"styles":[…],"text":"…"}: its "text" is the subtitle.
    // Cleaning it as markup would leave the digits of its style arrays.
    if (StartsWithChar(content, '{')) {
        JsonDoc inner;
        if (inner.Parse(content) && inner.IsObject("") && inner.IsString("text")) {
            return inner.GetText("text");
        }
    }
    std::string text(content);
    // A tag needs "<"; without one the tag step changes nothing.
    if (text.find('<') != std::string::npos &&
        tags_->Execute(kTagPattern, text, false, false, true)) {
        text = tags_->Replace("");
    }
    if (text.find('[') != std::string::npos &&
        brackets_->Execute(kBracketPattern, text, false, false, true)) {
        const int matches = brackets_->MatchCount();
        if (matches > 0) {
            std::string joined;
            for (int m = 1; m <= matches; ++m) {
                joined += brackets_->SubMatch(m, 1);
            }
            text = std::move(joined);
        }
    }
    return text;
}

std::string ContentCleaner::Clean(std::string_view content) {
    return JoinLines(VisibleText(content));
}

DraftReadResult ExtractTracks(std::string documentText, const std::string& messageHead,
                              ReportSink& reports) {
    DraftReadResult result;
    const bool looksLikeObject = StartsWithChar(documentText, '{');
    const bool empty = documentText.find_first_not_of(" \t\r\n") == std::string::npos;

    JsonDoc doc;
    const bool parsed = doc.ParseOwned(std::move(documentText));
    if (!parsed && !empty && !looksLikeObject) {
        result.outcome = ReadOutcome::Encrypted;
        reports.Report(messageHead + "  草稿已加密，无法读取（剪映6.0及以上版本）");
        return result;
    }

    struct TextTrack {
        int index;
        int segments;
    };
    std::vector<TextTrack> textTracks;
    const int trackCount = doc.GetCount("tracks");
    for (int i = 0; i < trackCount; ++i) {
        const std::string base = "tracks[" + std::to_string(i) + "]";
        if (doc.GetText(base + ".type") == "text") {
            textTracks.push_back({i, doc.GetCount(base + ".segments")});
        }
    }
    if (textTracks.empty()) {
        result.outcome = ReadOutcome::NoTracks;
        reports.Report(messageHead + "  无字幕工程");
        return result;
    }

    result.outcome = ReadOutcome::Tracks;
    result.store.Resize(static_cast<int>(textTracks.size()));
    const auto materialIndex = IndexTextMaterials(doc);
    ContentCleaner cleaner;
    int k = 0; // counts text segments across all text tracks
    for (std::size_t t = 0; t < textTracks.size(); ++t) {
        const int trackNumber = static_cast<int>(t) + 1;
        const int segments = textTracks[t].segments;
        const std::string trackPath =
            "tracks[" + std::to_string(textTracks[t].index) + "].segments[";
        std::string snapshot;
        for (int j = 1; j <= segments; ++j, ++k) {
            const std::string p = trackPath + std::to_string(j - 1) + "]";
            const std::int64_t start =
                MicrosFromDouble(doc.GetNumber(p + "['target_timerange'].start"));
            const std::int64_t duration =
                MicrosFromDouble(doc.GetNumber(p + "['target_timerange'].duration"));
            const std::int64_t end = duration > std::numeric_limits<std::int64_t>::max() - start
                                         ? std::numeric_limits<std::int64_t>::max()
                                         : start + duration;

            // The segment's own material_id names its text; the running position is the
            // fallback for segments without one.
            int material = k;
            const std::string materialId = doc.GetText(p + ".material_id");
            if (!materialId.empty()) {
                const auto found = materialIndex.find(materialId);
                if (found != materialIndex.end()) {
                    material = found->second;
                }
            }
            const std::string content =
                doc.GetText("materials.texts[" + std::to_string(material) + "].content");

            snapshot.append(FormatTimeText(start)).append("||").append(FormatTimeText(end));
            snapshot.append("||").append(cleaner.Clean(content));
            if (j < segments) {
                snapshot.append("\r\n");
                reports.ReportProgress(messageHead + "  字幕轨" + std::to_string(trackNumber) +
                                       "解析中[ " + std::to_string(j) + "/ " +
                                       std::to_string(segments) + "]");
            } else {
                // The end of a track is an outcome, not a step: it stays visible and the CLI
                // prints it.
                reports.Report(messageHead + "  字幕轨" + std::to_string(trackNumber) +
                               "解析成功！[ " + std::to_string(j) + "/ " +
                               std::to_string(segments) + "]");
            }
        }
        result.store.Set(trackNumber, std::move(snapshot));
    }
    return result;
}

DraftReadResult ReadDraftFile(const std::string& path, const std::string& messageHead,
                              ReportSink& reports) {
    auto bytes = ReadFileBytes(path);
    std::string text = bytes ? Utf8ToText(*bytes) : std::string();
    bytes.reset();
    return ExtractTracks(std::move(text), messageHead, reports);
}

TrackRange ApplyReadResult(DraftReadResult&& result, SourceState& state, SubtitleList& list) {
    state.store = std::move(result.store);
    TrackRange range;
    if (state.store.Count() == 0) {
        state.currentTrack = 0;
        list.Clear();
        return range;
    }
    state.currentTrack = 1;
    range = {1, state.store.Count(), 1};
    list.LoadTrack(state.store.Get(1));
    return range;
}

TrackRange ReadSubtitles(SourceKind kind, const std::string& path, SourceState& state,
                         SubtitleList& list, ReportSink& reports, const ReadHooks& hooks) {
    state.sourcePrefix = SourcePrefixOf(kind);
    const std::string head = state.sourcePrefix + state.currentDraftName;
    reports.Report(head + "  读取中");
    list.Clear();
    if (hooks.beginRead) {
        hooks.beginRead();
    }
    DraftReadResult result = ReadDraftFile(path, head, reports);
    if (result.outcome == ReadOutcome::Tracks && hooks.applyRulesAfterRead) {
        hooks.applyRulesAfterRead(result.store);
    }
    const TrackRange range = ApplyReadResult(std::move(result), state, list);
    if (hooks.tracksShown) {
        hooks.tracksShown(range);
    }
    if (range.current > 0 && hooks.afterLoad) {
        hooks.afterLoad();
    }
    return range;
}

int ClampTrack(int requested, int lower, int upper) {
    return std::clamp(requested, lower, std::max(lower, upper));
}

bool SwitchTrack(int track, SourceState& state, SubtitleList& list, ReportSink& reports) {
    if (state.currentTrack == 0 || state.store.Count() == 0) {
        return false;
    }
    track = ClampTrack(track, 1, state.store.Count());
    if (track == state.currentTrack) {
        return false;
    }
    state.store.Set(state.currentTrack, list.RenderSnapshot());
    list.LoadTrack(state.store.Get(track));
    state.currentTrack = track;
    reports.Report(state.sourcePrefix + state.currentDraftName + "  字幕轨" +
                   std::to_string(track) + "写入成功！");
    return true;
}

} // namespace vorlane
