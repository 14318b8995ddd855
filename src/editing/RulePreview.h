#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/TrackStore.h"

namespace vorlane {

class RuleList;
class SubtitleList;

// What one rule would do to the current source if it were applied alone.
struct RulePreview {
    bool valid = true; // the pattern compiles
    // The engine gave up on the pattern for some text; applied, the rule then changes nothing.
    bool stopped = false;
    int changedLines = 0; // subtitle texts it would change
    // The first changes, in source order: the text before and after.
    std::vector<std::pair<std::string, std::string>> examples;
};

// How many subtitle texts, and on how many tracks, differ between two states of a source.
struct SourceChange {
    int lines = 0;
    int tracks = 0;
};

// The tracks of the source as an edit of every track sees them: the shown track is taken from
// the list, so edits not yet stored in its snapshot count.
std::vector<TrackSnapshot> SourceSnapshots(const SourceState& source, const SubtitleList& list);

// The preview of every rule of the list (ticked or not), each on its own and in list order,
// over the subtitle texts of `snapshots`; at most `maxExamples` examples per rule.
std::vector<RulePreview> PreviewRules(const RuleList& rules,
                                      const std::vector<TrackSnapshot>& snapshots, int maxExamples);

// Compares two states of the same tracks line by line (a line missing on one side counts).
SourceChange CountChanges(const std::vector<TrackSnapshot>& before,
                          const std::vector<TrackSnapshot>& after);

} // namespace vorlane
