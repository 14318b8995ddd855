#pragma once

#include <string>
#include <string_view>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "subtitles/AssWriter.h"
#include "subtitles/SubtitleFormat.h"
#include "support/ReportSink.h"

namespace vorlane {

class FileFaults;

// The writer options the main window's controls hold: keep line breaks (保留) and the ASS
// settings window's styles and fades. Defaults match a fresh config.
struct RenderSettings {
    bool keepLineBreaks = false;
    AssSettings ass;
};

// The values of the save controls at the moment of a save.
struct SaveSettings {
    std::string saveFolder; // 保存路径: the file name is appended to it directly
    int namingStyle = 0;    // 命名样式: 0 draft name, 1 first material, 2 all materials
    int autoSaveMode = 0;   // 自动保存模式 0..5, picks the report text
    RenderSettings render;
};

// The text of a file in the given format, exactly as a save writes it (before encoding). ASS
// refreshes the shown track's snapshot first and renders every track.
std::string RenderForSave(SubtitleFormat format, SourceState& state, const SubtitleList& list,
                          const RenderSettings& settings);

// The words naming the first row a save would write with invalid times ("第N行时间无效", see
// InvalidRowWords): the list's rows, or for ASS every track (the shown one as the list holds
// it). Empty when every row is fine.
std::string InvalidRowsOf(SubtitleFormat format, const SourceState& state,
                          const SubtitleList& list);

// The bytes of a subtitle file: UTF-8, with the byte order mark EF BB BF in front for SRT.
std::string EncodeSubtitleFile(SubtitleFormat format, std::string_view text);

// The name that naming style 1 or 2 derives from the draft's draft_meta_info.json (beside the
// document `currentDraftFile`, whether that is draft_content.json or draft_info.json): style 1
// the first media material's file name without extension, style 2 every one of them joined by
// "／". Empty for style 0, when no draft was read, or when the file or its materials are
// missing.
std::string MaterialName(std::string_view currentDraftFile, int namingStyle);

// A draft or material name made safe as one file name: path separators, ".." components,
// the characters Windows forbids in names (\ / : * ? " < > |) and control characters become
// "_", so a name can never steer the file out of the save folder. Everything else stays.
std::string SafeFileName(std::string_view name);

// The file name a save in the save folder writes: the material name (cut to 256 minus the save
// folder's GBK length, never inside a character) or else the draft name, made safe, followed
// by the format's extension; timed text puts "(带轴)" before its ".txt", so it never replaces
// the plain text file of the same list.
std::string SaveFileName(SubtitleFormat format, const SourceState& state,
                         const SaveSettings& settings);

// The report of a save: prefix and file name, then "定时保存成功！" and the date-time text in
// auto-save mode 2, "  首次保存成功！" in modes 1, 3, 4 and 5, "  保存成功！" otherwise.
std::string SaveReportText(std::string_view sourcePrefix, std::string_view fileName,
                           int autoSaveMode, std::string_view dateTimeText);

struct SaveResult {
    bool written = false;
    std::string path;     // save folder followed by the file name
    std::string fileName; // the name shown in the report
};

// Saves the list into the save folder (the file is replaced atomically) and reports the
// outcome. Nothing happens, and nothing is reported, when the list has no rows. A failed write
// reports the file name and "  保存失败(" its cause ")！" (a missing folder, no permission, a
// full disk). A row whose times are invalid (see IsValidTimeSpan; for ASS in any track) is never
// written: nothing is, and "  保存失败(第N行时间无效)！" is reported after the file name. The
// write meets the faults a test injects (support/FileFaults.h), here and in SaveSubtitlesAs.
SaveResult SaveSubtitles(SubtitleFormat format, SourceState& state, const SubtitleList& list,
                         const SaveSettings& settings, ReportSink& reports,
                         FileFaults* faults = nullptr);

// What the save-as dialog is given.
struct SaveAsProposal {
    std::string defaultExtension; // "srt"
    std::string filter;           // "字幕文件(*.srt)|*.srt"
    std::string fileName;         // proposed name: the name cut to 256 minus its own length,
                                  // "(带轴)" for timed text, ".", the default extension
};

SaveAsProposal ProposeSaveAs(SubtitleFormat format, const SourceState& state,
                             const SaveSettings& settings);

// Writes the list to the path the user chose and reports "另存为 " with the chosen file's name
// and "  成功！". False, with no report, when the list has no rows; false with "另存为 " the
// name "  失败(" the cause ")！" when the write fails; false, reported as a save does, when a
// row holds invalid times.
bool SaveSubtitlesAs(SubtitleFormat format, std::string_view chosenPath, SourceState& state,
                     const SubtitleList& list, const SaveSettings& settings, ReportSink& reports,
                     FileFaults* faults = nullptr);

} // namespace vorlane
