#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/TrackStore.h"
#include "drafts/Backup.h"
#include "support/ReportSink.h"

namespace vorlane {

// How an overwrite ended. Only Written changes the draft.
enum class OverwriteOutcome {
    Written,      // the draft holds the new tracks; its history holds its state before
    Unparsable,   // empty, encrypted or broken document: nothing touched
    BackupFailed, // the backup could not be written and verified: nothing touched
    WriteFailed,  // the draft could not be read or replaced: it is as it was
    InvalidTimes, // a row's times do not parse or end before they start: nothing touched
};

inline constexpr std::string_view kOverwriteWritten = "  覆写成功(仅写入)！";
inline constexpr std::string_view kOverwriteFailed = "  覆写失败！";
inline constexpr std::string_view kOverwriteUnparsable = "  覆写失败(草稿无法解析)！";
inline constexpr std::string_view kOverwriteLocked = "  覆写失败(请先退出创作模式)！";

// The report of an overwrite refused for the first row with invalid times: "  覆写失败(" the
// row (and its track when there are several) "时间无效)！". Empty when every row is fine.
std::string InvalidTimesReport(const TrackStore& store);

// Writes every track snapshot of the store into the draft's timeline document at `path`:
// the first text tracks get one segment per valid line (start||end||text), text tracks are
// added when the store has more, and the text materials and animation entries are rebuilt.
// The first existing material, animation entry and segment of each track are the templates,
// built-in ones where the draft has none. Modern text materials (whose content is a JSON
// object with "text" and "styles") get that form with the line's text and the first style
// covering it; markup and plain ones get the text itself.
//
// Safety: a store holding a row whose times do not parse, or end before they start, is never
// written (reported by its row: InvalidTimes); a document that cannot be read or parsed is
// never written; the draft is replaced atomically and only after its bytes sit verified as the
// newest state of its backup history in `backupFolder` (see StagedBackup), at which point the
// record names it. Overwrites (and restores) run one at a time: a second call
// waits for the first to end.
//
// Reports go to `reports`, each starting with `sourcePrefix` and `name`: three progress steps
// per line ("  覆写中[" done "/" total "]"), then the outcome. On Written the caller clears
// its target fields.
OverwriteOutcome OverwriteDraft(const std::string& name, const std::string& path,
                                const TrackStore& store, std::string_view backupFolder,
                                ReportSink& reports, RestoreRecord& record,
                                std::string_view sourcePrefix = "草稿：");

// A new id of JianYing's form: groups of 8, 4, 4, 4 and 12 characters joined by "-", each
// character drawn uniformly from the 62 digits and letters of both cases. Thread-safe.
std::string NewMaterialId();

// Makes NewMaterialId return what `source` gives, on the calling thread only, until it is called
// again; an empty source brings back the random ids. Lets tests compare whole documents.
void SetMaterialIdSource(std::function<std::string()> source);

// Makes OverwriteDraft hand the rewritten draft to its file in pieces of `bytes` (0: the usual
// size), on the calling thread only. Lets tests cut small documents into many pieces.
void SetRewritePieceSize(std::size_t bytes);

// The lock file JianYing keeps in a draft folder while the draft is open for editing.
std::string DraftLockPath(std::string_view documentPath);

// True when JianYing has the draft of this document open (its folder holds ".locked").
bool IsDraftLocked(std::string_view documentPath);

// What the button 覆写 does with its inputs.
enum class OverwriteButtonAction {
    Nothing, // no rows, or the placeholder item is selected
    Refused, // the draft is open in JianYing: reported, nothing else happens
    Start,   // render the shown track into the store and start OverwriteDraft
};

// The button's checks: `selectedIndex` is the index in the target drop-downs (0 is the
// placeholder); on Refused, `sourcePrefix`, `name` and the lock message are reported.
OverwriteButtonAction CheckOverwriteButton(int listRows, int selectedIndex, std::string_view name,
                                           std::string_view path, std::string_view sourcePrefix,
                                           ReportSink& reports);

} // namespace vorlane
