#include "drafts/Overwrite.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "core/GbkText.h"
#include "core/JsonDoc.h"
#include "core/TextCut.h"
#include "core/TimeText.h"
#include "drafts/DraftRewriter.h"
#include "drafts/JsonTemplate.h"
#include "support/Encoding.h"
#include "support/Files.h"

namespace vorlane {
namespace {

// Used where the draft has no entry of the kind.
constexpr std::string_view kTrackTemplate = R"({"flag":1,"id":"","segments":[],"type":"text"})";

constexpr std::string_view kAnimationTemplate =
    R"({"animations":[],"id":"","type":"sticker_animation"})";

constexpr std::string_view kTextMaterialTemplate =
    R"({"alignment":1,"background_alpha":1,"background_color":"","bold_width":0,"border_color":"","border_width":0.08,"check_flag":7,"content":"","font_category_id":"","font_category_name":"","font_id":"","font_name":"","font_path":"","font_resource_id":"","font_size":5,"font_title":"系统","font_url":"","has_shadow":false,"id":"","initial_scale":1,"italic_degree":0,"ktv_color":"","layer_weight":0,"letter_spacing":0,"line_spacing":0.02,"shadow_alpha":0.8,"shadow_angle":-45,"shadow_color":"#000000","shadow_distance":8,"shadow_point":{"x":1.0182337649086283,"y":-1.0182337649086283},"shadow_smoothing":1,"shape_clip_x":false,"shape_clip_y":false,"style_name":"","sub_type":0,"text_alpha":1,"text_color":"#FFFFFF","text_size":30,"text_to_audio_ids":[],"type":"subtitle","typesetting":0,"underline":false,"underline_offset":0.22,"underline_width":0.05,"use_effect_default_color":true})";

constexpr std::string_view kSegmentTemplate =
    R"({"cartoon":false,"clip":{"alpha":1,"flip":{"horizontal":false,"vertical":false},"rotation":0,"scale":{"x":1,"y":1},"transform":{"x":0,"y":-0.73}},"enable_adjust":true,"enable_lut":true,"extra_material_refs":[""],"group_id":"","id":"","intensifies_audio":false,"is_tone_modify":false,"keyframe_refs":[],"last_nonzero_volume":1,"material_id":"","render_index":14000,"reverse":false,"source_timerange":null,"speed":1,"target_timerange":{"duration":800000,"start":32566666},"visible":true,"volume":1})";

constexpr std::string_view kIdAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// One line of a snapshot, with the two ids every line gets whether it is valid or not.
struct Line {
    bool valid = false; // cut at "||" into exactly start, end and text
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string text; // real line breaks in place of the marker
    std::string animationId;
    std::string textId;
};

using Tracks = std::vector<std::vector<Line>>;

void AppendQuoted(std::string& out, std::string_view id) {
    out.push_back('"');
    out.append(id).push_back('"');
}

// The reports "  覆写中[" done "/" total "]": three per line, for its animation entry, its
// text material and its segment, weighing 1, 2 and 5 eighths of a line. The rounds follow one
// another in the reports whatever order the document puts the arrays in.
class OverwriteProgress {
public:
    OverwriteProgress(std::string head, std::size_t totalLines, ReportSink& reports)
        : head_(std::move(head) + "  覆写中["), total_(std::to_string(totalLines)),
          lines_(totalLines), reports_(reports) {}

    void Step() {
        const std::size_t step = ++steps_;
        std::size_t counter = step;
        if (step > 2 * lines_) {
            counter = 3 * lines_ + 5 * (step - 2 * lines_);
        } else if (step > lines_) {
            counter = lines_ + 2 * (step - lines_);
        }
        reports_.ReportProgress(head_ + std::to_string(counter / 8) + "/" + total_ + "]");
    }

    // The steps of arrays the document has no place for are reported all the same.
    void Finish() {
        while (steps_ < 3 * lines_) {
            Step();
        }
    }

private:
    std::string head_;
    std::string total_;
    std::size_t lines_;
    ReportSink& reports_;
    std::size_t steps_ = 0;
};

// JianYing 5.x keeps a text material's content as a JSON object text: {"styles":[…],"text":…}.
// Such a template gives each line that object with its own text and the first style
// stretched over it (ranges count UTF-16 code units).
class ModernContent {
public:
    explicit ModernContent(const std::string& templateContent) {
        JsonDoc inner;
        if (templateContent.find('{') == std::string::npos || !inner.Parse(templateContent) ||
            !inner.IsObject("") || !inner.IsString("text") || !inner.Exists("styles")) {
            return;
        }
        std::vector<std::string> slots = {"text"};
        if (inner.IsObject("styles[0]")) {
            inner.SetValue("styles", "[" + inner.GetText("styles[0]", true) + "]");
            slots.emplace_back("styles[0].range");
        }
        template_.emplace(inner, slots);
    }

    bool IsModern() const { return template_.has_value(); }

    // The content for a line, from the JSON literal of its text and the text's length.
    std::string Make(std::string_view textLiteral, std::size_t utf16Length) const {
        const std::string range = "[0," + std::to_string(utf16Length) + "]";
        return template_->Filled({textLiteral, range});
    }

private:
    std::optional<JsonTemplate> template_;
};

Tracks CutLines(const TrackStore& store, std::size_t& totalLines) {
    Tracks tracks;
    totalLines = 0;
    for (const TrackSnapshot& snapshot : store.All()) {
        std::vector<Line>& lines = tracks.emplace_back();
        for (const auto row : CutText(snapshot, "\r\n")) {
            Line& line = lines.emplace_back();
            const auto fields = CutText(row, "||");
            if (fields.size() == 3) {
                line.valid = true;
                line.start = ParseTimeText(fields[0]);
                line.end = ParseTimeText(fields[1]);
                line.text = ReplaceAll(fields[2], kLineBreakMarker, "\n");
            }
            line.animationId = NewMaterialId();
            line.textId = NewMaterialId();
        }
        totalLines += lines.size();
    }
    return tracks;
}

// The content literal of each valid line, in order: its text, or for a modern template the
// JSON object text holding it.
std::vector<std::string> ContentLiterals(const Tracks& tracks, const ModernContent& modern) {
    std::vector<std::string> contents;
    for (const auto& lines : tracks) {
        for (const Line& line : lines) {
            if (line.valid) {
                contents.push_back(line.text);
            }
        }
    }
    if (modern.IsModern()) {
        std::vector<std::size_t> lengths;
        lengths.reserve(contents.size());
        for (const std::string& content : contents) {
            lengths.push_back(Utf16Length(content));
        }
        contents = JsonStringLiterals(contents);
        for (std::size_t i = 0; i < contents.size(); ++i) {
            contents[i] = modern.Make(contents[i], lengths[i]);
        }
    }
    return JsonStringLiterals(contents);
}

// The draft's first entry of a kind, or the built-in template when it has none.
std::string FirstEntryOr(std::size_t count, const std::string& first, std::string_view builtIn) {
    return count > 0 ? first : std::string(builtIn);
}

// The arrays an overwrite writes into the draft, made while the rewrite reaches their places:
// one animation entry, one text material and one segment per valid line, copies of the
// draft's first entries (or the built-in ones) with their ids, content and times filled in.
class TimelineParts : public DraftRewriter::Parts {
public:
    // Track slots [0, textTracks) are the draft's first text tracks, the others added tracks;
    // added tracks take `addedIds` and are flagged with their place from `firstAddedFlag` on.
    TimelineParts(const DraftLayout& layout, const Tracks& tracks,
                  std::vector<std::string> addedIds, std::size_t firstAddedFlag,
                  OverwriteProgress& progress)
        : tracks_(tracks),
          animation_(FirstEntryOr(layout.animationCount, layout.firstAnimation, kAnimationTemplate),
                     {"id"}),
          track_(kTrackTemplate, {"flag", "id", "segments"}), addedIds_(std::move(addedIds)),
          firstAddedFlag_(firstAddedFlag), progress_(progress) {
        const std::string material =
            FirstEntryOr(layout.textCount, layout.firstText, kTextMaterialTemplate);
        JsonDoc probe;
        probe.Parse(material);
        contents_ = ContentLiterals(
            tracks,
            ModernContent(probe.IsString("content") ? probe.GetText("content") : std::string()));
        material_.emplace(material, std::vector<std::string>{"content", "id"});
        for (std::size_t slot = 0; slot < tracks.size(); ++slot) {
            const bool own =
                slot < layout.textTracks.size() && layout.textTracks[slot].segments > 0;
            segments_.emplace_back(
                own ? layout.textTracks[slot].firstSegment : std::string(kSegmentTemplate),
                std::vector<std::string>{"id", "['extra_material_refs'][0]", "['material_id']",
                                         "['target_timerange'].duration",
                                         "['target_timerange'].start"});
        }
    }

    // About the size of everything the parts write, so the output is sized once.
    std::size_t SizeHint() const {
        constexpr std::size_t kId = 38; // quoted
        constexpr std::size_t kNumber = 20;
        std::size_t size = (track_.FixedSize() + kId + kNumber) * addedIds_.size();
        std::size_t next = 0;
        for (std::size_t slot = 0; slot < tracks_.size(); ++slot) {
            for (const Line& line : tracks_[slot]) {
                if (line.valid) {
                    size += animation_.FixedSize() + material_->FixedSize() +
                            segments_[slot].FixedSize() + contents_[next++].size() + 5 * kId +
                            2 * kNumber + 3;
                }
            }
        }
        return size;
    }

    void Animations(std::string& out) override {
        out.push_back('[');
        bool first = true;
        ForEachLine([&](const Line& line) {
            Separate(out, first);
            animation_.AppendWith(
                out, [&](std::size_t, std::string& o) { AppendQuoted(o, line.animationId); });
        });
        out.push_back(']');
    }

    bool NewTexts(std::string& out) override {
        bool first = true;
        std::size_t next = 0;
        ForEachLine([&](const Line& line) {
            Separate(out, first);
            const std::string& content = contents_[next++];
            material_->AppendWith(out, [&](std::size_t slot, std::string& o) {
                if (slot == 0) {
                    o.append(content);
                } else {
                    AppendQuoted(o, line.textId);
                }
            });
        });
        return !first;
    }

    void Segments(std::size_t slot, std::string& out) override {
        out.push_back('[');
        bool first = true;
        const JsonTemplate& segment = segments_[slot];
        for (const Line& line : tracks_[slot]) {
            if (line.valid) {
                Separate(out, first);
                const std::string id = NewMaterialId();
                segment.AppendWith(out, [&](std::size_t field, std::string& o) {
                    switch (field) {
                    case 0:
                        AppendQuoted(o, id);
                        break;
                    case 1:
                        AppendQuoted(o, line.animationId);
                        break;
                    case 2:
                        AppendQuoted(o, line.textId);
                        break;
                    case 3:
                        o.append(JsonNumberLiteral(line.end - line.start));
                        break;
                    default:
                        o.append(JsonNumberLiteral(line.start));
                        break;
                    }
                });
            }
            progress_.Step();
        }
        out.push_back(']');
    }

    void AddedTrack(std::size_t added, std::string& out) override {
        const std::size_t slot = tracks_.size() - addedIds_.size() + added;
        track_.AppendWith(out, [&](std::size_t field, std::string& o) {
            if (field == 0) {
                o.append(JsonNumberLiteral(static_cast<long long>(firstAddedFlag_ + added)));
            } else if (field == 1) {
                AppendQuoted(o, addedIds_[added]);
            } else {
                Segments(slot, o);
            }
        });
    }

private:
    static void Separate(std::string& out, bool& first) {
        if (!first) {
            out.push_back(',');
        }
        first = false;
    }

    // Calls `copy` for every valid line of every track in order, one progress step per line.
    template <typename Copy> void ForEachLine(Copy copy) {
        for (const auto& lines : tracks_) {
            for (const Line& line : lines) {
                if (line.valid) {
                    copy(line);
                }
                progress_.Step();
            }
        }
    }

    const Tracks& tracks_;
    JsonTemplate animation_;
    std::optional<JsonTemplate> material_;
    std::vector<std::string> contents_; // of the valid lines, in order
    std::vector<JsonTemplate> segments_;
    JsonTemplate track_;
    std::vector<std::string> addedIds_;
    std::size_t firstAddedFlag_;
    OverwriteProgress& progress_;
};

// The clean UTF-8 text a document is parsed from: the bytes themselves in the usual case,
// spared a copy; else their decoded form, as every document is read.
std::string* ParserText(std::string& bytes, std::string& decoded) {
    if (bytes.find('\0') == std::string::npos && IsValidUtf8(bytes)) {
        return &bytes;
    }
    decoded = Utf8ToText(bytes);
    return &decoded;
}

} // namespace

namespace {
thread_local std::function<std::string()> tMaterialIdSource;
} // namespace

void SetMaterialIdSource(std::function<std::string()> source) {
    tMaterialIdSource = std::move(source);
}

std::string NewMaterialId() {
    if (tMaterialIdSource) {
        return tMaterialIdSource();
    }
    // One generator per thread, each seeded from the system's entropy source in full.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<std::size_t> pick(0, kIdAlphabet.size() - 1);
    constexpr std::array<int, 5> kGroups{8, 4, 4, 4, 12};
    std::string id;
    id.reserve(36);
    for (std::size_t g = 0; g < kGroups.size(); ++g) {
        if (g > 0) {
            id.push_back('-');
        }
        for (int i = 0; i < kGroups[g]; ++i) {
            id.push_back(kIdAlphabet[pick(generator)]);
        }
    }
    return id;
}

std::string DraftLockPath(std::string_view documentPath) {
    // The folder of the document, whichever separator the catalog used for it.
    const std::string folder = ParentPath(documentPath);
    return folder.empty() ? std::string(".locked") : JoinPath(folder, ".locked");
}

bool IsDraftLocked(std::string_view documentPath) {
    return IsFile(DraftLockPath(documentPath));
}

OverwriteButtonAction CheckOverwriteButton(int listRows, int selectedIndex, std::string_view name,
                                           std::string_view path, std::string_view sourcePrefix,
                                           ReportSink& reports) {
    if (listRows <= 0 || selectedIndex <= 0) {
        return OverwriteButtonAction::Nothing;
    }
    if (IsDraftLocked(path)) {
        reports.Report(std::string(sourcePrefix) + std::string(name) +
                       std::string(kOverwriteLocked));
        return OverwriteButtonAction::Refused;
    }
    return OverwriteButtonAction::Start;
}

OverwriteOutcome OverwriteDraft(const std::string& name, const std::string& path,
                                const TrackStore& store, std::string_view backupFolder,
                                ReportSink& reports, RestoreRecord& record,
                                std::string_view sourcePrefix) {
    const std::string head = std::string(sourcePrefix) + name;
    std::lock_guard slot(BackupSlotLock());

    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        reports.Report(head + std::string(kOverwriteFailed));
        return OverwriteOutcome::WriteFailed;
    }
    std::string decoded;
    std::string& text = *ParserText(*bytes, decoded);
    // Encrypted (JianYing 6+), empty or broken documents cannot be rebuilt: writing them
    // would replace the user's timeline with a skeleton. The scan leaves the text as it is,
    // for the backup and the rewrite.
    const DraftLayout layout = DraftRewriter::Scan(text);
    if (!layout.parsed) {
        reports.Report(head + std::string(kOverwriteUnparsable));
        return OverwriteOutcome::Unparsable;
    }
    if (!WriteVerifiedBackup(backupFolder, *bytes)) {
        reports.Report(head + std::string(kOverwriteFailed));
        return OverwriteOutcome::BackupFailed;
    }
    // Only now does the backup hold this draft, so only now may a restore aim at it.
    record.Set(name, path);
    if (&text != &*bytes) {
        std::string().swap(*bytes);
    }

    std::size_t totalLines = 0;
    const Tracks tracks = CutLines(store, totalLines);
    OverwriteProgress progress(head, totalLines, reports);

    // The first text tracks get the snapshots in order. More snapshots than text tracks: new
    // tracks at the end, each flagged with its own place. Fewer: the materials of the text
    // tracks that get new segments are dropped (the first ones), those of the others stay.
    DraftRewriter::Plan plan;
    const std::size_t textTracks = layout.textTracks.size();
    std::vector<std::string> addedIds;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (i < textTracks) {
            plan.replacedTracks.push_back(layout.textTracks[i].index);
        } else {
            addedIds.push_back(NewMaterialId());
        }
    }
    plan.addedTracks = addedIds.size();
    if (textTracks > tracks.size()) {
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            plan.droppedTexts += layout.textTracks[i].segments;
        }
    }
    TimelineParts parts(layout, tracks, std::move(addedIds),
                        layout.tracksArray ? layout.trackCount : 0, progress);

    // Escapes and number forms may make the rest a little longer than it was; pages of the
    // reserve that stay unused cost no memory.
    std::string rewritten;
    rewritten.reserve(text.size() + text.size() / 16 + parts.SizeHint() + 4096);
    const bool done = DraftRewriter::Rewrite(text, plan, parts, rewritten);
    std::string().swap(text);
    if (done) {
        progress.Finish();
    }

    // A draft deleted meanwhile stays deleted; the write never creates one.
    if (!done || !IsFile(path) || !WriteFileAtomic(path, rewritten)) {
        reports.Report(head + std::string(kOverwriteFailed));
        return OverwriteOutcome::WriteFailed;
    }
    reports.Report(head + std::string(kOverwriteWritten));
    return OverwriteOutcome::Written;
}

} // namespace vorlane
