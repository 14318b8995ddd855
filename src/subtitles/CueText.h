#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TrackStore.h"

namespace vorlane {

// What the text of a subtitle file gave: the track, and the cues left out because their times
// could not be read (by line number from 1, in file order).
struct ParsedCues {
    TrackSnapshot snapshot;
    std::vector<int> unreadTimeLines;
};

// The latest time a row can hold (time texts have fewer than a million hours).
inline constexpr std::int64_t kLatestCueMillis = 1'000'000LL * 3'600'000 - 1;

// A time as subtitle tools write it, in Vorlane's form HH:MM:SS,mmm: hours (any number of
// digits) are optional, minutes and seconds below 60 (minutes may run past 59 when there are no
// hours, as lyric files count), and the fraction after "," or "." is a decimal fraction of a
// second ("1.5" and "1,500" are both 1500 ms; ASS centiseconds "1.25" are 250 ms). Nothing for
// anything else, and for a time past kLatestCueMillis.
std::optional<std::string> CueTimeText(std::string_view text);

// The lines of a text cut at LF, each without the CR before it.
std::vector<std::string_view> TextLines(std::string_view text);

// The text without spaces and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

// Appends one row to a snapshot being built (rows joined by CR LF).
void AppendCue(TrackSnapshot& snapshot, std::string_view start, std::string_view end,
               std::string_view text);

} // namespace vorlane
