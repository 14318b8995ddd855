#pragma once

#include <functional>
#include <string_view>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "support/ReportSink.h"

namespace vorlane {

// Parses the bytes of an SRT file into a track snapshot: one line per cue, start "||" end "||"
// text, the text lines of a cue joined by the line-break marker. A leading UTF-8 byte order
// mark is skipped when present; lines may end with CR LF or LF alone. Index lines and anything
// before the first cue line are ignored; a line holding "-->" always starts a cue, even
// without a blank line before it. Runs of blank lines never make empty rows, and the snapshot
// has no CR LF after its last line.
TrackSnapshot ParseSrt(std::string_view fileBytes);

// Imports an SRT file's bytes as a track of the current source. The shown track's rows are
// first kept in the store; then either the new track is added right behind the shown one
// (addBehind) or it replaces every track. The prefix becomes "文件："; `state.currentDraftName`
// must already hold the file's base name. Reports "文件：<name>  解析成功！" unless the file is
// empty, runs `applyRulesAfterRead` on the store (the list is not taken into it first) and
// shows the new track. Returns the selector's limits and value.
TrackRange ImportSrt(std::string_view fileBytes, bool addBehind, SourceState& state,
                     SubtitleList& list, ReportSink& reports,
                     const std::function<void(TrackStore&)>& applyRulesAfterRead = {});

// What a file dropped on the list leads to.
enum class DropAction {
    Ignore,
    ImportSrt, // ".srt" anywhere in the path, letter case ignored
    ReadJson,  // else ".json" anywhere in the path, letter case ignored
};

DropAction ClassifyDrop(std::string_view path);

} // namespace vorlane
