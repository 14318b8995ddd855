#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// Time texts have the form HH:MM:SS,mmm; JianYing counts whole microseconds.

// Microseconds (not negative) to a time text; sub-millisecond digits are cut, never rounded.
std::string FormatTimeText(std::int64_t microseconds);

// A time text to microseconds: ":" and "," both separate; exactly four pieces are needed
// (else 0); each piece is read as a leading integer (full-width digits count). The last piece
// is milliseconds as written, so "1,5" means 5 ms.
std::int64_t ParseTimeText(std::string_view text);

// Reads the leading integer of a text the way time pieces and number boxes are read: optional
// blanks, an optional sign, then decimal digits (ASCII or full-width); no digits gives 0.
std::int64_t LeadingInteger(std::string_view text);

// Reads a leading decimal number (sign, digits, optional fraction) as a double; 0 when none.
// Used for interval boxes that may hold fractions such as "1.25".
double LeadingNumber(std::string_view text);

// True for a time text a subtitle file or a draft can take as it stands: ASCII digits in the
// form H:MM:SS,mmm (one or more hour digits, two for minutes and seconds, both below 60, three
// for milliseconds), nothing before or after.
bool IsValidTimeText(std::string_view text);

// A time as people type it, in the form IsValidTimeText takes: hours of one or more digits,
// minutes and seconds of one or two digits (below 60), "," or "." before three millisecond
// digits, blanks around ignored. "0:1:5.300" gives "00:01:05,300"; nothing when the text has
// another form.
std::optional<std::string> NormalizeTimeText(std::string_view text);

// The words that say which time texts a cell takes.
inline constexpr std::string_view kTimeTextForm =
    "时间应写作 时:分:秒,毫秒：分、秒各一到两位且小于60，毫秒三位，毫秒前可用“,”或“.”"
    "（如 0:01:05,300 或 0:1:5.300）";

// True when both times are valid and the end does not come before the start.
bool IsValidTimeSpan(std::string_view start, std::string_view end);

struct SubtitleRow;
class TrackStore;

// The first row (from 0) whose times are not a valid span; a snapshot line without both
// separators counts as such a row. Nothing when every row is fine.
std::optional<std::size_t> FirstInvalidRow(std::string_view snapshot);
std::optional<std::size_t> FirstInvalidRow(const std::vector<SubtitleRow>& rows);

// The first invalid row of a whole store: its track (from 1) and row (from 0).
struct InvalidRow {
    int track = 0;
    std::size_t row = 0;
};
std::optional<InvalidRow> FirstInvalidRow(const TrackStore& store);

// The words naming an invalid row in a failure report, as users count: "第N行时间无效", with
// "第T轨" in front when the source has several tracks.
std::string InvalidRowWords(const InvalidRow& where, int trackCount);

} // namespace vorlane
