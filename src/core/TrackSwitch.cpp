/*
 * Swaps the shown list's rows with the per-track store, so edits survive a change of track.
 */
#include "core/TrackSwitch.h"

#include <algorithm>
#include <string>

namespace vorlane {

int ClampTrack(int requested, int lower, int upper) {
    // std::clamp requires ordered limits: 1..0 is treated as 1..1, giving 1.
    return std::clamp(requested, lower, std::max(lower, upper));
}

bool SwitchTrack(int track, SourceState& state, SubtitleList& list, ReportSink& reports) {
    if (state.currentTrack == 0 || state.store.Count() == 0) {
        return false;
    }
    track = ClampTrack(track, 1, state.store.Count());
    if (track == state.currentTrack) {
        return false;
    }
    // Must precede LoadTrack, while the list still holds the old track's rows.
    state.store.Set(state.currentTrack, list.RenderSnapshot());
    list.LoadTrack(state.store.Get(track));
    state.currentTrack = track;
    reports.Report(state.sourcePrefix + state.currentDraftName + "  字幕轨" +
                   std::to_string(track) + "写入成功！");
    return true;
}

} // namespace vorlane
