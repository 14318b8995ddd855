#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/TrackStore.h"
#include "drafts/Backup.h"
#include "support/ReportSink.h"

namespace vorlane {

class FileFaults;

// How an overwrite ended. Only Written changes the draft.
enum class OverwriteOutcome {
    Written,      // the draft holds the new tracks; its history holds its state before
    Unparsable,   // empty, encrypted or broken document: nothing touched
    BackupFailed, // the backup could not be written and verified: nothing touched
    WriteFailed,  // the draft could not be read or replaced: it is as it was
    InvalidTimes, // a row's times do not parse or end before they start: nothing touched
    Busy,         // another process kept the draft or the backups (DraftLock): nothing touched
    Cancelled,    // the caller asked it to stop before the backup was kept: nothing touched
};

inline constexpr std::string_view kOverwriteWritten = "  覆写成功(仅写入)！";
inline constexpr std::string_view kOverwriteFailed = "  覆写失败！";
inline constexpr std::string_view kOverwriteUnparsable = "  覆写失败(草稿无法解析)！";
inline constexpr std::string_view kOverwriteLocked = "  覆写失败(请先退出创作模式)！";
inline constexpr std::string_view kOverwriteCancelled = "  覆写已取消(草稿未改动)！";

// "  覆写失败(" the cause ")！", such as "  覆写失败(没有权限)！"; "  覆写失败！" without a cause.
std::string OverwriteFailedReport(std::string_view cause);

// The report of an overwrite refused for the first row with invalid times: "  覆写失败(" the
// row (and its track when there are several) "时间无效)！". Empty when every row is fine.
std::string InvalidTimesReport(const TrackStore& store);

// What a caller may choose about an overwrite besides the draft and its lines; the defaults
// are the program's. Tests cut small documents into many pieces, fix the ids and make writes
// fail with them.
struct OverwriteOptions {
    // The rewritten draft is handed to its file in pieces of about this many bytes (0: the
    // usual size).
    std::size_t pieceSize = 0;
    // Draws every new id, in the same order on every run; empty: NewMaterialId. Called from
    // one thread at a time, not necessarily the caller's.
    std::function<std::string()> newId;
    // Asked on the caller's thread where the overwrite may still stop with nothing changed:
    // before the draft is staged, before the rewrite, and once the rewrite is done, before its
    // backup joins the history. True stops it there (Cancelled). Empty: it never stops.
    std::function<bool()> cancelled;
    // What the file and folder helpers of the overwrite and its backup are made to fail, the
    // writer thread's pieces among them (support/FileFaults.h); none: nothing fails on purpose.
    FileFaults* faults = nullptr;
};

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
// record names it. Overwrites (and restores) run one at a time, also across processes
// (DraftLock): a second call waits for the first to end; one that another process keeps
// waiting too long is refused ("  覆写失败(草稿正在被另一个 Vorlane 使用)！", Busy).
//
// Reports go to `reports`, each starting with `sourcePrefix` and `name`: progress steps
// ("  覆写中[" done "/" total "]") as the new entries are made, from the thread that makes
// them, each one more line done (done counts eighths of a line: an animation entry 1, a text
// material 2, a segment 5), the last one "[total/total]" once the rewrite is whole; then, after
// the draft was replaced or the overwrite gave up, the outcome. On Written the caller clears
// its target fields.
OverwriteOutcome OverwriteDraft(const std::string& name, const std::string& path,
                                const TrackStore& store, std::string_view backupFolder,
                                ReportSink& reports, RestoreRecord& record,
                                std::string_view sourcePrefix = "草稿：",
                                const OverwriteOptions& options = {});

} // namespace vorlane
