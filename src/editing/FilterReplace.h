#pragma once

#include <array>
#include <string_view>

namespace vorlane {

class EditHistory;
class PatternList;
class SubtitleList;
struct SourceState;

// The filter and replace tools of the correction tab, and the step they share with the batch
// rules: patterns applied to the text of every line of every track of the current source.
// Only the text field of each snapshot line changes; times, the "||" separators and the rows
// stay as they were, and a pattern never reaches from one row into the next.

// The preset words of the "过滤文本" drop-down, which lists them after an empty entry.
inline constexpr std::array<std::string_view, 22> kFilterPresetWords = {
    "啊",     "哦",     "呃",   "额",   "可能",   "大概",   "这",   "这个",
    "这么个", "这样的", "那",   "那个", "那么个", "那样的", "好的", "什么",
    "一直",   "然后",   "就是", "所以", "觉得",   "我觉得"};

// Applies the patterns to every snapshot of the store, first to last. With `takeList` the
// list's rows first become the snapshot of the shown track (so edits made in the list take
// part) and the list is loaded from it again afterwards; without, only the snapshots change
// (the batch rules right after a read). False, with nothing changed, when no track is shown
// (with `takeList`: when CurrentTrack is not a track of the store, which would otherwise empty
// the list). Given a history, the change is recorded as one step named `description`.
bool ApplyPatternsToSource(const PatternList& patterns, bool takeList, SourceState& source,
                           SubtitleList& list, EditHistory* history, std::string_view description);

// Deletes every match of `filterText` (a pattern, letter case ignored) from every track; nothing
// for an empty text. A pattern that does not compile changes no text, but the list is reloaded.
bool ApplyFilter(std::string_view filterText, SourceState& source, SubtitleList& list,
                 EditHistory* history = nullptr);

// Replaces every match of `find` by `replacement` ("$1" inserts a group) in every track;
// nothing for an empty `find`.
bool ApplyReplace(std::string_view find, std::string_view replacement, SourceState& source,
                  SubtitleList& list, EditHistory* history = nullptr);

} // namespace vorlane
