/*
 * Reads LRC lyrics into snapshot rows in two passes, because a lyric has a start but no end of its
 * own. ParseLrcText first collects one entry per time stamp, along with the offset, then sorts the
 * entries by time and ends each at the next later one. The offset is applied only when rows are
 * written, so its tag may stand anywhere in the text.
 */
#include "subtitles/LrcImport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/TimeText.h"

namespace vorlane {
namespace {

struct Stamped {
    std::int64_t millis = 0;
    std::string text;
};

// Goes through CueTimeText so that stamps obey the same limits as other cue times; the division
// turns microseconds into milliseconds.
std::optional<std::int64_t> StampMillis(std::string_view stamp) {
    const auto time = CueTimeText(TrimBlanks(stamp));
    if (!time) {
        return std::nullopt;
    }
    return ParseTimeText(*time) / 1000;
}

// The text of a lyric line without its word stamps.
std::string WithoutWordStamps(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const auto close = text.find('>', i);
            // Only a readable time is removed: "<00:12.50>Hel<00:12.90>lo" gives "Hello", while
            // "<i>" or a lone "<" stays in the lyric.
            if (close != std::string_view::npos && StampMillis(text.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return std::string(TrimBlanks(out));
}

bool StartsWithDigit(std::string_view text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

} // namespace

ParsedCues ParseLrcText(std::string_view text) {
    ParsedCues parsed;
    std::vector<Stamped> lyrics;
    std::int64_t offset = 0;
    const std::vector<std::string_view> lines = TextLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = TrimBlanks(lines[i]);
        std::vector<std::int64_t> stamps;
        bool unread = false;
        // A line may carry several stamps: "[00:10.00][00:40.00]Chorus" adds the same lyric at 10
        // and at 40 seconds.
        while (line.starts_with('[')) {
            const auto close = line.find(']');
            if (close == std::string_view::npos) {
                break;
            }
            const std::string_view inside = line.substr(1, close - 1);
            if (const auto millis = StampMillis(inside)) {
                // Once a stamp has been read, a bracket that is not a time belongs to the lyric
                // and is kept.
                stamps.push_back(*millis);
            } else if (stamps.empty() && StartsWithDigit(TrimBlanks(inside))) {
                unread = true; // a time stamp that does not read
                break;
            } else {
                if (stamps.empty() && inside.starts_with("offset:")) {
                    const std::string_view value = TrimBlanks(inside.substr(7));
                    // The sign is taken off by hand so that "+250" and "-250" both read; a later
                    // offset tag replaces an earlier one.
                    const bool negative = value.starts_with('-');
                    const std::int64_t amount = LeadingInteger(
                        value.starts_with('+') || negative ? value.substr(1) : value);
                    // The clamp keeps the later subtraction from a stamp within range.
                    offset = std::clamp<std::int64_t>(negative ? -amount : amount,
                                                      -kLatestCueMillis, kLatestCueMillis);
                }
                break; // an ID tag, or text that begins with a bracket
            }
            line = line.substr(close + 1);
        }
        if (unread) {
            parsed.unreadTimeLines.push_back(static_cast<int>(i + 1));
            continue;
        }
        const std::string lyric = WithoutWordStamps(line);
        // A line without stamps adds nothing here, which is how ID tags and plain text drop out.
        for (const std::int64_t millis : stamps) {
            lyrics.push_back({millis, lyric});
        }
    }
    // Stability keeps lyrics with equal times in file order.
    std::stable_sort(lyrics.begin(), lyrics.end(),
                     [](const Stamped& a, const Stamped& b) { return a.millis < b.millis; });
    // A positive offset shows lyrics earlier: a stamp at 10,000 ms with offset 500 shows at 9,500.
    // Results before zero are held at zero.
    const auto shown = [offset](std::int64_t millis) {
        return FormatTimeText(std::clamp<std::int64_t>(millis - offset, 0, kLatestCueMillis) *
                              1000);
    };
    for (std::size_t k = 0; k < lyrics.size(); ++k) {
        // Empty lyrics get no row but stay in the list to end the one before: "[00:05.00]La"
        // followed by "[00:08.00]" shows "La" from 5 to 8 seconds.
        if (lyrics[k].text.empty()) {
            continue;
        }
        std::int64_t end = lyrics[k].millis + kLastLyricMillis;
        for (std::size_t next = k + 1; next < lyrics.size(); ++next) {
            // Strictly later, so lyrics sharing a stamp also share their end instead of getting no
            // duration. With nothing later, the end stays kLastLyricMillis after the start.
            if (lyrics[next].millis > lyrics[k].millis) {
                end = lyrics[next].millis;
                break;
            }
        }
        AppendCue(parsed.snapshot, shown(lyrics[k].millis), shown(end), lyrics[k].text);
    }
    return parsed;
}

} // namespace vorlane
