/*
 * Builds the expected results that the streaming draft scan is compared with. ReferenceTracks
 * looks up every value by its path in a parsed document, first indexing the text materials by id,
 * then walking the text tracks. ScanFindings flattens a scan result into one string, so two scans
 * can be compared at once.
 */
#include "ScannerReference.h"

#include "core/JsonDoc.h"
#include "core/TimeText.h"
#include "drafts/DraftReader.h"

#include <unordered_map>

namespace vorlane::test {

std::vector<std::string> ReferenceTracks(const std::string& text) {
    JsonDoc doc;
    doc.Parse(text);
    std::unordered_map<std::string, int> ids;
    for (int k = 0; k < doc.GetCount("materials.texts"); ++k) {
        const std::string id = doc.GetText("materials.texts[" + std::to_string(k) + "].id");
        if (!id.empty()) {
            // emplace keeps the first entry, so with a duplicate id the earlier material wins.
            ids.emplace(id, k);
        }
    }
    std::vector<std::string> tracks;
    ContentCleaner cleaner;
    // Counts segments across all text tracks and is not reset per track. It is the fallback
    // material index when an id is not found: after a text track of 2 segments, the next one
    // starts at material 2. Other tracks do not advance it.
    int k = 0;
    for (int i = 0; i < doc.GetCount("tracks"); ++i) {
        const std::string base = "tracks[" + std::to_string(i) + "]";
        if (doc.GetText(base + ".type") != "text") {
            continue;
        }
        std::string snapshot;
        const int segments = doc.GetCount(base + ".segments");
        for (int j = 0; j < segments; ++j, ++k) {
            const std::string p = base + ".segments[" + std::to_string(j) + "]";
            const auto start = MicrosFromDouble(doc.GetNumber(p + "['target_timerange'].start"));
            const auto length =
                MicrosFromDouble(doc.GetNumber(p + "['target_timerange'].duration"));
            int material = k;
            const auto found = ids.find(doc.GetText(p + ".material_id"));
            if (found != ids.end()) {
                material = found->second;
            }
            if (j > 0) {
                snapshot += "\r\n";
            }
            snapshot += FormatTimeText(start) + "||" + FormatTimeText(start + length) + "||" +
                        cleaner.Clean(doc.GetText("materials.texts[" + std::to_string(material) +
                                                  "].content"));
        }
        // A text track without segments still adds an empty snapshot.
        tracks.push_back(snapshot);
    }
    return tracks;
}

std::string ScanFindings(const ScannedDraft& draft) {
    std::string out = draft.parsed ? "parsed" : "not parsed";
    for (const ScannedTrack& track : draft.tracks) {
        out += "\ntrack " + track.type;
        for (const ScannedSegment& segment : track.segments) {
            out += "\n " + std::to_string(segment.start) + " " + std::to_string(segment.duration) +
                   " " + segment.materialId;
        }
    }
    for (const ScannedText& text : draft.texts) {
        out += "\ntext " + text.id + " " + text.content;
    }
    return out;
}

} // namespace vorlane::test
