/*
 * Turns the subtitle rows of the shown track, or every track for ASS, into a file on disk and
 * reports the outcome through a ReportSink. A save builds its own path from the save folder and a
 * derived name, while a save-as takes the path it is given. Both then run the same steps: an empty
 * list ends silently, the row times are checked, the text is rendered and encoded, and the bytes
 * are written atomically. SourceState is shared by all of this and is passed as non-const where
 * rendering ASS refreshes the shown track in it.
 */
#include "subtitles/SubtitleSaver.h"

#include "core/DateTimeText.h"
#include "core/JianYingFiles.h"
#include "core/JsonDoc.h"
#include "core/TextCut.h"
#include "core/TimeText.h"
#include "subtitles/SubtitleWriters.h"
#include "support/Encoding.h"
#include "support/Files.h"
#include "support/Gbk.h"
#include "support/SystemError.h"

namespace vorlane {
namespace {

constexpr int kMaxFileNameBytes = 256;

// Length of a text's GBK form, as the file-name limit counts it.
int GbkBytes(std::string_view text) {
    // Counts GBK bytes although the text itself is UTF-8, so "(带轴)" counts as 6: one for each
    // bracket and two for each character.
    return static_cast<int>(GbkLength(text));
}

// What follows the name of a file of this format before its extension: the two text formats
// share ".txt", so the timed one is told apart and neither replaces the other.
std::string_view NameSuffix(SubtitleFormat format) {
    return format == SubtitleFormat::TimedText ? std::string_view("(带轴)") : std::string_view();
}

// Why a write to `path` failed, read right after it failed: a missing folder is named as such.
std::string WriteFailureCause(std::string_view path) {
    const std::string folder = ParentPath(path);
    // A path without a parent part skips this test and gets the system's words instead.
    if (!folder.empty() && !IsFolder(folder)) {
        return "文件夹不存在：" + folder;
    }
    const std::string cause = LastSystemErrorText();
    return cause.empty() ? std::string("写入失败") : cause;
}

// Relies on ExtensionOf returning the tail of the name; an empty result leaves the name whole.
std::string WithoutExtension(const std::string& name) {
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

// Takes an unsigned char because a UTF-8 byte such as 0xE5 would be negative as a signed char,
// pass the test below 0x20 and be replaced. The two path separators are absent here because
// SafeFileName splits on them first.
bool IsForbiddenInName(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view(":*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// The name a save uses before it is cut: the material name for naming styles 1 and 2 when the
// draft has one, else the draft's name.
std::string ChosenName(const SourceState& state, const SaveSettings& settings) {
    if (settings.namingStyle != 0) {
        std::string material = MaterialName(state.currentDraftFile, settings.namingStyle);
        if (!material.empty()) {
            return material;
        }
    }
    return state.currentDraftName;
}

// Reports a save refused for invalid times; true when it was.
bool RefuseInvalidTimes(SubtitleFormat format, const SourceState& state, const SubtitleList& list,
                        std::string_view fileName, ReportSink& reports) {
    // Has to run before the write, so that a refused save leaves a file already at the path as it
    // was.
    const std::string invalid = InvalidRowsOf(format, state, list);
    if (invalid.empty()) {
        return false;
    }
    reports.Report(state.sourcePrefix + std::string(fileName) + "  保存失败(" + invalid + ")！");
    return true;
}

bool WriteSubtitleFile(SubtitleFormat format, std::string_view path, SourceState& state,
                       const SubtitleList& list, const RenderSettings& settings,
                       FileFaults* faults) {
    const std::string text = RenderForSave(format, state, list, settings);
    return WriteFileAtomic(path, EncodeSubtitleFile(format, text), faults);
}

} // namespace

std::string InvalidRowsOf(SubtitleFormat format, const SourceState& state,
                          const SubtitleList& list) {
    if (format != SubtitleFormat::Ass) {
        const auto row = FirstInvalidRow(list.Rows());
        // The track count is given as 1 because these formats write the shown list alone.
        return row ? InvalidRowWords({state.currentTrack, *row}, 1) : std::string();
    }
    // The check uses a local store because the state is const here. The shown track's entry is
    // replaced by the list's rows, so edits that have not reached the store are checked too. With
    // track number 0 the list is not put in.
    TrackStore store = state.store;
    if (state.currentTrack != 0) {
        store.Set(state.currentTrack, list.RenderSnapshot());
    }
    const auto invalid = FirstInvalidRow(store);
    return invalid ? InvalidRowWords(*invalid, store.Count()) : std::string();
}

std::string RenderForSave(SubtitleFormat format, SourceState& state, const SubtitleList& list,
                          const RenderSettings& settings) {
    // ASS branches off because RenderSubtitles returns an empty text for it; keepLineBreaks has no
    // effect on this branch.
    if (format == SubtitleFormat::Ass) {
        return RenderAssForSource(state, list, settings.ass);
    }
    return RenderSubtitles(format, list, settings.keepLineBreaks);
}

std::string EncodeSubtitleFile(SubtitleFormat format, std::string_view text) {
    std::string bytes;
    if (format == SubtitleFormat::Srt) {
        bytes = "\xEF\xBB\xBF";
    }
    // The text is appended byte for byte, so it must already be UTF-8.
    bytes.append(text);
    return bytes;
}

std::string MaterialName(std::string_view currentDraftFile, int namingStyle) {
    if ((namingStyle != 1 && namingStyle != 2) || currentDraftFile.empty()) {
        return {};
    }
    const std::size_t separator = currentDraftFile.find_last_of("/\\");
    // Keeps the separator: "C:/d/draft_content.json" has its last one at index 4, so the first 5
    // characters "C:/d/" go before the metadata file's name. Without a separator the folder part
    // is empty and the path is relative.
    const std::string metaPath = std::string(currentDraftFile.substr(
                                     0, separator == std::string_view::npos ? 0 : separator + 1)) +
                                 std::string(kDraftMetaFile);
    const auto bytes = ReadFileBytes(metaPath);
    JsonDoc meta;
    // The missing-file test comes first, since the bytes are dereferenced in the second one.
    if (!bytes || !meta.Parse(Utf8ToText(*bytes))) {
        return {};
    }
    // Only the first group of draft_materials is read; its value list holds the entries counted
    // and named below.
    const std::string materials = "['draft_materials'][0].value";
    const int count = meta.GetCount(materials);
    if (count == 0) {
        return {};
    }
    const auto nameAt = [&](int k) {
        return WithoutExtension(
            meta.GetText(materials + "[" + std::to_string(k) + "]['extra_info']"));
    };
    if (namingStyle == 1) {
        return nameAt(0);
    }
    std::string joined;
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            // This is the full-width slash, not a path separator, so SafeFileName leaves it in
            // place: materials "a.mp4" and "b.mp4" give "a／b".
            joined.append("／");
        }
        joined.append(nameAt(k));
    }
    return joined;
}

// Works one component at a time: "a/../b:c" splits into "a", ".." and "b:c" and comes out as
// "a___b_c". The result is never longer than the input, so the reserved space is enough.
std::string SafeFileName(std::string_view name) {
    std::string safe;
    safe.reserve(name.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t separator = name.find_first_of("/\\", start);
        const std::string_view component =
            name.substr(start, separator == std::string_view::npos ? std::string_view::npos
                                                                   : separator - start);
        // Only a component that is exactly ".." is replaced as a whole; dots inside a longer one,
        // as in "a..b", stay.
        if (component == "..") {
            safe.push_back('_');
        } else {
            for (const char c : component) {
                safe.push_back(IsForbiddenInName(static_cast<unsigned char>(c)) ? '_' : c);
            }
        }
        // Tested after the component is copied, so the last one, or an empty name, still gets its
        // pass.
        if (separator == std::string_view::npos) {
            break;
        }
        safe.push_back('_');
        start = separator + 1;
    }
    return safe;
}

std::string SaveFileName(SubtitleFormat format, const SourceState& state,
                         const SaveSettings& settings) {
    std::string name;
    // Repeats the choice made in ChosenName because only a material name is cut here, so a change
    // to the fallback belongs in both places.
    if (settings.namingStyle != 0) {
        name = MaterialName(state.currentDraftFile, settings.namingStyle);
    }
    if (!name.empty()) {
        // Cut after being made safe, so the limit applies to the final characters. With a 20-byte
        // folder, timed text leaves 256 - 20 - 6 = 230 bytes for the name.
        name = CutToGbkBytes(SafeFileName(name), kMaxFileNameBytes - GbkBytes(settings.saveFolder) -
                                                     GbkBytes(NameSuffix(format)));
    } else {
        name = SafeFileName(state.currentDraftName);
    }
    return name.append(NameSuffix(format)).append(FormatExtension(format));
}

std::string SaveReportText(std::string_view sourcePrefix, std::string_view fileName,
                           int autoSaveMode, std::string_view dateTimeText) {
    std::string report(sourcePrefix);
    report.append(fileName);
    switch (autoSaveMode) {
    case 2:
        // The date-time text follows directly, and unlike the other reports this one has no spaces
        // after the file name.
        report.append("定时保存成功！").append(dateTimeText);
        break;
    case 1:
    case 3:
    case 4:
    case 5:
        report.append("  首次保存成功！");
        break;
    default:
        report.append("  保存成功！");
        break;
    }
    return report;
}

SaveResult SaveSubtitles(SubtitleFormat format, SourceState& state, const SubtitleList& list,
                         const SaveSettings& settings, ReportSink& reports, FileFaults* faults) {
    SaveResult result;
    // Comes before the name is built, so an empty list does not cause the draft's metadata to be
    // read.
    if (list.RowCount() == 0) {
        return result;
    }
    result.fileName = SaveFileName(format, state, settings);
    // No separator is added, so the folder must end with one: "D:\out" and "a.srt" would give
    // "D:\outa.srt". Name and path are set before the checks, so a refused or failed save still
    // returns them with written false.
    result.path = settings.saveFolder + result.fileName;
    if (RefuseInvalidTimes(format, state, list, result.fileName, reports)) {
        return result;
    }
    result.written = WriteSubtitleFile(format, result.path, state, list, settings.render, faults);
    if (!result.written) {
        // Said at once, so no earlier "保存成功！" stays on screen over a file not written.
        reports.Report(state.sourcePrefix + result.fileName + "  保存失败(" +
                       WriteFailureCause(result.path) + ")！");
        return result;
    }
    // The clock is read for mode 2 only, the one mode whose report uses it.
    const std::string now = settings.autoSaveMode == 2 ? DateTimeTextNow() : std::string();
    reports.Report(SaveReportText(state.sourcePrefix, result.fileName, settings.autoSaveMode, now));
    return result;
}

SaveAsProposal ProposeSaveAs(SubtitleFormat format, const SourceState& state,
                             const SaveSettings& settings) {
    SaveAsProposal proposal;
    // Held without its dot, which is added when the proposed name is put together.
    proposal.defaultExtension = SaveAsExtension(format);
    proposal.filter = SaveAsFilter(format);
    const std::string name = SafeFileName(ChosenName(state, settings));
    proposal.fileName = CutToGbkBytes(name, kMaxFileNameBytes - GbkBytes(name)) +
                        std::string(NameSuffix(format)) + "." + proposal.defaultExtension;
    return proposal;
}

bool SaveSubtitlesAs(SubtitleFormat format, std::string_view chosenPath, SourceState& state,
                     const SubtitleList& list, const SaveSettings& settings, ReportSink& reports,
                     FileFaults* faults) {
    // An empty path ends as quietly as an empty list, with false and no report.
    if (list.RowCount() == 0 || chosenPath.empty()) {
        return false;
    }
    if (RefuseInvalidTimes(format, state, list, BaseName(chosenPath), reports)) {
        return false;
    }
    // The chosen path is used as given: no character is replaced, nothing is cut and no extension
    // is added. BaseName serves the reports only.
    if (!WriteSubtitleFile(format, chosenPath, state, list, settings.render, faults)) {
        reports.Report(state.sourcePrefix + "另存为 " + BaseName(chosenPath) + "  失败(" +
                       WriteFailureCause(chosenPath) + ")！");
        return false;
    }
    // The file the user chose in the dialog, which may differ from the proposed name.
    reports.Report(state.sourcePrefix + "另存为 " + BaseName(chosenPath) + "  成功！");
    return true;
}

} // namespace vorlane
