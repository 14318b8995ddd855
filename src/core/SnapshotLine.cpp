/*
 * Cuts one snapshot line into its fields and builds such a line from them. A built line parses
 * back to the same fields as long as neither time contains "|". The parsed fields are views into
 * the caller's line, so they are valid only while its bytes live.
 */
#include "core/SnapshotLine.h"

namespace vorlane {

SnapshotFields ParseSnapshotLine(std::string_view line) {
    SnapshotFields fields;
    const std::size_t first = line.find(kSnapshotSeparator);
    if (first == std::string_view::npos) {
        fields.start = line;
        return fields;
    }
    fields.start = line.substr(0, first);
    const std::size_t afterFirst = first + kSnapshotSeparator.size();
    const std::size_t second = line.find(kSnapshotSeparator, afterFirst);
    if (second == std::string_view::npos) {
        fields.end = line.substr(afterFirst);
        return fields;
    }
    fields.end = line.substr(afterFirst, second - afterFirst);
    // Nothing is searched past the second separator: "a||b||c||d" gives the text "c||d".
    fields.text = line.substr(second + kSnapshotSeparator.size());
    fields.complete = true;
    return fields;
}

void AppendSnapshotLine(std::string& out, std::string_view start, std::string_view end,
                        std::string_view text) {
    out.append(start).append(kSnapshotSeparator).append(end).append(kSnapshotSeparator);
    out.append(text);
}

std::string FormatSnapshotLine(std::string_view start, std::string_view end,
                               std::string_view text) {
    std::string line;
    // Two separators join the three fields, so this is the exact final length.
    line.reserve(start.size() + end.size() + text.size() + 2 * kSnapshotSeparator.size());
    AppendSnapshotLine(line, start, end, text);
    return line;
}

} // namespace vorlane
