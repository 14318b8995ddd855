#include "drafts/TimelineParts.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/JsonDoc.h"
#include "core/SnapshotLine.h"
#include "core/SubtitleText.h"
#include "core/TextCut.h"
#include "core/TimeText.h"
#include "drafts/BuiltInTemplates.h"
#include "drafts/MaterialId.h"
#include "support/Encoding.h"

namespace vorlane::overwrite {
namespace {

// A row makes a segment when it holds a start, an end and a text: a row without text gives
// no segment, as it gives no subtitle in any file.
bool MakesSegment(std::string_view row) {
    const SnapshotFields fields = ParseSnapshotLine(row);
    return fields.complete && !fields.text.empty();
}

// The id goes in unescaped, so it must hold no quote, backslash or control character.
void AppendQuoted(std::string& out, std::string_view id) {
    out.push_back('"');
    out.append(id).push_back('"');
}

// JianYing 5.x keeps a text material's content as a JSON object text: {"styles":[…],"text":…}.
// Such a template gives each line that object with its own text and the first style
// stretched over it (ranges count UTF-16 code units).
class ModernContent {
public:
    // template_ stays empty unless the content parses as an object with a string "text" and a
    // "styles" member; the search for a brace spares plain text the parse.
    explicit ModernContent(const std::string& templateContent) {
        JsonDoc inner;
        if (templateContent.find('{') == std::string::npos || !inner.Parse(templateContent) ||
            !inner.IsObject("") || !inner.IsString("text") || !inner.Exists("styles")) {
            return;
        }
        std::vector<std::string> slots = {"text"};
        if (inner.IsObject("styles[0]")) {
            // Cut down to the first style before the template is built: its range will span the
            // whole line, so later styles with ranges of their own must not remain.
            inner.SetValue("styles", "[" + inner.GetText("styles[0]", true) + "]");
            slots.emplace_back("styles[0].range");
        }
        template_.emplace(inner, slots);
    }

    bool IsModern() const { return template_.has_value(); }

    // Appends the content for a line, from the JSON literal of its text and the text's length.
    void Append(std::string& out, std::string_view textLiteral, std::size_t utf16Length) const {
        // Call only when IsModern() holds. The slots follow the list given to the constructor: 0
        // is the text, 1 the range, so a line of 5 code units gets [0,5].
        template_->AppendWith(out, [&](std::size_t slot, std::string& o) {
            if (slot == 0) {
                o.append(textLiteral);
            } else {
                o.append("[0,").append(std::to_string(utf16Length)).push_back(']');
            }
        });
    }

private:
    std::optional<JsonTemplate> template_;
};

// The draft's first entry of a kind, or the built-in template when it has none.
std::string_view FirstOr(std::string_view first, std::string_view builtIn) {
    return first.empty() ? builtIn : first;
}

} // namespace

Timeline::Timeline(const TrackStore& lines, const OverwriteOptions& chosen)
    : store(lines), options(chosen), slots(lines.All().size()), addedTrackIds(slots) {
    for (const TrackSnapshot& snapshot : store.All()) {
        for (std::size_t from = 0; !anyValid && from < snapshot.size();) {
            const std::size_t end = std::min(FindText(snapshot, "\r\n", from), snapshot.size());
            anyValid = MakesSegment(std::string_view(snapshot).substr(from, end - from));
            from = end + 2;
        }
    }
}

std::string Timeline::NewId() const {
    return options.newId ? options.newId() : NewMaterialId();
}

// Runs once per timeline; a second call returns at once, so ids already written stay valid.
void FillLines(Timeline& timeline) {
    if (timeline.filled) {
        return;
    }
    for (const TrackSnapshot& snapshot : timeline.store.All()) {
        std::vector<Line>& lines = timeline.tracks.emplace_back();
        const auto rows = CutText(snapshot, "\r\n");
        lines.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            lines[i].row = rows[i];
            lines[i].valid = MakesSegment(rows[i]);
        }
        // Rows that make no segment count too, as the writers also report progress for them.
        timeline.totalLines += lines.size();
    }
    for (auto& lines : timeline.tracks) {
        for (Line& line : lines) {
            // Drawn for every row, valid or not, and always in the order animation, text, segment;
            // a caller's newId sees exactly this sequence.
            line.animationId = timeline.NewId();
            line.textId = timeline.NewId();
            if (line.valid) {
                line.segmentId = timeline.NewId();
                const SnapshotFields fields = ParseSnapshotLine(line.row);
                line.start = ParseTimeText(fields.start);
                line.end = ParseTimeText(fields.end);
                line.text = ReplaceAll(fields.text, kLineBreakMarker, "\n");
            }
        }
    }
    timeline.filled = true;
}

// The weights of a line's entries in the progress.
constexpr std::size_t kAnimationWeight = 1;
constexpr std::size_t kTextWeight = 2;
// The three weights add up to 8, so a line is finished after eight eighths and 10 lines come to
// 80.
constexpr std::size_t kSegmentWeight = 5;

// Rows without a segment are counted here at once; for a valid line, copy must call Step itself,
// or the progress falls short.
template <typename Copy>
void TimelineParts::ForEachLine(std::size_t& part, std::size_t weight, Copy copy) {
    Recount(part);
    for (const auto& lines : tracks_) {
        for (const Line& line : lines) {
            if (line.valid) {
                copy(line);
            } else {
                Count(part, weight);
            }
        }
    }
}

TimelineParts::TimelineParts(Timeline& timeline)
    : timeline_(timeline), tracks_(timeline.tracks),
      track_(kBuiltInTrack, {"flag", "id", "segments"}), anyValid_(timeline.anyValid),
      segmentsMade_(timeline.slots) {}

void TimelineParts::SetFlush(std::function<void(std::string&)> flush) {
    flush_ = std::move(flush);
}

void TimelineParts::SetProgress(std::function<void(std::size_t eighths)> progress) {
    progress_ = std::move(progress);
}

std::size_t TimelineParts::SizeHint() const {
    std::size_t size = 0;
    for (const auto& lines : tracks_) {
        for (const Line& line : lines) {
            // A rough size: a valid line with 100 bytes of text adds 4296.
            size += line.valid ? 2 * line.text.size() + 4096 : 0;
        }
    }
    return size;
}

void TimelineParts::Animations(std::string_view first, std::string& out) {
    const JsonTemplate animation(FirstOr(first, kBuiltInAnimation), {"id"});
    out.push_back('[');
    bool any = false;
    ForEachLine(animationsMade_, kAnimationWeight, [&](const Line& line) {
        Separate(out, any);
        animation.AppendWith(
            out, [&](std::size_t, std::string& o) { AppendQuoted(o, line.animationId); });
        Step(out, animationsMade_, kAnimationWeight);
    });
    out.push_back(']');
}

// Writes entries without brackets, since they may go ahead of old ones in an open array; the
// result tells the caller whether a comma is needed next.
bool TimelineParts::NewTexts(std::string_view first, std::string& out) {
    const std::string_view templateJson = FirstOr(first, kBuiltInTextMaterial);
    JsonDoc probe;
    probe.Parse(templateJson);
    const ModernContent modern(probe.IsString("content") ? probe.GetText("content")
                                                         : std::string());
    const JsonTemplate material(templateJson, {"content", "id"});
    bool any = false;
    std::string literal;
    std::string object;
    ForEachLine(textsMade_, kTextWeight, [&](const Line& line) {
        Separate(out, any);
        material.AppendWith(out, [&](std::size_t slot, std::string& o) {
            if (slot == 1) {
                AppendQuoted(o, line.textId);
            } else if (!modern.IsModern()) {
                AppendJsonStringLiteral(o, line.text);
            } else {
                literal.clear();
                AppendJsonStringLiteral(literal, line.text);
                object.clear();
                modern.Append(object, literal, Utf16Length(line.text));
                // Escaped twice: the text as a literal inside the object, then the whole object as
                // the string "content" holds. A quote in the text thus becomes \" and then \\\".
                AppendJsonStringLiteral(o, object);
            }
        });
        Step(out, textsMade_, kTextWeight);
    });
    return any;
}

void TimelineParts::Segments(std::size_t slot, std::string_view first, std::string& out) {
    const JsonTemplate segment(FirstOr(first, kBuiltInSegment),
                               {"id", "['extra_material_refs'][0]", "['material_id']",
                                "['target_timerange'].duration", "['target_timerange'].start"});
    out.push_back('[');
    bool any = false;
    // Counted per slot, so writing one track again takes back only that track's share.
    std::size_t& made = segmentsMade_[slot];
    Recount(made);
    for (const Line& line : tracks_[slot]) {
        if (!line.valid) {
            Count(made, kSegmentWeight);
            continue;
        }
        Separate(out, any);
        segment.AppendWith(out, [&](std::size_t field, std::string& o) {
            switch (field) {
            case 0:
                AppendQuoted(o, line.segmentId);
                break;
            case 1:
                AppendQuoted(o, line.animationId);
                break;
            case 2:
                AppendQuoted(o, line.textId);
                break;
            case 3:
                // The template wants a length, not an end: a line from 1000 to 3500 gets 2500.
                o.append(JsonNumberLiteral(line.end - line.start));
                break;
            default:
                o.append(JsonNumberLiteral(line.start));
                break;
            }
        });
        Step(out, made, kSegmentWeight);
    }
    out.push_back(']');
}

void TimelineParts::AddedTrack(std::size_t slot, std::size_t flag, std::string& out) {
    const std::string& id = AddedTrackId(slot);
    track_.AppendWith(out, [&](std::size_t field, std::string& o) {
        if (field == 0) {
            o.append(JsonNumberLiteral(static_cast<long long>(flag)));
        } else if (field == 1) {
            AppendQuoted(o, id);
        } else {
            // Segments runs while the track is half written, so a flush may be offered an
            // unfinished object.
            Segments(slot, {}, o);
        }
    });
}

const std::string& TimelineParts::AddedTrackId(std::size_t slot) {
    std::string& id = timeline_.addedTrackIds[slot];
    if (id.empty()) {
        id = timeline_.NewId();
    }
    return id;
}

// Called only after a complete entry; the flush may change out, so no position in it may be kept
// across this call.
void TimelineParts::Step(std::string& out, std::size_t& part, std::size_t weight) {
    Breathe();
    if (flush_) {
        flush_(out);
    }
    Count(part, weight);
}

void TimelineParts::Count(std::size_t& part, std::size_t weight) {
    part += weight;
    made_ += weight;
    if (progress_) {
        progress_(made_);
    }
}

// Takes back what an earlier pass over the same part counted. With made_ at 30 and 10 of it from
// this part, it drops to 20 and the new pass counts up from there; the callback hears of it only
// at the next Count.
void TimelineParts::Recount(std::size_t& part) {
    made_ -= part;
    part = 0;
}

} // namespace vorlane::overwrite
