/*
 * Turns 1-based track numbers into vector positions; lookups outside the range touch nothing,
 * while insertion clamps.
 */
#include "core/TrackStore.h"

namespace vorlane {

namespace {
// Get returns a reference, so its empty answer must outlive the call.
const TrackSnapshot kEmptySnapshot;
}

const TrackSnapshot& TrackStore::Get(int track) const {
    return IsTrack(track) ? snapshots_[static_cast<std::size_t>(track - 1)] : kEmptySnapshot;
}

void TrackStore::Set(int track, TrackSnapshot snapshot) {
    if (IsTrack(track)) {
        snapshots_[static_cast<std::size_t>(track - 1)] = std::move(snapshot);
    }
}

void TrackStore::Insert(int track, TrackSnapshot snapshot) {
    if (track < 1) {
        track = 1;
    }
    // With two tracks, 9 becomes 3, which appends.
    if (track > Count() + 1) {
        track = Count() + 1;
    }
    snapshots_.insert(snapshots_.begin() + (track - 1), std::move(snapshot));
}

const char* SourcePrefixOf(SourceKind kind) {
    return kind == SourceKind::Draft ? "草稿：" : "文件：";
}

} // namespace vorlane
