#include "editing/EditHistory.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace vorlane {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// One run of items in which two sequences differ: where the old sequence holds oldItems at
// oldPos, the new one holds newItems at newPos.
template <class T> struct Hunk {
    std::size_t oldPos = 0;
    std::size_t newPos = 0;
    std::vector<T> oldItems;
    std::vector<T> newItems;
};

// The lines of a snapshot with every piece between CR LF pairs kept (an empty text is one empty
// line), so that joining them again gives back the text byte for byte.
std::vector<std::string_view> SnapshotLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(kLineBreak, start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + kLineBreak.size();
    }
}

// The runs in which `after` differs from `before`. The common head and tail are left out; when
// what remains is as long on both sides (an edit that kept the number of items, as a filter
// keeps the rows), each run of differing items is a hunk of its own, otherwise the whole middle
// is one hunk. Linear, so it stays cheap on 40,000 lines.
template <class T, class Seq> std::vector<Hunk<T>> Diff(const Seq& before, const Seq& after) {
    const std::size_t oldSize = before.size();
    const std::size_t newSize = after.size();
    const std::size_t shorter = std::min(oldSize, newSize);
    std::size_t head = 0;
    while (head < shorter && before[head] == after[head]) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < shorter - head && before[oldSize - 1 - tail] == after[newSize - 1 - tail]) {
        ++tail;
    }
    const std::size_t oldEnd = oldSize - tail;
    const std::size_t newEnd = newSize - tail;

    std::vector<Hunk<T>> hunks;
    const auto add = [&](std::size_t oldFrom, std::size_t oldTo, std::size_t newFrom,
                         std::size_t newTo) {
        Hunk<T>& hunk = hunks.emplace_back();
        hunk.oldPos = oldFrom;
        hunk.newPos = newFrom;
        hunk.oldItems.assign(before.begin() + static_cast<std::ptrdiff_t>(oldFrom),
                             before.begin() + static_cast<std::ptrdiff_t>(oldTo));
        hunk.newItems.assign(after.begin() + static_cast<std::ptrdiff_t>(newFrom),
                             after.begin() + static_cast<std::ptrdiff_t>(newTo));
    };
    if (oldEnd - head != newEnd - head) {
        add(head, oldEnd, head, newEnd);
        return hunks;
    }
    for (std::size_t i = head; i < oldEnd;) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < oldEnd && !(before[j] == after[j])) {
            ++j;
        }
        add(i, j, i, j);
        i = j;
    }
    return hunks;
}

// Walks `items`, which should be one side of the hunks (the old side going forward, the new
// side going back), and hands every item of the other side to `emit` in order. False as soon
// as `items` does not hold what the hunks expect.
template <class T, class Seq, class Emit>
bool Patch(const Seq& items, const std::vector<Hunk<T>>& hunks, bool forward, Emit&& emit) {
    std::size_t at = 0;
    for (const Hunk<T>& hunk : hunks) {
        const std::size_t pos = forward ? hunk.oldPos : hunk.newPos;
        const std::vector<T>& expected = forward ? hunk.oldItems : hunk.newItems;
        if (pos < at || pos > items.size() || expected.size() > items.size() - pos) {
            return false;
        }
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (!(items[pos + k] == expected[k])) {
                return false;
            }
        }
        for (; at < pos; ++at) {
            emit(items[at]);
        }
        for (const T& item : forward ? hunk.newItems : hunk.oldItems) {
            emit(item);
        }
        at = pos + expected.size();
    }
    for (; at < items.size(); ++at) {
        emit(items[at]);
    }
    return true;
}

std::optional<std::string>
PatchSnapshot(std::string_view text, const std::vector<Hunk<std::string>>& hunks, bool forward) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    const bool fits = Patch(SnapshotLines(text), hunks, forward, [&](std::string_view line) {
        if (!first) {
            out.append(kLineBreak);
        }
        first = false;
        out.append(line);
    });
    if (!fits) {
        return std::nullopt;
    }
    return out;
}

std::size_t BytesOf(const std::string& text) {
    return sizeof(std::string) + text.size();
}

std::size_t BytesOf(const SubtitleRow& row) {
    return BytesOf(row.start) + BytesOf(row.end) + BytesOf(row.count) + BytesOf(row.text);
}

template <class T> std::size_t BytesOf(const std::vector<Hunk<T>>& hunks) {
    std::size_t bytes = 0;
    for (const Hunk<T>& hunk : hunks) {
        bytes += sizeof(Hunk<T>);
        for (const T& item : hunk.oldItems) {
            bytes += BytesOf(item);
        }
        for (const T& item : hunk.newItems) {
            bytes += BytesOf(item);
        }
    }
    return bytes;
}

// Writes the rows of `items` over `list` in place: changed cells only, so that the view keeps
// its selection and scroll position.
void OverwriteRow(SubtitleList& list, int row, const SubtitleRow& items) {
    const SubtitleRow& now = list.Row(row);
    if (now.start != items.start) {
        list.SetCell(row, kColumnStart, items.start);
    }
    if (now.end != items.end) {
        list.SetCell(row, kColumnEnd, items.end);
    }
    if (now.count != items.count) {
        list.SetCell(row, kColumnCount, items.count);
    }
    if (now.text != items.text) {
        list.SetCell(row, kColumnText, items.text);
    }
}

// What a step changed of the source besides its tracks.
struct SourceMeta {
    std::string name;
    std::string file;
    std::string prefix;
    int track = 0;

    bool operator==(const SourceMeta&) const = default;
};

SourceMeta MetaOf(const SourceState& source) {
    return {source.currentDraftName, source.currentDraftFile, source.sourcePrefix,
            source.currentTrack};
}

// The line changes of one track whose number stayed.
struct TrackLines {
    int track = 0;
    std::vector<Hunk<std::string>> hunks;
};

} // namespace

struct EditHistory::Step {
    std::string description;
    bool wholeSource = false; // recorded by RecordSource: meta and tracks take part
    SourceMeta before;
    SourceMeta after;
    std::vector<Hunk<SubtitleRow>> rows;
    std::vector<TrackLines> lines;           // when the number of tracks stayed
    std::vector<Hunk<TrackSnapshot>> tracks; // when it changed: the differing tracks whole
    std::size_t bytes = 0;
};

EditHistory::EditHistory(SourceState& source, SubtitleList& list, std::size_t stepLimit,
                         std::size_t byteLimit)
    : source_(source), list_(list), stepLimit_(std::max<std::size_t>(stepLimit, 1)),
      byteLimit_(byteLimit) {}

EditHistory::~EditHistory() = default;

void EditHistory::RecordRows(std::string description, int first, std::vector<SubtitleRow> before,
                             int afterCount) {
    if (first < 0 || first > list_.RowCount() || afterCount < 0) {
        return;
    }
    afterCount = std::min(afterCount, list_.RowCount() - first);
    const auto begin = list_.Rows().begin() + first;
    std::vector<SubtitleRow> after(begin, begin + afterCount);
    if (after == before) {
        return;
    }
    auto step = std::make_unique<Step>();
    step->description = std::move(description);
    step->before = step->after = MetaOf(source_);
    Hunk<SubtitleRow>& hunk = step->rows.emplace_back();
    hunk.oldPos = hunk.newPos = static_cast<std::size_t>(first);
    hunk.oldItems = std::move(before);
    hunk.newItems = std::move(after);
    Push(std::move(step));
}

EditHistory::SourceCapture EditHistory::CaptureSource() const {
    SourceCapture capture;
    capture.source = source_;
    if (source_.store.IsTrack(source_.currentTrack)) {
        capture.source.store.Set(source_.currentTrack, list_.RenderSnapshot());
    }
    capture.rows = list_.Rows();
    return capture;
}

void EditHistory::RecordSource(std::string description, SourceCapture before) {
    auto step = std::make_unique<Step>();
    step->description = std::move(description);
    step->wholeSource = true;
    step->before = MetaOf(before.source);
    step->after = MetaOf(source_);

    const TrackStore& old = before.source.store;
    const TrackStore& now = source_.store;
    const bool shown = now.IsTrack(source_.currentTrack);
    const std::string rendered = shown ? list_.RenderSnapshot() : std::string();
    const auto nowTrack = [&](int track) -> std::string_view {
        return shown && track == source_.currentTrack ? rendered : now.Get(track);
    };
    if (old.Count() == now.Count()) {
        for (int track = 1; track <= now.Count(); ++track) {
            if (old.Get(track) != nowTrack(track)) {
                step->lines.push_back({track, Diff<std::string>(SnapshotLines(old.Get(track)),
                                                                SnapshotLines(nowTrack(track)))});
            }
        }
    } else {
        std::vector<std::string_view> oldTracks(old.All().begin(), old.All().end());
        std::vector<std::string_view> nowTracks;
        for (int track = 1; track <= now.Count(); ++track) {
            nowTracks.push_back(nowTrack(track));
        }
        step->tracks = Diff<TrackSnapshot>(oldTracks, nowTracks);
    }
    step->rows = Diff<SubtitleRow>(before.rows, list_.Rows());

    if (step->rows.empty() && step->lines.empty() && step->tracks.empty() &&
        step->before == step->after) {
        return;
    }
    Push(std::move(step));
}

void EditHistory::Push(std::unique_ptr<Step> step) {
    step->bytes =
        sizeof(Step) + step->description.size() + BytesOf(step->rows) + BytesOf(step->tracks);
    for (const TrackLines& lines : step->lines) {
        step->bytes += sizeof(TrackLines) + BytesOf(lines.hunks);
    }
    while (steps_.size() > next_) {
        bytes_ -= steps_.back()->bytes;
        steps_.pop_back();
    }
    bytes_ += step->bytes;
    steps_.push_back(std::move(step));
    if (changed_) {
        changed_();
    }
    next_ = steps_.size();
    while (steps_.size() > stepLimit_ || (bytes_ > byteLimit_ && steps_.size() > 1)) {
        bytes_ -= steps_.front()->bytes;
        steps_.pop_front();
        --next_;
    }
}

void EditHistory::ShowTrack(int track) {
    if (source_.store.IsTrack(source_.currentTrack)) {
        source_.store.Set(source_.currentTrack, list_.RenderSnapshot());
    }
    source_.currentTrack = track;
    list_.LoadTrack(source_.store.Get(track));
}

EditHistory::Outcome EditHistory::Apply(Step& step, bool forward) {
    const SourceMeta& from = forward ? step.before : step.after;
    const SourceMeta& to = forward ? step.after : step.before;
    Outcome outcome;
    outcome.status = Status::Mismatch;
    outcome.description = step.description;

    // The step acts on the list of the track it was made on; show that track again when the
    // user has switched since.
    if (source_.currentTrack != from.track) {
        if (!source_.store.IsTrack(from.track)) {
            return outcome;
        }
        ShowTrack(from.track);
    }

    // Everything is worked out and checked before anything changes, so a mismatch leaves the
    // source and the list as they were.
    std::vector<std::pair<int, std::string>> patchedTracks;
    std::optional<std::vector<TrackSnapshot>> replacedTracks;
    if (step.wholeSource) {
        TrackStore& store = source_.store;
        const bool shown = store.IsTrack(source_.currentTrack);
        const std::string rendered = shown ? list_.RenderSnapshot() : std::string();
        const auto trackNow = [&](int track) -> std::string_view {
            return shown && track == source_.currentTrack ? rendered : store.Get(track);
        };
        for (const TrackLines& lines : step.lines) {
            if (!store.IsTrack(lines.track)) {
                return outcome;
            }
            auto patched = PatchSnapshot(trackNow(lines.track), lines.hunks, forward);
            if (!patched) {
                return outcome;
            }
            patchedTracks.emplace_back(lines.track, std::move(*patched));
        }
        if (!step.tracks.empty()) {
            std::vector<std::string_view> tracks;
            for (int track = 1; track <= store.Count(); ++track) {
                tracks.push_back(trackNow(track));
            }
            replacedTracks.emplace();
            if (!Patch(tracks, step.tracks, forward,
                       [&](std::string_view text) { replacedTracks->emplace_back(text); })) {
                return outcome;
            }
        }
    }
    const bool rowsFit = Patch(list_.Rows(), step.rows, forward, [](const SubtitleRow&) {});
    if (!rowsFit) {
        return outcome;
    }

    for (auto& [track, text] : patchedTracks) {
        source_.store.Set(track, std::move(text));
    }
    if (replacedTracks) {
        source_.store.All() = std::move(*replacedTracks);
    }
    // Last hunk first, so the positions of the earlier ones still hold.
    for (auto hunk = step.rows.rbegin(); hunk != step.rows.rend(); ++hunk) {
        const int pos = static_cast<int>(forward ? hunk->oldPos : hunk->newPos);
        const auto& remove = forward ? hunk->oldItems : hunk->newItems;
        const auto& insert = forward ? hunk->newItems : hunk->oldItems;
        // Rows both sides have are overwritten in place; only the difference is removed or
        // inserted, so the rows behind move once.
        const std::size_t common = std::min(remove.size(), insert.size());
        for (std::size_t k = 0; k < common; ++k) {
            OverwriteRow(list_, pos + static_cast<int>(k), insert[k]);
        }
        const int tail = pos + static_cast<int>(common);
        if (remove.size() > common) {
            list_.RemoveRows(tail, static_cast<int>(remove.size() - common));
        } else if (insert.size() > common) {
            list_.InsertRows(tail,
                             {insert.begin() + static_cast<std::ptrdiff_t>(common), insert.end()});
        }
    }
    if (step.wholeSource) {
        source_.currentDraftName = to.name;
        source_.currentDraftFile = to.file;
        source_.sourcePrefix = to.prefix;
        source_.currentTrack = to.track;
    }
    outcome.status = Status::Done;
    if (!step.rows.empty()) {
        outcome.row =
            static_cast<int>(forward ? step.rows.front().newPos : step.rows.front().oldPos);
    }
    return outcome;
}

EditHistory::Outcome EditHistory::Undo() {
    if (!CanUndo()) {
        return {};
    }
    Outcome outcome = Apply(*steps_[next_ - 1], false);
    if (outcome.status == Status::Done) {
        --next_;
        if (changed_) {
            changed_();
        }
    } else {
        Clear();
    }
    return outcome;
}

EditHistory::Outcome EditHistory::Redo() {
    if (!CanRedo()) {
        return {};
    }
    Outcome outcome = Apply(*steps_[next_], true);
    if (outcome.status == Status::Done) {
        ++next_;
        if (changed_) {
            changed_();
        }
    } else {
        Clear();
    }
    return outcome;
}

std::string EditHistory::UndoDescription() const {
    return CanUndo() ? steps_[next_ - 1]->description : std::string();
}

std::string EditHistory::RedoDescription() const {
    return CanRedo() ? steps_[next_]->description : std::string();
}

void EditHistory::Clear() {
    steps_.clear();
    next_ = 0;
    bytes_ = 0;
}

} // namespace vorlane
