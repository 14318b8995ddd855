// The overwrite as Vorlane first wrote it: the whole draft parsed into a JsonDoc, the arrays
// rebuilt from templates and the document serialised around them. It needs several times the
// draft's size in memory, so the engine streams instead; the tests keep this form to check
// that the streaming overwrite writes exactly the same bytes.
#include "OverwriteReference.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/JsonDoc.h"
#include "core/SnapshotLine.h"
#include "core/SubtitleText.h"
#include "core/TextCut.h"
#include "core/TimeText.h"
#include "drafts/BuiltInTemplates.h"
#include "drafts/JsonTemplate.h"
#include "drafts/MaterialId.h"
#include "support/Encoding.h"
#include "support/Files.h"
#include "support/SystemError.h"

namespace vorlane::test {
namespace {

using NewId = std::function<std::string()>;

// One line of a snapshot, with the two ids every line gets whether it is valid or not.
struct Line {
    bool valid = false; // holds start, end and a text (which may hold "||" too)
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string text; // real line breaks in place of the marker
    std::string animationId;
    std::string textId;
    std::string segmentId;
};

void AppendElement(std::string& array, std::string_view element) {
    if (array.size() > 1) {
        array.push_back(',');
    }
    array.append(element);
}

std::string Quoted(std::string_view id) {
    std::string out = "\"";
    out.append(id).push_back('"');
    return out;
}

// The reports "  覆写中[" done "/" total "]": one each time the counter passes another line.
class OverwriteProgress {
public:
    OverwriteProgress(std::string head, std::size_t totalLines, ReportSink& reports)
        : head_(std::move(head) + "  覆写中["), total_(std::to_string(totalLines)),
          reports_(reports) {}

    void Advance(std::size_t by) {
        const bool first = counter_ == 0;
        const std::size_t before = counter_ / 8;
        counter_ += by;
        if (first || counter_ / 8 != before) {
            reports_.ReportProgress(head_ + std::to_string(counter_ / 8) + "/" + total_ + "]");
        }
    }

private:
    std::string head_;
    std::string total_;
    ReportSink& reports_;
    std::size_t counter_ = 0;
};

// Appends to a JSON array text (opened with "[", closed by the caller) one copy of the
// template per valid line, its slots filled by `values`. Progress advances by `step` for every
// line, valid or not.
template <typename Values>
void AppendCopies(std::string& array, const JsonTemplate& copy, const std::vector<Line>& lines,
                  OverwriteProgress& progress, std::size_t step, Values values) {
    for (const Line& line : lines) {
        if (line.valid) {
            if (array.size() > 1) {
                array.push_back(',');
            }
            copy.AppendFilled(array, values(line));
        }
        progress.Advance(step);
    }
}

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

std::vector<std::vector<Line>> CutLines(const TrackStore& store, const NewId& newId,
                                        std::size_t& totalLines) {
    std::vector<std::vector<Line>> tracks;
    totalLines = 0;
    for (const TrackSnapshot& snapshot : store.All()) {
        std::vector<Line>& lines = tracks.emplace_back();
        for (const auto row : CutText(snapshot, "\r\n")) {
            Line& line = lines.emplace_back();
            const SnapshotFields fields = ParseSnapshotLine(row);
            // A row without text gives no segment, as it gives no subtitle in any file.
            if (fields.complete && !fields.text.empty()) {
                line.valid = true;
                line.start = ParseTimeText(fields.start);
                line.end = ParseTimeText(fields.end);
                line.text = ReplaceAll(fields.text, kLineBreakMarker, "\n");
            }
            line.animationId = newId();
            line.textId = newId();
            // Drawn with the line's other ids (they were drawn with the segments once), so the
            // streaming overwrite can draw them in the same order.
            if (line.valid) {
                line.segmentId = newId();
            }
        }
        totalLines += lines.size();
    }
    return tracks;
}

std::string Index(std::string_view head, std::size_t i, std::string_view tail = {}) {
    std::string path(head);
    path.append("[").append(std::to_string(i)).append("]").append(tail);
    return path;
}

// The first entry of an array as JSON, or the built-in template when the array is empty.
std::string FirstEntryOr(const JsonDoc& doc, std::string_view array, std::string_view builtIn) {
    return doc.GetCount(array) > 0 ? doc.GetText(Index(array, 0), true) : std::string(builtIn);
}

// A standard JSON string literal (SetText would keep backslashes raw), for the document to
// read and write again with its own escapes.
void AppendPlainLiteral(std::string& out, std::string_view text) {
    std::string valid;
    if (!IsValidUtf8(text)) {
        valid = Utf8ToText(text);
        text = valid;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out.append("\\u00");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// Texts as JSON string literals, as the document writes them: all through one document.
std::vector<std::string> JsonStringLiterals(const std::vector<std::string>& texts) {
    std::string array = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            array.push_back(',');
        }
        AppendPlainLiteral(array, texts[i]);
    }
    array.push_back(']');
    JsonDoc doc;
    doc.ParseOwned(std::move(array));
    std::vector<std::string> literals;
    literals.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        literals.push_back(doc.GetText("[" + std::to_string(i) + "]", true));
    }
    return literals;
}

struct TextTrack {
    int index;    // position in "tracks"
    int segments; // its segment count before the overwrite
};

constexpr std::string_view kAnimations = "materials['material_animations']";
constexpr std::string_view kTexts = "materials.texts";

// One animation entry per valid line, copies of the draft's first or the built-in one.
std::string AnimationArray(const JsonDoc& doc, const std::vector<std::vector<Line>>& tracks,
                           OverwriteProgress& progress) {
    const JsonTemplate animation(FirstEntryOr(doc, kAnimations, kBuiltInAnimation), {"id"});
    std::string array = "[";
    std::string id;
    for (const auto& lines : tracks) {
        AppendCopies(array, animation, lines, progress, 1, [&](const Line& line) {
            id = Quoted(line.animationId);
            return std::vector<std::string_view>{id};
        });
    }
    array.push_back(']');
    return array;
}

// The content literal of each valid line, in order: its text, or for a modern template the
// JSON object text holding it.
std::vector<std::string> ContentLiterals(const std::vector<std::vector<Line>>& tracks,
                                         const ModernContent& modern) {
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

// One text material per valid line, then the old materials not dropped.
std::string TextMaterialArray(const JsonDoc& doc, const std::vector<std::vector<Line>>& tracks,
                              const std::vector<bool>& dropped, OverwriteProgress& progress) {
    const std::string templateJson = FirstEntryOr(doc, kTexts, kBuiltInTextMaterial);
    JsonDoc probe;
    probe.Parse(templateJson);
    const ModernContent modern(probe.IsString("content") ? probe.GetText("content")
                                                         : std::string());
    const std::vector<std::string> contents = ContentLiterals(tracks, modern);
    const JsonTemplate material(templateJson, {"content", "id"});
    std::string array = "[";
    std::string id;
    std::size_t next = 0;
    for (const auto& lines : tracks) {
        AppendCopies(array, material, lines, progress, 2, [&](const Line& line) {
            id = Quoted(line.textId);
            return std::vector<std::string_view>{contents[next++], id};
        });
    }
    const int oldCount = doc.GetCount(kTexts);
    for (int k = 0; k < oldCount; ++k) {
        if (!dropped[static_cast<std::size_t>(k)]) {
            AppendElement(array, doc.GetText(Index(kTexts, k), true));
        }
    }
    array.push_back(']');
    return array;
}

// One segment per valid line of a track, copies of its first segment or the built-in one.
std::string SegmentArray(const std::string& templateJson, const std::vector<Line>& lines,
                         OverwriteProgress& progress) {
    const JsonTemplate segment(templateJson,
                               {"id", "['extra_material_refs'][0]", "['material_id']",
                                "['target_timerange'].duration", "['target_timerange'].start"});
    std::string array = "[";
    std::array<std::string, 5> fields;
    AppendCopies(array, segment, lines, progress, 5, [&](const Line& line) {
        fields = {Quoted(line.segmentId), Quoted(line.animationId), Quoted(line.textId),
                  JsonNumberLiteral(line.end - line.start), JsonNumberLiteral(line.start)};
        return std::vector<std::string_view>(fields.begin(), fields.end());
    });
    array.push_back(']');
    return array;
}

// Which old text materials no longer have anything referring to them: their "id" string, as a
// JSON literal, appears nowhere in the document once the replaced tracks' segments and the
// text materials' own ids are taken out.
std::vector<bool> UnreferencedTexts(const JsonDoc& doc, const std::vector<TextTrack>& replaced) {
    JsonDoc rest;
    rest.Parse(doc.Serialize());
    for (const TextTrack& track : replaced) {
        rest.SetValue(Index("tracks", track.index, ".segments"), "[]");
    }
    const int count = doc.GetCount(kTexts);
    for (int k = 0; k < count; ++k) {
        if (doc.IsString(Index(kTexts, k, ".id"))) {
            rest.Remove(Index(kTexts, k, ".id"));
        }
    }
    const std::string text = rest.Serialize();
    std::vector<bool> dropped(static_cast<std::size_t>(count), false);
    for (int k = 0; k < count; ++k) {
        const std::string id = Index(kTexts, k, ".id");
        dropped[static_cast<std::size_t>(k)] =
            doc.IsObject(Index(kTexts, k)) && doc.IsString(id) &&
            text.find(doc.GetText(id, true)) == std::string::npos;
    }
    return dropped;
}

// The new text of the draft: its first text tracks hold one segment per valid line, the
// materials behind them are rebuilt, and everything else is as it was.
std::string RebuildTimeline(JsonDoc& doc, const std::vector<std::vector<Line>>& tracks,
                            const NewId& newId, OverwriteProgress& progress) {
    std::vector<TextTrack> textTracks;
    const int trackCount = doc.GetCount("tracks");
    for (int t = 0; t < trackCount; ++t) {
        if (doc.GetText(Index("tracks", t, ".type")) == "text") {
            textTracks.push_back({t, doc.GetCount(Index("tracks", t, ".segments"))});
        }
    }

    // More snapshots than text tracks: new tracks at the end, each flagged with its own place.
    // The materials only the replaced segments referred to are dropped; all others stay.
    const std::size_t snapshots = tracks.size();
    const std::vector<TextTrack> replaced(
        textTracks.begin(),
        textTracks.begin() + static_cast<std::ptrdiff_t>(std::min(snapshots, textTracks.size())));
    const std::vector<bool> dropped = UnreferencedTexts(doc, replaced);
    if (textTracks.size() < snapshots) {
        while (textTracks.size() < snapshots) {
            doc.Append("tracks", kBuiltInTrack);
            const int k = doc.GetCount("tracks");
            doc.SetNumber(Index("tracks", k - 1, ".flag"), k - 1);
            doc.SetText(Index("tracks", k - 1, ".id"), newId());
            textTracks.push_back({k - 1, 0});
        }
    }

    std::vector<std::string> arrays = {AnimationArray(doc, tracks, progress),
                                       TextMaterialArray(doc, tracks, dropped, progress)};
    std::vector<std::string> arrayPaths = {std::string(kAnimations), std::string(kTexts)};
    for (std::size_t i = 0; i < snapshots; ++i) {
        const std::string path = Index("tracks", textTracks[i].index, ".segments");
        const std::string templ = textTracks[i].segments > 0 ? doc.GetText(Index(path, 0), true)
                                                             : std::string(kBuiltInSegment);
        arrays.push_back(SegmentArray(templ, tracks[i], progress));
        arrayPaths.push_back(path);
    }

    // The rest of the document is written around the new arrays as it stands.
    const JsonTemplate whole(doc, arrayPaths);
    return whole.Filled(std::vector<std::string_view>(arrays.begin(), arrays.end()));
}

} // namespace

OverwriteOutcome ReferenceOverwriteDraft(const std::string& name, const std::string& path,
                                         const TrackStore& store, std::string_view backupFolder,
                                         ReportSink& reports, RestoreRecord& record,
                                         std::string_view sourcePrefix,
                                         const OverwriteOptions& options) {
    const std::string head = std::string(sourcePrefix) + name;
    if (const std::string invalid = InvalidTimesReport(store); !invalid.empty()) {
        reports.Report(head + invalid);
        return OverwriteOutcome::InvalidTimes;
    }
    std::lock_guard slot(BackupSlotLock());

    const auto bytes = ReadFileBytes(path);
    if (!bytes) {
        reports.Report(head + OverwriteFailedReport(LastSystemErrorText()));
        return OverwriteOutcome::WriteFailed;
    }
    JsonDoc doc;
    // Encrypted (JianYing 6+), empty or broken documents cannot be rebuilt: writing them
    // would replace the user's timeline with a skeleton.
    if (!doc.ParseOwned(Utf8ToText(*bytes)) || !doc.IsObject("")) {
        reports.Report(head + std::string(kOverwriteUnparsable));
        return OverwriteOutcome::Unparsable;
    }
    StagedBackup backup(backupFolder, path, *bytes);
    if (!backup.Commit()) {
        reports.Report(head + OverwriteFailedReport(backup.Failure()));
        return OverwriteOutcome::BackupFailed;
    }
    // Only now does the backup hold this draft, so only now may a restore aim at it.
    record.Set(name, path);

    std::size_t totalLines = 0;
    const NewId newId = options.newId ? options.newId : NewId(NewMaterialId);
    const auto tracks = CutLines(store, newId, totalLines);
    OverwriteProgress progress(head, totalLines, reports);
    const std::string rebuilt = RebuildTimeline(doc, tracks, newId, progress);

    // A draft deleted meanwhile stays deleted; the write never creates one.
    if (!IsFile(path)) {
        reports.Report(head + OverwriteFailedReport("草稿文件不存在"));
        return OverwriteOutcome::WriteFailed;
    }
    if (!WriteFileAtomic(path, rebuilt)) {
        reports.Report(head + OverwriteFailedReport(LastSystemErrorText()));
        return OverwriteOutcome::WriteFailed;
    }
    reports.Report(head + std::string(kOverwriteWritten));
    return OverwriteOutcome::Written;
}

} // namespace vorlane::test
