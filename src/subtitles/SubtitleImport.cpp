/*
 * Takes a subtitle file from its path or bytes to a loaded track. The path picks a parser, the
 * bytes are decoded and parsed into a result with an outcome, and the import step puts that result
 * into the track store and then into the list. Reading touches no shared state; only the import
 * changes the source state and the list, and a failed read leaves both as they were. The outcome
 * also decides the wording of the report.
 */
#include "subtitles/SubtitleImport.h"

#include <algorithm>
#include <utility>

#include "subtitles/AssImport.h"
#include "subtitles/LrcImport.h"
#include "subtitles/SrtImport.h"
#include "support/Files.h"
#include "support/SystemError.h"
#include "support/TextDecoding.h"

namespace vorlane {
namespace {

// Changes A to Z alone, so the bytes of non-ASCII characters in a UTF-8 path stay intact.
std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower;
}

// Line numbers as the report lists them: the first few, then "等".
std::string LineList(const std::vector<int>& lines) {
    constexpr std::size_t kListed = 5;
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < kListed; ++i) {
        out += (i == 0 ? "" : "、") + std::to_string(lines[i]);
    }
    if (lines.size() > kListed) {
        out += "等";
    }
    return out;
}

} // namespace

std::optional<SubtitleFileKind> SubtitleKindOfPath(std::string_view path) {
    const std::string extension = AsciiLower(ExtensionOf(path));
    if (extension == ".vtt") {
        return SubtitleFileKind::WebVtt;
    }
    if (extension == ".ass" || extension == ".ssa") {
        return SubtitleFileKind::Ass;
    }
    if (extension == ".lrc") {
        return SubtitleFileKind::Lrc;
    }
    // Found anywhere in the path, so "a.srt.txt" counts as SRT. The real extension is tried first,
    // which makes "a.srt.ass" an ASS file.
    if (AsciiLower(path).find(".srt") != std::string::npos) {
        return SubtitleFileKind::Srt;
    }
    return std::nullopt;
}

SubtitleFileRead ReadSubtitleBytes(SubtitleFileKind kind, std::string_view bytes) {
    SubtitleFileRead read;
    DecodedText decoded = DecodeSubtitleText(bytes);
    if (!decoded.ok) {
        read.outcome = SubtitleReadOutcome::Undecodable;
        return read;
    }
    read.encoding = std::move(decoded.encoding);
    // Blank text is told apart from text without cues here, before parsing, because Empty does not
    // count as a failure and NoSubtitles does.
    if (decoded.text.find_first_not_of(" \t\r\n") == std::string::npos) {
        read.outcome = SubtitleReadOutcome::Empty;
        return read;
    }
    ParsedCues parsed;
    switch (kind) {
    case SubtitleFileKind::Srt:
        parsed = ParseSrtText(decoded.text);
        break;
    case SubtitleFileKind::WebVtt:
        parsed = ParseWebVttText(decoded.text);
        break;
    case SubtitleFileKind::Ass:
        parsed = ParseAssText(decoded.text);
        break;
    case SubtitleFileKind::Lrc:
        parsed = ParseLrcText(decoded.text);
        break;
    }
    read.snapshot = std::move(parsed.snapshot);
    read.unreadTimeLines = std::move(parsed.unreadTimeLines);
    read.outcome =
        read.snapshot.empty() ? SubtitleReadOutcome::NoSubtitles : SubtitleReadOutcome::Parsed;
    return read;
}

SubtitleFileRead ReadSubtitleFile(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    if (!bytes) {
        SubtitleFileRead read;
        read.outcome = SubtitleReadOutcome::Unreadable;
        // Fetched before any other work that could replace the system's last error.
        read.failure = LastSystemErrorText();
        return read;
    }
    // A path of no known kind is read as SRT, whose parser also recognises WebVTT by its first
    // line.
    return ReadSubtitleBytes(SubtitleKindOfPath(path).value_or(SubtitleFileKind::Srt), *bytes);
}

// Empty is left out on purpose of the caller: a blank file still imports, as an empty track.
bool SubtitleReadFailed(const SubtitleFileRead& read) {
    return read.outcome == SubtitleReadOutcome::NoSubtitles ||
           read.outcome == SubtitleReadOutcome::Undecodable ||
           read.outcome == SubtitleReadOutcome::Unreadable;
}

std::string SubtitleReadReport(const SubtitleFileRead& read) {
    switch (read.outcome) {
    case SubtitleReadOutcome::Empty:
        return {};
    case SubtitleReadOutcome::NoSubtitles:
        return "  未找到字幕，未导入！";
    case SubtitleReadOutcome::Undecodable:
        return "  无法识别文件的文字编码，未导入！";
    case SubtitleReadOutcome::Unreadable:
        return "  读取失败(" + read.failure + ")！";
    case SubtitleReadOutcome::Parsed:
        break;
    }
    std::vector<std::string> notes;
    if (read.encoding != "UTF-8") {
        notes.push_back(read.encoding);
    }
    if (!read.unreadTimeLines.empty()) {
        notes.push_back("跳过" + std::to_string(read.unreadTimeLines.size()) + "条：第" +
                        LineList(read.unreadTimeLines) + "行时间无法识别");
    }
    std::string report = "  解析成功！";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        report += (i == 0 ? "(" : "，") + notes[i];
    }
    if (!notes.empty()) {
        report += ")";
    }
    return report;
}

TrackRange ImportSubtitles(SubtitleFileRead read, bool addBehind, SourceState& state,
                           SubtitleList& list, ReportSink& reports,
                           const std::function<void(TrackStore&)>& applyRulesAfterRead) {
    // Must come before any change to the store or list. The returned range still ends at 1 or more
    // when the store is empty.
    if (SubtitleReadFailed(read)) {
        reports.Report(SourcePrefixOf(SourceKind::File) + state.currentDraftName +
                       SubtitleReadReport(read));
        return TrackRange{1, std::max(1, state.store.Count()), state.currentTrack};
    }
    // Saves what the list holds into its track before the list is cleared; otherwise edits would
    // be lost when the old tracks are kept. Track 0 means there is none to save to.
    if (state.currentTrack != 0) {
        state.store.Set(state.currentTrack, list.RenderSnapshot());
    }
    list.Clear();
    state.sourcePrefix = SourcePrefixOf(SourceKind::File);

    if (addBehind) {
        // The new track goes right behind the current one, and the clamp keeps its position within
        // 1 to Count() + 1. With 3 tracks, current 2 gives 3, 0 gives 1 and an outdated 9 gives 4.
        state.currentTrack = std::clamp(state.currentTrack, 0, state.store.Count()) + 1;
        state.store.Insert(state.currentTrack, {});
    } else {
        state.store.Clear();
        state.store.Resize(1);
        state.currentTrack = 1;
    }

    state.store.Set(state.currentTrack, std::move(read.snapshot));
    // The snapshot has been moved out by now, but the report uses only the outcome, encoding,
    // failure text and unread lines. An empty file reports nothing.
    if (const std::string report = SubtitleReadReport(read); !report.empty()) {
        reports.Report(state.sourcePrefix + state.currentDraftName + report);
    }
    // Runs on the store before the list loads, so the list shows the text with the rules applied.
    // An empty function skips the step.
    if (applyRulesAfterRead) {
        applyRulesAfterRead(state.store);
    }
    list.LoadTrack(state.store.Get(state.currentTrack));
    return TrackRange{1, state.store.Count(), state.currentTrack};
}

TrackRange ImportSrt(std::string_view fileBytes, bool addBehind, SourceState& state,
                     SubtitleList& list, ReportSink& reports,
                     const std::function<void(TrackStore&)>& applyRulesAfterRead) {
    return ImportSubtitles(ReadSubtitleBytes(SubtitleFileKind::Srt, fileBytes), addBehind, state,
                           list, reports, applyRulesAfterRead);
}

// Subtitle kinds are tried first, so "a.json.srt" is imported as subtitles. As with ".srt",
// ".json" may stand anywhere in the path.
DropAction ClassifyDrop(std::string_view path) {
    if (SubtitleKindOfPath(path)) {
        return DropAction::ImportSubtitles;
    }
    if (AsciiLower(path).find(".json") != std::string::npos) {
        return DropAction::ReadJson;
    }
    return DropAction::Ignore;
}

} // namespace vorlane
