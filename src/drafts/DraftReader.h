#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "support/ReportSink.h"

namespace vorlane {

// How a read of a timeline document ended.
enum class ReadOutcome {
    Tracks,     // at least one text track
    NoTracks,   // a readable timeline document without a text track
    Encrypted,  // JianYing 6+ encrypts the document: one base64 block instead of JSON
    Damaged,    // JSON that breaks off or is broken (a draft caught mid-save, a cut copy)
    NotADraft,  // readable, but not a timeline document (other JSON, random bytes)
    Unreadable, // missing, empty, or the file cannot be opened
};

// The report of each outcome but Tracks, after the source prefix and name. An unreadable file
// is named as missing (or unopenable) or as empty.
inline constexpr std::string_view kReadNoSubtitles = "  无字幕工程";
inline constexpr std::string_view kReadEncrypted = "  草稿已加密，无法读取（剪映6.0及以上版本）";
inline constexpr std::string_view kReadDamaged = "  草稿已损坏，无法读取（内容不完整或格式错误）";
inline constexpr std::string_view kReadNotADraft = "  不是剪映草稿，无法读取";
inline constexpr std::string_view kReadMissing = "  文件不存在或无法打开";
inline constexpr std::string_view kReadEmpty = "  文件为空，无法读取";

// True for the outcomes of a read that failed: the list shown before it must stay.
inline bool ReadFailed(ReadOutcome outcome) {
    return outcome == ReadOutcome::Damaged || outcome == ReadOutcome::NotADraft ||
           outcome == ReadOutcome::Unreadable || outcome == ReadOutcome::Encrypted;
}

struct DraftReadResult {
    ReadOutcome outcome = ReadOutcome::NoTracks;
    TrackStore store;
};

// JianYing's markup cleaning: every tag the pattern (<[ \S]*?>) finds removed, exactly as the
// regular-expression engine does it, without running one (a read cleans 40,000 contents).
std::string RemoveMarkupTags(std::string_view text);

// The inner texts of the bracketed parts the pattern \[([^\[\]]+)\] finds, in order.
std::vector<std::string_view> BracketedParts(std::string_view text);

// Turns the `content` of a JianYing text material into the visible subtitle text: modern
// contents (a JSON object with a "text" member) give that member; markup has its tags removed
// and, when it has bracketed parts, they alone are kept, joined. Line breaks become the marker
// "（hh）".
class ContentCleaner {
public:
    ContentCleaner();
    ~ContentCleaner();
    ContentCleaner(const ContentCleaner&) = delete;
    ContentCleaner& operator=(const ContentCleaner&) = delete;

    // The visible text, lines joined with the marker.
    std::string Clean(std::string_view content);

    // The visible text before the line join (line breaks still LF).
    std::string VisibleText(std::string_view content);
};

// Reads the text tracks of a timeline document's text (draft_content.json / draft_info.json or
// a JSON file of the same form). `messageHead` is the source prefix followed by the name; every
// progress and outcome report begins with it. Thread-safe: touches nothing but its arguments.
DraftReadResult ExtractTracks(std::string documentText, const std::string& messageHead,
                              ReportSink& reports);

// Same, from a file; a missing or unreadable file reads as empty.
DraftReadResult ReadDraftFile(const std::string& path, const std::string& messageHead,
                              ReportSink& reports);

// Puts a finished read into the source state and the list: the store replaces the old one, the
// first track is shown. Returns the selector's new limits and value.
TrackRange ApplyReadResult(DraftReadResult&& result, SourceState& state, SubtitleList& list);

// The steps a window adds around a read; each may be empty.
struct ReadHooks {
    std::function<void()> beginRead;                      // clear the list and editor, disable
    std::function<void(TrackStore&)> applyRulesAfterRead; // batch rules on the fresh snapshots
    std::function<void(const TrackRange&)> tracksShown;   // selector limits, label
    std::function<void()> afterLoad;                      // auto-save after the first read
    std::function<void(ReadOutcome)> readEnded;           // how the extraction ended
};

// The whole read of one source on the calling thread: sets the prefix, reports "读取中",
// extracts the tracks, applies the hooks and shows the first track. The window runs the
// extraction on a worker and the rest on its own thread; the CLI and tests call this.
TrackRange ReadSubtitles(SourceKind kind, const std::string& path, SourceState& state,
                         SubtitleList& list, ReportSink& reports, const ReadHooks& hooks = {});

// Converts a JianYing time value (a double of microseconds) to whole microseconds: truncated,
// never negative, saturated for absurd values.
std::int64_t MicrosFromDouble(double value);

} // namespace vorlane
