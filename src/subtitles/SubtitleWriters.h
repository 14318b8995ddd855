#pragma once

#include <string>
#include <string_view>

#include "core/SubtitleList.h"
#include "subtitles/SubtitleFormat.h"

namespace vorlane {

// Renders the rows of the list as SRT, BCC, LRC, plain text or timed text. Rows with an empty
// text are skipped and later records keep gapless numbers; every record but the last row's
// is followed by CR LF (BCC has none), so a skipped last row leaves a final CR LF. Line breaks
// (the marker) become CR LF, or the two characters "\n" with keepLineBreaks; LRC joins lines
// with a space and BCC always with "\n". ASS renders every track, not the list: see
// RenderAssForSource; this gives an empty text for it.
std::string RenderSubtitles(SubtitleFormat format, const SubtitleList& list, bool keepLineBreaks);

// Seconds of a time text split at ":" and ",": h*3600 + m*60 + s + ms/1000, 0 unless there are
// exactly four fields.
double TimeTextToSeconds(std::string_view timeText);

// The LRC stamp of a time text: "[" hours ":" (only when not zero) minutes ":" seconds "."
// hundredths "]", the fields as written; "[]" unless there are exactly four fields.
std::string TimeTextToLrcStamp(std::string_view timeText);

// The ASS event time of a time text: hours without leading zeros, then ":" minutes ":" seconds
// "." hundredths; empty unless there are exactly four fields.
std::string TimeTextToAssTime(std::string_view timeText);

// The "content" text a BCC body object stores for a joined subtitle text: a backslash that
// starts a valid JSON escape keeps its JSON meaning ("\n" becomes a line break), any other is
// written as an escaped backslash, so the file stays valid JSON whatever the user typed.
std::string BccEscapedContent(std::string_view text);

} // namespace vorlane
