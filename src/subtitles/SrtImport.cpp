/*
 * Reads SRT and WebVTT text into snapshot rows with one line-by-line state machine, ParseCues,
 * which the public functions call with a flag for the WebVTT rules. A timing line whose times read
 * opens a cue, the lines after it gather as its text, and a blank line, the next cue or the end of
 * the text writes the row. ParseSrt decodes the bytes first and keeps only the snapshot, not the
 * list of unread lines.
 */
#include "subtitles/SrtImport.h"

#include <optional>
#include <string>
#include <utility>

#include "core/SubtitleText.h"
#include "support/TextDecoding.h"

namespace vorlane {
namespace {

struct CueTimes {
    std::string start;
    std::string end;
};

// The times of a timing line: the start before "-->", the end the first word after it.
std::optional<CueTimes> ReadTimingLine(std::string_view line) {
    const auto arrow = line.find("-->");
    if (arrow == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view after = TrimBlanks(line.substr(arrow + 3));
    auto start = CueTimeText(TrimBlanks(line.substr(0, arrow)));
    // Cutting at the first blank drops whatever follows the end time; with nothing after the arrow
    // the text is empty and CueTimeText refuses it.
    auto end = CueTimeText(after.substr(0, after.find_first_of(" \t")));
    if (!start || !end) {
        return std::nullopt;
    }
    return CueTimes{std::move(*start), std::move(*end)};
}

bool IsIndexLine(std::string_view line) {
    line = TrimBlanks(line);
    return !line.empty() && line.find_first_not_of("0123456789") == std::string_view::npos;
}

// The keyword must be a whole word: "NOTE x" matches, "NOTES" does not. The size test comes first
// so that the character after the keyword is read only when there is one.
bool StartsBlock(std::string_view line, std::string_view keyword) {
    return line.starts_with(keyword) &&
           (line.size() == keyword.size() || line[keyword.size()] == ' ' ||
            line[keyword.size()] == '\t');
}

// WebVTT cue text without its tags, with the character references a cue may hold decoded.
std::string VttCueText(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '<') {
            const auto close = line.find('>', i);
            // A "<" that is never closed on its line is kept as text with all that follows,
            // references there staying undecoded.
            if (close == std::string_view::npos) {
                out.append(line.substr(i));
                break;
            }
            i = close + 1;
            continue;
        }
        if (line[i] == '&') {
            static const std::pair<std::string_view, std::string_view> kReferences[] = {
                {"&amp;", "&"},      {"&lt;", "<"},       {"&gt;", ">"},    {"&nbsp;", "\xC2\xA0"},
                {"&lrm;", "\u200E"}, {"&rlm;", "\u200F"}, {"&quot;", "\""}, {"&apos;", "'"},
            };
            bool decoded = false;
            for (const auto& [reference, character] : kReferences) {
                if (line.substr(i).starts_with(reference)) {
                    out.append(character);
                    // Moving past the whole reference decodes it once only: "&amp;lt;" becomes
                    // "&lt;", not "<".
                    i += reference.size();
                    decoded = true;
                    break;
                }
            }
            if (decoded) {
                continue;
            }
        }
        out.push_back(line[i]);
        ++i;
    }
    return out;
}

bool IsWebVtt(std::string_view text) {
    return text.starts_with("WEBVTT") && (text.size() == 6 || text[6] == ' ' || text[6] == '\t' ||
                                          text[6] == '\r' || text[6] == '\n');
}

ParsedCues ParseCues(std::string_view text, bool webVtt) {
    const std::vector<std::string_view> lines = TextLines(text);
    ParsedCues parsed;
    parsed.snapshot.reserve(text.size());
    enum class State { Between, InCue, Skipping };
    State state = State::Between;
    // Not an optional: GCC 12 takes the moved-into strings for uninitialised.
    CueTimes cue;
    bool haveCue = false;
    std::string cueText;
    bool firstTextLine = true;
    // Writes the open cue, if there is one, so it may be called at every possible end without
    // doubling a row. A cue without text lines still gives a row with empty text.
    const auto endCue = [&] {
        if (haveCue) {
            AppendCue(parsed.snapshot, cue.start, cue.end, cueText);
            haveCue = false;
        }
    };
    std::size_t first = 0;
    // Depends on the text itself and not on the flag, so WebVTT text without the header line is
    // parsed from its first line.
    if (IsWebVtt(text)) {
        // The header block: "WEBVTT" and what follows it up to the first blank line.
        while (first < lines.size() && !TrimBlanks(lines[first]).empty()) {
            ++first;
        }
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (TrimBlanks(line).empty()) {
            endCue();
            state = State::Between;
            continue;
        }
        // Tested only between cues, so a cue's text line that begins with "NOTE" stays text.
        if (webVtt && state == State::Between &&
            (StartsBlock(line, "NOTE") || StartsBlock(line, "STYLE") ||
             StartsBlock(line, "REGION"))) {
            state = State::Skipping;
            continue;
        }
        if (line.find("-->") != std::string_view::npos) {
            if (auto times = ReadTimingLine(line)) {
                endCue();
                cue = std::move(*times);
                haveCue = true;
                cueText.clear();
                firstTextLine = true;
                state = State::InCue;
                continue;
            }
            // Inside a cue the line falls through and is added as text. Elsewhere its number is
            // noted and the lines after it are passed over until a blank line or a readable timing
            // line.
            if (state != State::InCue) {
                parsed.unreadTimeLines.push_back(static_cast<int>(i + 1));
                state = State::Skipping;
                continue;
            }
        }
        if (state != State::InCue) {
            continue; // index lines, cue identifiers, a skipped cue's text
        }
        // The next cue's index without a blank line before it.
        if (IsIndexLine(line) && i + 1 < lines.size() && ReadTimingLine(lines[i + 1])) {
            endCue();
            state = State::Between;
            continue;
        }
        // A flag rather than a test for empty cueText, because a first line of tags alone leaves
        // nothing behind yet still counts as a line.
        if (!firstTextLine) {
            cueText.append(kLineBreakMarker);
        }
        if (webVtt) {
            cueText.append(VttCueText(line));
        } else {
            cueText.append(line);
        }
        firstTextLine = false;
    }
    // The last cue may have no blank line after it.
    endCue();
    return parsed;
}

} // namespace

// Without the WebVTT header, tags and character references stay in the text as written.
ParsedCues ParseSrtText(std::string_view text) {
    return ParseCues(text, IsWebVtt(text));
}

ParsedCues ParseWebVttText(std::string_view text) {
    return ParseCues(text, true);
}

TrackSnapshot ParseSrt(std::string_view fileBytes) {
    const DecodedText decoded = DecodeSubtitleText(fileBytes);
    if (!decoded.ok) {
        return {};
    }
    return ParseSrtText(decoded.text).snapshot;
}

} // namespace vorlane
