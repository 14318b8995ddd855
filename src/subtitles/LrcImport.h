#pragma once

#include <string_view>

#include "subtitles/CueText.h"

namespace vorlane {

// How long the last lyric of a file lasts when no stamp ends it, in milliseconds.
inline constexpr int kLastLyricMillis = 5000;

// Parses the text of an LRC file: each stamped line ([mm:ss.xx], several stamps on a line
// repeat it) becomes a row that lasts until the next later stamp, in time order; a stamp
// without text only ends the lyric before it. The [offset:ms] tag moves every stamp (a positive
// offset shows the lyrics sooner), word stamps <mm:ss.xx> inside a line are removed, other tags
// ignored. A line whose stamp does not read as a time is noted by its line.
ParsedCues ParseLrcText(std::string_view text);

} // namespace vorlane
