/*
 * Runs a pattern list over the text of every snapshot in the store and, given a history, records
 * the whole run as one undo step. Filter and replace are the same run with a single pattern;
 * filtering merely passes an empty replacement. The order is fixed: capture, list into store,
 * patterns, store back into list, record.
 */
#include "editing/FilterReplace.h"

#include <optional>
#include <string>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "editing/EditHistory.h"
#include "subtitles/ReplacePatterns.h"

namespace vorlane {

bool ApplyPatternsToSource(const PatternList& patterns, bool takeList, SourceState& source,
                           SubtitleList& list, EditHistory* history, std::string_view description) {
    const int current = source.currentTrack;
    if (takeList ? !source.store.IsTrack(current) : current == 0) {
        return false;
    }
    std::optional<EditHistory::SourceCapture> before;
    if (history) {
        before = history->CaptureSource();
    }
    // Must precede the loop: the reload below overwrites the list from this snapshot, so cell
    // edits not taken in here would be lost.
    if (takeList) {
        source.store.Set(current, list.RenderSnapshot());
    }
    for (TrackSnapshot& snapshot : source.store.All()) {
        snapshot = ApplyToSnapshotTexts(snapshot, patterns);
    }
    if (takeList) {
        list.LoadTrack(source.store.Get(current));
    }
    // Comes last because RecordSource compares the capture with the source and list as they stand
    // at the call.
    if (history) {
        history->RecordSource(std::string(description), std::move(*before));
    }
    return true;
}

namespace {

// One pattern and its replacement over the whole source, the list taking part.
bool ApplyOne(std::string_view find, std::string_view replacement, SourceState& source,
              SubtitleList& list, EditHistory* history, std::string_view description) {
    if (find.empty()) {
        return false;
    }
    const PatternList patterns({std::string(find)}, {std::string(replacement)});
    return ApplyPatternsToSource(patterns, true, source, list, history, description);
}

} // namespace

bool ApplyFilter(std::string_view filterText, SourceState& source, SubtitleList& list,
                 EditHistory* history) {
    return ApplyOne(filterText, "", source, list, history, "过滤");
}

bool ApplyReplace(std::string_view find, std::string_view replacement, SourceState& source,
                  SubtitleList& list, EditHistory* history) {
    return ApplyOne(find, replacement, source, list, history, "替换");
}

} // namespace vorlane
