/*
 * Turns written cue times into one fixed form, cuts text into lines and joins finished rows into a
 * snapshot. CueTimeText splits off the fraction, cuts the rest at colons, checks the fields and
 * sums them to milliseconds before formatting. TextLines and TrimBlanks return views into the
 * caller's text, which must outlive them.
 */
#include "subtitles/CueText.h"

#include <cstdint>

#include "core/SnapshotLine.h"
#include "core/TimeText.h"

namespace vorlane {
namespace {

// Reads ASCII digits; nothing for none or too many to be a time.
std::optional<std::int64_t> Digits(std::string_view text) {
    // Nine digits at most keep the value below 1,000,000,000, so the millisecond sum in
    // CueTimeText fits 64 bits even before its limit check.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<std::string> CueTimeText(std::string_view text) {
    std::string_view fraction;
    const auto mark = text.find_first_of(",.");
    if (mark != std::string_view::npos) {
        fraction = text.substr(mark + 1);
        text = text.substr(0, mark);
        if (fraction.empty()) {
            return std::nullopt;
        }
    }
    // [hours:]minutes:seconds; every cue has a time or two, so the fields are not collected
    // in a list of their own.
    std::string_view parts[3];
    std::size_t count = 0;
    for (std::size_t from = 0;;) {
        const auto colon = text.find(':', from);
        // Tested before the store, so the fourth field of "1:2:3:4" is refused instead of being
        // written past the array.
        if (count == 3) {
            return std::nullopt;
        }
        parts[count++] = text.substr(from, colon - from);
        if (colon == std::string_view::npos) {
            break;
        }
        from = colon + 1;
    }
    if (count < 2) {
        return std::nullopt;
    }
    std::int64_t hours = 0;
    if (count == 3) {
        const auto h = Digits(parts[0]);
        if (!h) {
            return std::nullopt;
        }
        hours = *h;
    }
    const std::string_view secondsText = parts[count - 1];
    const auto minutes = Digits(parts[count - 2]);
    const auto seconds = Digits(secondsText);
    // "90:05" passes and counts as one hour and a half plus 5 seconds, while "1:90:05" is refused.
    if (!minutes || !seconds || secondsText.size() > 2 || *seconds >= 60 ||
        (count == 3 && (parts[1].size() > 2 || *minutes >= 60))) {
        return std::nullopt;
    }
    std::int64_t millis = 0;
    if (!fraction.empty()) {
        // Digits past the thousandth are cut, as times are everywhere.
        const auto digits = Digits(fraction.substr(0, 3));
        if (!digits || (fraction.size() > 3 && !Digits(fraction.substr(3)))) {
            return std::nullopt;
        }
        millis = *digits;
        // Scales a short fraction to thousandths: "25" is multiplied once to 250, "5" twice to
        // 500.
        for (std::size_t n = std::min<std::size_t>(fraction.size(), 3); n < 3; ++n) {
            millis *= 10;
        }
    }
    const std::int64_t total = ((hours * 60 + *minutes) * 60 + *seconds) * 1000 + millis;
    if (total > kLatestCueMillis) {
        return std::nullopt;
    }
    return FormatTimeText(total * 1000);
}

std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    // The bound includes text.size(), so an empty text gives one empty line and a final LF is
    // followed by an empty last line.
    while (from <= text.size()) {
        auto end = text.find('\n', from);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(from, end - from);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void AppendCue(TrackSnapshot& snapshot, std::string_view start, std::string_view end,
               std::string_view text) {
    // The break goes in front of each later row, so none follows the last one.
    if (!snapshot.empty()) {
        snapshot.append("\r\n");
    }
    AppendSnapshotLine(snapshot, start, end, text);
}

} // namespace vorlane
