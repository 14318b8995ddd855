#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "support/ReportSink.h"

namespace vorlane {

// The subtitle files Vorlane reads.
enum class SubtitleFileKind {
    Srt,
    WebVtt,
    Ass, // .ass and .ssa
    Lrc,
};

// The kind of a subtitle file by its name (letter case ignored): the extension .vtt, .ass, .ssa
// or .lrc, else ".srt" anywhere in the path, as drops have always been told. Nothing for other
// files.
std::optional<SubtitleFileKind> SubtitleKindOfPath(std::string_view path);

// What reading a subtitle file came to.
enum class SubtitleReadOutcome {
    Parsed,      // at least one row
    Empty,       // no bytes, or nothing but a byte order mark and blanks
    NoSubtitles, // text, but not one row in it
    Undecodable, // no encoding reads the bytes cleanly
    Unreadable,  // the file could not be read
};

struct SubtitleFileRead {
    SubtitleReadOutcome outcome = SubtitleReadOutcome::Empty;
    TrackSnapshot snapshot;
    std::string encoding;             // the encoding the text was read in
    std::vector<int> unreadTimeLines; // cues skipped, by the line of their times
    std::string failure;              // why the file could not be read (Unreadable)
};

// Decodes and parses the bytes of a subtitle file of the given kind.
SubtitleFileRead ReadSubtitleBytes(SubtitleFileKind kind, std::string_view bytes);

// Reads the file at `path` as the kind its name gives (SRT for any other name).
SubtitleFileRead ReadSubtitleFile(const std::string& path);

// True when the read gave nothing to import and the store must stay as it is.
bool SubtitleReadFailed(const SubtitleFileRead& read);

// The report of a read after the source prefix and the file's name: "  解析成功！" with the
// encoding when it was not UTF-8 and the cues skipped for unreadable times in brackets; the
// cause for a read that failed; empty for an empty file.
std::string SubtitleReadReport(const SubtitleFileRead& read);

// Imports a subtitle file that was read as a track of the current source. The shown track's
// rows are first kept in the store; then either the new track is added right behind the shown
// one (addBehind) or it replaces every track. The prefix becomes "文件："; `state.currentDraftName`
// must already hold the file's base name. Reports the read (nothing for an empty file), runs
// `applyRulesAfterRead` on the store (the list is not taken into it first) and shows the new
// track. Returns the selector's limits and value. A read that failed changes nothing but is
// reported; the range returned is then the current one.
TrackRange ImportSubtitles(SubtitleFileRead read, bool addBehind, SourceState& state,
                           SubtitleList& list, ReportSink& reports,
                           const std::function<void(TrackStore&)>& applyRulesAfterRead = {});

// Same, from the bytes of an SRT file.
TrackRange ImportSrt(std::string_view fileBytes, bool addBehind, SourceState& state,
                     SubtitleList& list, ReportSink& reports,
                     const std::function<void(TrackStore&)>& applyRulesAfterRead = {});

// What a file dropped on the list leads to.
enum class DropAction {
    Ignore,
    ImportSubtitles, // a subtitle file by SubtitleKindOfPath
    ReadJson,        // else ".json" anywhere in the path, letter case ignored
};

DropAction ClassifyDrop(std::string_view path);

} // namespace vorlane
