#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// The separator between the fields of a snapshot line: start "||" end "||" text.
inline constexpr std::string_view kSnapshotSeparator = "||";

// The fields of one snapshot line. Only the first two separators cut: the text keeps every
// later "||" as it was typed.
struct SnapshotFields {
    std::string_view start;
    std::string_view end;
    std::string_view text;
    bool complete = false; // both separators were there (a line without them has no text field)
};

// Cuts a line into its fields. A line with one separator gives start and end, none gives the
// whole line as start; `complete` tells them from a line whose text is empty.
SnapshotFields ParseSnapshotLine(std::string_view line);

// The line of three fields, and the same appended to `out`.
std::string FormatSnapshotLine(std::string_view start, std::string_view end, std::string_view text);
void AppendSnapshotLine(std::string& out, std::string_view start, std::string_view end,
                        std::string_view text);

} // namespace vorlane
