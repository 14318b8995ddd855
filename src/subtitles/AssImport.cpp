/*
 * Reads ASS or SSA subtitle text into snapshot rows in one pass over its lines. ParseAssText
 * tracks whether it is inside the events section, takes the column layout from the Format line
 * there and cuts each Dialogue line by it. The times go through CueTimeText and the text through
 * AssVisibleText; a row is appended only when both times read and some text is left. The layout in
 * force is the last one read, so a Format line counts only for the dialogues below it.
 */
#include "subtitles/AssImport.h"

#include <string>
#include <vector>

#include "core/SubtitleText.h"

namespace vorlane {
namespace {

// Folds only A to Z, so the bytes of UTF-8 characters pass through unchanged and the result does
// not depend on the locale.
std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Positions count from 0, and count includes the text column. The initial values serve dialogues
// met before a Format line; a Format line without Start or End keeps the initial position for it.
struct EventFields {
    std::size_t count = 10;
    std::size_t start = 1;
    std::size_t end = 2;
};

// A Format line of [Events]: where the times are and how many fields there are (the text is
// always the last, and may hold commas).
EventFields ReadFormat(std::string_view names) {
    // Each name takes the next position: "Layer, Start, End, Style, Text" gives start 1, end 2 and
    // count 5.
    EventFields fields;
    std::size_t count = 0;
    std::size_t from = 0;
    while (true) {
        const auto comma = names.find(',', from);
        const std::string name = AsciiLower(TrimBlanks(names.substr(from, comma - from)));
        if (name == "start") {
            fields.start = count;
        } else if (name == "end") {
            fields.end = count;
        }
        ++count;
        if (comma == std::string_view::npos) {
            break;
        }
        from = comma + 1;
    }
    fields.count = count;
    return fields;
}

// The visible text of a dialogue: override blocks out, and while a block has switched drawing
// mode on (\p1 and up) the drawing commands that follow too.
std::string AssVisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Drawing mode outlives the block that set it: "{\p1}m 0 0{\p0}Hi" gives "Hi".
    bool drawing = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '{') {
            const auto close = text.find('}', i);
            const std::string_view block = text.substr(
                i, close == std::string_view::npos ? std::string_view::npos : close - i + 1);
            for (std::size_t p = block.find("\\p"); p != std::string_view::npos;
                 p = block.find("\\p", p + 2)) {
                // Requiring a digit keeps tags such as \pos from being taken for \p. With several
                // in one block, the last decides.
                if (p + 2 < block.size() && block[p + 2] >= '0' && block[p + 2] <= '9') {
                    drawing = block[p + 2] != '0';
                }
            }
            if (close == std::string_view::npos) {
                // An unclosed brace hides everything after it.
                break;
            }
            i = close + 1;
            continue;
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'N' || next == 'n') {
                if (!drawing) {
                    out.append(kLineBreakMarker);
                }
                i += 2;
                continue;
            }
            if (next == 'h') {
                if (!drawing) {
                    out.push_back(' ');
                }
                i += 2;
                continue;
            }
        }
        if (!drawing) {
            out.push_back(c);
        }
        ++i;
    }
    // A break at either end shows nothing.
    std::string_view visible = TrimBlanks(out);
    // Trimming after each cut lets a run such as "\N \N" go completely.
    while (visible.starts_with(kLineBreakMarker)) {
        visible = TrimBlanks(visible.substr(kLineBreakMarker.size()));
    }
    while (visible.ends_with(kLineBreakMarker)) {
        visible = TrimBlanks(visible.substr(0, visible.size() - kLineBreakMarker.size()));
    }
    return std::string(visible);
}

} // namespace

ParsedCues ParseAssText(std::string_view text) {
    ParsedCues parsed;
    const std::vector<std::string_view> lines = TextLines(text);
    bool inEvents = false;
    EventFields fields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = TrimBlanks(lines[i]);
        if (line.starts_with('[')) {
            inEvents = AsciiLower(line) == "[events]";
            continue;
        }
        if (!inEvents) {
            continue;
        }
        if (line.starts_with("Format:")) {
            fields = ReadFormat(line.substr(7));
            continue;
        }
        if (!line.starts_with("Dialogue:")) {
            continue; // Comment lines, and anything else
        }
        std::string_view rest = line.substr(9);
        std::vector<std::string_view> values;
        // Stops one short of the field count so that commas in the text survive: with 10 fields,
        // "0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hi, you" gives nine values and leaves "Hi, you"
        // in rest.
        while (values.size() + 1 < fields.count) {
            const auto comma = rest.find(',');
            if (comma == std::string_view::npos) {
                break;
            }
            values.push_back(TrimBlanks(rest.substr(0, comma)));
            rest = rest.substr(comma + 1);
        }
        // A line with too few commas is reported like one with unreadable times. The index checks
        // cover a Format line that names Start or End last, since that column stays in rest.
        const bool complete = values.size() + 1 == fields.count;
        const auto start = complete && fields.start < values.size()
                               ? CueTimeText(values[fields.start])
                               : std::nullopt;
        const auto end =
            complete && fields.end < values.size() ? CueTimeText(values[fields.end]) : std::nullopt;
        if (!start || !end) {
            parsed.unreadTimeLines.push_back(static_cast<int>(i + 1));
            continue;
        }
        const std::string visible = AssVisibleText(rest);
        // A dialogue of drawings or breaks alone is dropped without being reported.
        if (!visible.empty()) {
            AppendCue(parsed.snapshot, *start, *end, visible);
        }
    }
    return parsed;
}

} // namespace vorlane
