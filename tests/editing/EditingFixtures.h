#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"

namespace vorlane::test {

// A row from its start, end and text, the count computed as the list computes it.
inline SubtitleRow R(std::string start, std::string end, std::string text) {
    return SubtitleRow::Make(std::move(start), std::move(end), std::move(text));
}

inline void Fill(SubtitleList& list, std::initializer_list<SubtitleRow> rows) {
    list.Reset(std::vector<SubtitleRow>(rows));
}

// A source read from tracks, showing `current` in `list` as a read leaves it.
inline void Read(SourceState& source, SubtitleList& list, std::vector<std::string> tracks,
                 int current = 1) {
    source = SourceState{};
    source.currentDraftName = "草稿A";
    source.sourcePrefix = "草稿：";
    source.store.All() = std::move(tracks);
    source.currentTrack = current;
    list.LoadTrack(source.store.Get(current));
}

// The texts of the list, for short comparisons.
inline std::vector<std::string> Texts(const SubtitleList& list) {
    std::vector<std::string> texts;
    for (const auto& row : list.Rows()) {
        texts.push_back(row.text);
    }
    return texts;
}

} // namespace vorlane::test
