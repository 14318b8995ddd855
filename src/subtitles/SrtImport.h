#pragma once

#include <string_view>

#include "core/TrackStore.h"
#include "subtitles/CueText.h"

namespace vorlane {

// Parses the text of an SRT file into a track snapshot: one line per cue, start "||" end "||"
// text, the text lines of a cue joined by the line-break marker. Index lines (numbered or not)
// and anything before the first cue are ignored. The timing line is read as other tools write
// it: "," or "." before the milliseconds, one or more hour digits, and anything after the end
// time (SRT's coordinates) left out; times come out as HH:MM:SS,mmm. A line holding "-->"
// whose times read starts a cue even without a blank line before it; one whose times do not
// read is text inside a cue, and elsewhere loses its cue, whose line is noted. Runs of blank
// lines never make empty rows, and the snapshot has no CR LF after its last line. A text that
// begins with "WEBVTT" is read as WebVTT.
ParsedCues ParseSrtText(std::string_view text);

// WebVTT: the header block, NOTE, STYLE and REGION blocks and cue identifiers are left out,
// cue settings after the end time ignored, minutes-and-seconds times read, and the markup of
// cue texts (<c.x>, <v Name>, <i>, timestamps) removed with its character references decoded.
ParsedCues ParseWebVttText(std::string_view text);

// The snapshot of an SRT file's bytes in any encoding (empty when no encoding reads them).
TrackSnapshot ParseSrt(std::string_view fileBytes);

} // namespace vorlane
