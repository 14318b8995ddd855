/*
 * Converts between microseconds and time texts such as "00:01:02,500", and checks the times of
 * whole tracks. There are two ways of reading: ParseTimeText is lenient and answers 0 for a text
 * it cannot cut into four fields, while IsValidTimeText and NormalizeTimeText walk the text
 * strictly with a shared position. Validity is therefore tested before parsed values are compared.
 * The FirstInvalidRow overloads apply that test row by row, and InvalidRowWords turns the result
 * into a message.
 */
#include "core/TimeText.h"

#include <cmath>
#include <limits>

#include "core/SnapshotLine.h"
#include "core/SubtitleList.h"
#include "core/TextCut.h"
#include "core/TrackStore.h"

namespace vorlane {
namespace {

// Pads but never cuts: 7 gives "07" and 100 gives "100". The value must not be negative.
void AppendTwoDigits(std::string& out, std::int64_t value) {
    if (value < 10) {
        out.push_back('0');
    }
    out += std::to_string(value);
}

// Decimal digit at the start of s, ASCII or full-width (U+FF10..U+FF19, EF BC 90..99);
// returns its value and byte length, or -1.
int DigitAt(std::string_view s, std::size_t& length) {
    if (s.empty()) {
        return -1;
    }
    if (s[0] >= '0' && s[0] <= '9') {
        length = 1;
        return s[0] - '0';
    }
    // The casts matter where plain char is signed: there a byte such as 0xEF is negative and would
    // never equal the constant.
    if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
        static_cast<unsigned char>(s[1]) == 0xBC) {
        const auto b = static_cast<unsigned char>(s[2]);
        if (b >= 0x90 && b <= 0x99) {
            length = 3;
            return b - 0x90;
        }
    }
    return -1;
}

std::size_t SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            // Near the end substr returns fewer than three bytes, so a cut-off ideographic space
            // does not match and ends the skipping.
            ++i;
        } else if (text.substr(i, 3) == "\xE3\x80\x80") { // ideographic space
            i += 3;
        } else {
            break;
        }
    }
    return i;
}

} // namespace

std::string FormatTimeText(std::int64_t microseconds) {
    // Negative times are shown as zero; the divisions below would otherwise put minus signs inside
    // the fields.
    if (microseconds < 0) {
        microseconds = 0;
    }
    const std::int64_t seconds = microseconds / 1000000;
    // Parts of a millisecond are dropped, not rounded: 3661001999 gives 3661 seconds and 1
    // millisecond, written "01:01:01,001".
    const std::int64_t millis = (microseconds / 1000) % 1000;
    std::string out;
    out.reserve(12);
    AppendTwoDigits(out, seconds / 3600);
    out.push_back(':');
    AppendTwoDigits(out, (seconds % 3600) / 60);
    out.push_back(':');
    AppendTwoDigits(out, seconds % 60);
    out.push_back(',');
    if (millis < 100) {
        out.push_back('0');
    }
    if (millis < 10) {
        out.push_back('0');
    }
    out += std::to_string(millis);
    return out;
}

std::int64_t LeadingInteger(std::string_view text) {
    std::size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    // For a value below this limit, ten times the value plus a digit still fits in 64 bits.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 10 - 9;
    for (;;) {
        std::size_t length = 0;
        const int digit = DigitAt(text.substr(i), length);
        if (digit < 0) {
            break;
        }
        if (value < kMax) { // saturate instead of overflowing on absurd inputs
            value = value * 10 + digit;
        }
        // Moves on even when the digit was not taken in, so an overlong number is still read to
        // its end. Other characters stop the loop: "-12abc" gives -12, and a text without leading
        // digits gives 0.
        i += length;
    }
    return negative ? -value : value;
}

double LeadingNumber(std::string_view text) {
    std::size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    bool any = false;
    std::size_t length = 0;
    for (int d; (d = DigitAt(text.substr(i), length)) >= 0; i += length) {
        value = value * 10 + d;
        any = true;
    }
    // The point may come without digits before it. ".5" gives 0.5, and "12.5s" adds 5 * 0.1 to 12.
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        for (int d; (d = DigitAt(text.substr(i), length)) >= 0; i += length) {
            value += d * scale;
            scale /= 10;
            any = true;
        }
    }
    // A lone sign or point has no digits, and a very long row of digits can grow to infinity; both
    // give 0.
    if (!any || !std::isfinite(value)) {
        return 0;
    }
    return negative ? -value : value;
}

std::int64_t ParseTimeText(std::string_view text) {
    // With one kind of separator left, a single cut yields all fields. The string needs a name
    // because the pieces are views into it.
    const std::string unified = ReplaceAll(text, ":", ",");
    const auto pieces = CutText(unified, ",");
    // "1:2:3" has three pieces and gives 0, and so does "1:2:3,", since a separator at the end
    // adds no piece. Callers cannot tell this 0 from a real time of zero.
    if (pieces.size() != 4) {
        return 0;
    }
    // Wrap-around arithmetic on hand-typed absurd values instead of undefined overflow.
    const auto h = static_cast<std::uint64_t>(LeadingInteger(pieces[0]));
    const auto m = static_cast<std::uint64_t>(LeadingInteger(pieces[1]));
    const auto s = static_cast<std::uint64_t>(LeadingInteger(pieces[2]));
    const auto f = static_cast<std::uint64_t>(LeadingInteger(pieces[3]));
    // The last field counts whole milliseconds, so "5" means 5 ms and not half a second.
    // "00:01:02,500" gives 62 * 1000000 + 500 * 1000 = 62500000. Field ranges are not checked
    // here.
    return static_cast<std::int64_t>((h * 3600 + m * 60 + s) * 1000000 + f * 1000);
}

namespace {

// Reads `count` ASCII digits (at least one when `count` is 0, as many as there are) at `at`.
bool ReadDigits(std::string_view text, std::size_t& at, std::size_t count, std::int64_t& value) {
    const std::size_t from = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' &&
           (count == 0 || at - from < count)) {
        // Once the value stops growing it is already at least 1000000000, so the callers' limit on
        // hours still refuses it.
        if (value < 1'000'000'000) { // hours beyond this are no time any draft holds
            value = value * 10 + (text[at] - '0');
        }
        ++at;
    }
    // On failure `at` may already have moved; the callers then give up the whole text.
    return count == 0 ? at > from : at - from == count;
}

bool ReadSeparator(std::string_view text, std::size_t& at, char separator) {
    if (at < text.size() && text[at] == separator) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

bool IsValidTimeText(std::string_view text) {
    std::size_t at = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t millis = 0;
    // The order of the chain matters, as each step moves `at` to where the next one reads. Minutes
    // and seconds need exactly two digits, hours at least one. The final test refuses trailing
    // characters. The limit on hours also keeps ParseTimeText far from wrapping around.
    return ReadDigits(text, at, 0, hours) && hours < 1'000'000 && ReadSeparator(text, at, ':') &&
           ReadDigits(text, at, 2, minutes) && minutes < 60 && ReadSeparator(text, at, ':') &&
           ReadDigits(text, at, 2, seconds) && seconds < 60 && ReadSeparator(text, at, ',') &&
           ReadDigits(text, at, 3, millis) && at == text.size();
}

namespace {

// Digits for a field that may be written with one or two of them.
bool ReadOneOrTwoDigits(std::string_view text, std::size_t& at, std::int64_t& value) {
    const std::size_t from = at;
    // Reads all the digits there are and judges their number afterwards, because a fixed count of
    // 2 would refuse a single digit.
    if (!ReadDigits(text, at, 0, value)) {
        return false;
    }
    return at - from <= 2;
}

} // namespace

std::optional<std::string> NormalizeTimeText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // Some other character exists at this point, so the search from the end finds one as well.
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::size_t at = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t millis = 0;
    // ReadSeparator leaves `at` alone on a mismatch, which is why "." can be tried after ",".
    // Milliseconds still need exactly three digits: " 1:2:3.045 " becomes "01:02:03,045", but
    // "1:2:3.4" is refused.
    const bool read = ReadDigits(text, at, 0, hours) && hours < 1'000'000 &&
                      ReadSeparator(text, at, ':') && ReadOneOrTwoDigits(text, at, minutes) &&
                      minutes < 60 && ReadSeparator(text, at, ':') &&
                      ReadOneOrTwoDigits(text, at, seconds) && seconds < 60 &&
                      (ReadSeparator(text, at, ',') || ReadSeparator(text, at, '.')) &&
                      ReadDigits(text, at, 3, millis) && at == text.size();
    if (!read) {
        return std::nullopt;
    }
    std::string out = std::to_string(hours);
    if (out.size() < 2) {
        out.insert(0, 1, '0');
    }
    const auto two = [](std::int64_t v) {
        // Gives one character per digit, which holds only below 100; minutes and seconds are below
        // 60 here.
        return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
    };
    std::string ms = std::to_string(millis);
    // Three digits were read, so the size is at most 3 and the subtraction cannot go below zero.
    ms.insert(0, 3 - ms.size(), '0');
    return out + ":" + two(minutes) + ":" + two(seconds) + "," + ms;
}

bool IsValidTimeSpan(std::string_view start, std::string_view end) {
    // Both texts are checked first, since a malformed one would parse as 0 and could pass the
    // comparison. An end equal to the start is accepted.
    return IsValidTimeText(start) && IsValidTimeText(end) &&
           ParseTimeText(end) >= ParseTimeText(start);
}

std::optional<std::size_t> FirstInvalidRow(std::string_view snapshot) {
    std::size_t row = 0;
    std::optional<std::size_t> invalid;
    ForEachPiece(snapshot, "\r\n", [&](std::string_view line) {
        // ForEachPiece cannot be stopped early, so the lines after the first bad one are passed
        // over here.
        if (invalid) {
            return;
        }
        const SnapshotFields fields = ParseSnapshotLine(line);
        // Without the test of `complete`, a line with two good times but no text field would pass.
        if (!fields.complete || !IsValidTimeSpan(fields.start, fields.end)) {
            invalid = row;
        }
        ++row;
    });
    return invalid;
}

std::optional<std::size_t> FirstInvalidRow(const std::vector<SubtitleRow>& rows) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (!IsValidTimeSpan(rows[row].start, rows[row].end)) {
            return row;
        }
    }
    return std::nullopt;
}

std::optional<InvalidRow> FirstInvalidRow(const TrackStore& store) {
    // Tracks are numbered from 1, while the row found inside a track is numbered from 0.
    for (int track = 1; track <= store.Count(); ++track) {
        if (const auto row = FirstInvalidRow(store.Get(track))) {
            return InvalidRow{track, *row};
        }
    }
    return std::nullopt;
}

std::string InvalidRowWords(const InvalidRow& where, int trackCount) {
    std::string words;
    if (trackCount > 1) {
        words.append("第").append(std::to_string(where.track)).append("轨");
    }
    // Adds 1 so that people count rows from 1. Track 2 with row 4 reads "第2轨第5行时间无效"; with a
    // single track the part naming the track is left out.
    words.append("第").append(std::to_string(where.row + 1)).append("行时间无效");
    return words;
}

} // namespace vorlane
