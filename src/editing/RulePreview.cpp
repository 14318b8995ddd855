/*
 * Works out what batch rules would do to subtitle snapshots without changing any of them.
 * SourceSnapshots gathers the texts, with the shown track rendered from the list, and PreviewRules
 * then runs each rule alone over every line, touching only the part behind the second "||".
 * CountChanges is independent of the rules: it compares two sets of snapshots, such as those from
 * before and after an edit.
 */
#include "editing/RulePreview.h"

#include <algorithm>
#include <string_view>

#include "core/SubtitleList.h"
#include "editing/RuleList.h"
#include "subtitles/ReplacePatterns.h"

namespace vorlane {
namespace {

// Calls `visit` with every line of a snapshot (lines are joined by CR LF).
template <typename Visit> void ForEachLine(std::string_view snapshot, Visit&& visit) {
    if (snapshot.empty()) {
        return;
    }
    std::size_t from = 0;
    // The piece behind the last CR LF is visited too, so "a\r\nb" gives two lines and "a\r\n"
    // gives "a" and an empty one.
    while (true) {
        const std::size_t end = snapshot.find("\r\n", from);
        visit(snapshot.substr(from,
                              end == std::string_view::npos ? std::string_view::npos : end - from));
        if (end == std::string_view::npos) {
            return;
        }
        from = end + 2;
    }
}

// The subtitle text of a snapshot line: everything after the second "||" (empty without one).
std::string_view TextOf(std::string_view line) {
    const std::size_t first = line.find("||");
    if (first == std::string_view::npos) {
        return {};
    }
    // Only the first two "||" divide the line: "1||2||x||y" gives "x||y".
    const std::size_t second = line.find("||", first + 2);
    return second == std::string_view::npos ? std::string_view{} : line.substr(second + 2);
}

// The views point into `snapshot`, which must outlive them unchanged.
std::vector<std::string_view> LinesOf(std::string_view snapshot) {
    std::vector<std::string_view> lines;
    ForEachLine(snapshot, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

} // namespace

std::vector<TrackSnapshot> SourceSnapshots(const SourceState& source, const SubtitleList& list) {
    std::vector<TrackSnapshot> snapshots = source.store.All();
    if (source.store.IsTrack(source.currentTrack)) {
        // Track numbers count from 1: for current track 2 the rendered list replaces snapshots[1].
        snapshots[static_cast<std::size_t>(source.currentTrack - 1)] = list.RenderSnapshot();
    }
    return snapshots;
}

std::vector<RulePreview>
PreviewRules(const RuleList& rules, const std::vector<TrackSnapshot>& snapshots, int maxExamples) {
    std::vector<RulePreview> previews;
    previews.reserve(rules.Rules().size());
    for (const BatchRule& rule : rules.Rules()) {
        RulePreview preview;
        // A list of one pattern, so the rule sees the original text and not what earlier rules
        // made of it. It stays empty when the pattern was not taken, which marks the rule invalid.
        const PatternList pattern({rule.pattern}, {rule.replacement});
        preview.valid = !pattern.empty();
        if (preview.valid) {
            for (const TrackSnapshot& snapshot : snapshots) {
                ForEachLine(snapshot, [&](std::string_view line) {
                    const std::string_view text = TextOf(line);
                    bool gaveUp = false;
                    std::string changed = pattern.Apply(text, gaveUp);
                    preview.stopped = preview.stopped || gaveUp;
                    if (changed == text) {
                        return;
                    }
                    ++preview.changedLines;
                    // Counting goes on once the examples are full: 12 changed lines with a limit
                    // of 5 give 12 and five examples.
                    if (static_cast<int>(preview.examples.size()) < maxExamples) {
                        preview.examples.emplace_back(std::string(text), std::move(changed));
                    }
                });
            }
            // A step the engine gives up on in any text changes no text at all when applied.
            if (preview.stopped) {
                preview.changedLines = 0;
                preview.examples.clear();
            }
        }
        previews.push_back(std::move(preview));
    }
    return previews;
}

SourceChange CountChanges(const std::vector<TrackSnapshot>& before,
                          const std::vector<TrackSnapshot>& after) {
    SourceChange change;
    const std::size_t tracks = std::max(before.size(), after.size());
    for (std::size_t t = 0; t < tracks; ++t) {
        const std::vector<std::string_view> a =
            t < before.size() ? LinesOf(before[t]) : std::vector<std::string_view>{};
        const std::vector<std::string_view> b =
            t < after.size() ? LinesOf(after[t]) : std::vector<std::string_view>{};
        int lines = 0;
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            // The length tests come first, since they keep a[i] and b[i] in range. Three lines
            // against the first two of them count as one changed line on one track.
            if (i >= a.size() || i >= b.size() || a[i] != b[i]) {
                ++lines;
            }
        }
        change.lines += lines;
        change.tracks += lines > 0 ? 1 : 0;
    }
    return change;
}

} // namespace vorlane
