#pragma once

#include <string>
#include <vector>

namespace vorlane {

// A track snapshot: one line per row (start "||" end "||" text), lines joined by CR LF, none
// after the last line.
using TrackSnapshot = std::string;

// The snapshots of every text track of the current source, numbered from 1 in document order.
class TrackStore {
public:
    int Count() const { return static_cast<int>(snapshots_.size()); }
    bool IsTrack(int track) const { return track >= 1 && track <= Count(); }

    // The snapshot of track t (1-based); an empty snapshot for a track that does not exist.
    const TrackSnapshot& Get(int track) const;

    // Replaces the snapshot of track t; ignored for a track that does not exist.
    void Set(int track, TrackSnapshot snapshot);

    // Inserts a snapshot so that it becomes track t (1..Count()+1); later tracks move up.
    void Insert(int track, TrackSnapshot snapshot);

    void Resize(int count) { snapshots_.resize(static_cast<std::size_t>(count < 0 ? 0 : count)); }
    void Clear() { snapshots_.clear(); }

    const std::vector<TrackSnapshot>& All() const { return snapshots_; }
    std::vector<TrackSnapshot>& All() { return snapshots_; }

    bool operator==(const TrackStore&) const = default;

private:
    std::vector<TrackSnapshot> snapshots_;
};

// Where the rows of the current source came from.
enum class SourceKind { Draft, File };

// The text every message about the source starts with: "草稿：" for a draft, "文件：" for a file.
const char* SourcePrefixOf(SourceKind kind);

// The current source of the main window: its name, document, prefix and tracks.
struct SourceState {
    std::string currentDraftName; // name used in messages
    std::string currentDraftFile; // document of the draft last read from the catalog
    std::string sourcePrefix;     // "草稿：" or "文件："
    TrackStore store;
    int currentTrack = 0; // 1..store.Count(), 0 when there are no tracks

    bool operator==(const SourceState&) const = default;
};

// The limits and value of the track selector after a read, an import or a switch.
struct TrackRange {
    int lower = 0;
    int upper = 0;
    int current = 0;
};

} // namespace vorlane
