#pragma once

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "support/ReportSink.h"

namespace vorlane {

// The track selector's clamp: values outside lower..upper move to the nearer limit.
int ClampTrack(int requested, int lower, int upper);

// Switches the list to another track: the shown track's rows are kept in the store first.
// Nothing happens when no source is read or the track is already shown. Returns true when the
// list changed.
bool SwitchTrack(int track, SourceState& state, SubtitleList& list, ReportSink& reports);

} // namespace vorlane
