#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ReportSink.h"

namespace vorlane {

class FileFaults;

// The draft the last overwrite wrote to, set once its backup is in its history. Held in memory
// only, empty at start. A restore names its draft itself (the window: the one chosen beside
// the button), so this only tells which draft that was.
class RestoreRecord {
public:
    struct Target {
        std::string name; // the draft's name, for the message
        std::string path; // its timeline document
    };

    void Set(std::string name, std::string path);
    void Clear();
    Target Get() const;
    bool Empty() const;

private:
    mutable std::mutex mutex_;
    Target target_;
};

// The backup history of one draft: the states its timeline document had before each
// overwrite, in a folder of its own under "backups" in the backup folder (the program folder
// in the app), kept across runs. The folder's name is derived from the document's canonical
// path (CanonicalPath), so a relative and an absolute path, or a path through a link, share one
// history. Each state is a file "<number>.json", numbers growing with every backup; the state
// the draft had before the first overwrite of a run is marked "<number>-first.json". After
// each backup the history keeps the ten newest states and the newest marked one, and then,
// while the history is larger than its byte limit, drops the oldest of those but never the
// newest state nor the marked one. Then, while all histories together are larger than their
// total limit, states of the other drafts go first (oldest first, marked ones last), then the
// older states of this draft; the state just made always stays.
struct BackupLimits {
    std::size_t keepNewest = 10;
    std::uint64_t maxBytes = std::uint64_t{2} << 30;      // 2 GiB per draft
    std::uint64_t maxTotalBytes = std::uint64_t{8} << 30; // 8 GiB for all drafts together
};

// One state of a history.
struct BackupState {
    std::string path;         // its file
    std::uint64_t number = 0; // its place in the history
    std::uint64_t size = 0;   // bytes
    bool firstOfRun = false;  // the draft before the first overwrite of a run
};

// The folder of a draft's history: "backups" and a name derived from the document's canonical
// path.
std::string BackupHistoryFolder(std::string_view backupFolder, std::string_view draftPath);

// Histories made by earlier versions were named after the path as it was typed. They are
// brought under the canonical name when a backup folder is first used in a run (those whose
// note "draft.txt" names an absolute path) and when a draft is looked up by the relative path
// it was typed as then (from the same working folder): their states join the
// canonical history, older than its own, so nothing is lost. Called by the functions below;
// returns how many histories were brought in. Its moves and writes meet the faults a test
// injects (support/FileFaults.h), as do those of the backup and the restore below.
int AdoptEarlierHistories(std::string_view backupFolder, std::string_view draftPath,
                          FileFaults* faults = nullptr);

// The states of a draft's history, newest first; none when it has no history. Histories of
// earlier versions are adopted first.
std::vector<BackupState> ListBackups(std::string_view backupFolder, std::string_view draftPath,
                                     FileFaults* faults = nullptr);

// The newest state's file, or nothing.
std::optional<std::string> LatestBackup(std::string_view backupFolder, std::string_view draftPath);

// Every overwrite and restore holds this lock, so a history and the record always describe the
// same draft and no two writes of a draft run side by side.
std::mutex& BackupSlotLock();

// A new state of a draft's history, staged before the draft is known to be rewritable and
// committed once it is; dropped (deleted) unless committed.
//
// The stage is the draft's own file under a second name where the file system allows: an
// overwrite puts a new file in the draft's place and never writes into the old one, so the old
// one lives on unchanged as the backup, and 100 MB are not copied. It still has to hold the
// bytes that were parsed (the draft may have been replaced since); otherwise, or where no
// second name can be made, those bytes are written. The caller holds BackupSlotLock.
class StagedBackup {
public:
    StagedBackup(std::string_view backupFolder, std::string_view draftPath, std::string_view bytes,
                 BackupLimits limits = {}, FileFaults* faults = nullptr);
    // Stages the draft's file as it is now without holding its bytes: under a second name, or
    // as a copy. The caller reads the document from StagePath() (so what it parses is what the
    // history will hold) and checks with IdentityOf that neither the stage nor the draft
    // changed before it commits.
    StagedBackup(std::string_view backupFolder, std::string_view draftPath,
                 BackupLimits limits = {}, FileFaults* faults = nullptr);
    ~StagedBackup();
    StagedBackup(const StagedBackup&) = delete;
    StagedBackup& operator=(const StagedBackup&) = delete;

    // Makes the verified bytes the newest state in one step and trims the history. False when
    // the bytes could not be staged and verified or the step failed: the history is as it was.
    bool Commit();

    // Whether the stage holds the draft, and where.
    bool Staged() const { return written_; }
    const std::string& StagePath() const { return stage_; }
    // Why staging or committing failed, for the report: "无法创建备份文件夹“…”：没有权限",
    // "备份写入失败：磁盘已满". Empty while nothing failed.
    const std::string& Failure() const { return failure_; }

private:
    // Makes the backup folder and the history's folder; false when they cannot be made.
    bool PrepareFolder(std::string_view backupFolder, std::string_view draftPath);

    std::string backupFolder_;
    std::string draftPath_;
    std::string folder_;
    std::string stage_;
    BackupLimits limits_;
    FileFaults* faults_;
    std::vector<std::string> madeFolders_; // made for this stage, outermost first
    std::string failure_;
    bool written_ = false;
    bool committed_ = false;
};

// Writes the bytes as the newest state of the draft's history and reads them back: true only
// when the history now holds exactly these bytes. The caller holds BackupSlotLock.
bool WriteVerifiedBackup(std::string_view backupFolder, std::string_view draftPath,
                         std::string_view bytes, BackupLimits limits = {});

// Writes the bytes over a file (atomically) and reads them back: true only when the file now
// holds exactly these bytes.
bool WriteVerified(std::string_view path, std::string_view bytes);

// True when the file holds exactly these bytes, read back a piece at a time (no second copy of
// a 100 MB draft in memory).
bool FileHolds(const std::string& path, std::string_view bytes);

// How a restore ended.
enum class RestoreOutcome {
    Restored,   // the draft holds the chosen state again; that state and newer ones left the
                // history
    NoBackup,   // no draft named, or its history holds no state
    CopyFailed, // the state could not be read or written and verified; the history stays
    Busy,       // another process kept the draft or the backups (DraftLock): nothing touched
};

inline constexpr std::string_view kRestoredReport = "  恢复成功(仅写入)！";
inline constexpr std::string_view kNothingToRestoreReport = "  没有可恢复的备份！";

// The report of a restore: `sourcePrefix` and the draft's name, then "  恢复成功(仅写入)！"
// and which state it put back ("(第3号备份，还可恢复2次)"), or "  没有可恢复的备份！", or
// "  恢复失败(" the cause ")！备份仍保留" (also when the draft is busy in another process).
std::string RestoreReport(std::string_view sourcePrefix, std::string_view name,
                          RestoreOutcome outcome, const BackupState& state, std::size_t left,
                          std::string_view cause);

// The button 恢复: steps the draft back one state: copies the newest state of its history over
// it (atomically, verified), then takes that state out of the history, so the next restore goes
// one further back. Every outcome is reported (RestoreReport). Holds the draft's DraftLock
// (drafts/DraftLock.h), which takes BackupSlotLock.
RestoreOutcome RestoreDraft(const RestoreRecord::Target& target, std::string_view backupFolder,
                            ReportSink& reports, std::string_view sourcePrefix = "草稿：",
                            FileFaults* faults = nullptr);

// Puts state `steps` (1 the newest, as ListBackups counts) back over the draft and takes it and
// every newer state out of the history: `steps` restores in one. The caller names the draft and
// holds its DraftLock; the outcome and the report are those of RestoreDraft.
RestoreOutcome RestoreDraftTo(const RestoreRecord::Target& target, std::size_t steps,
                              std::string_view backupFolder, ReportSink& reports,
                              std::string_view sourcePrefix = "草稿：",
                              FileFaults* faults = nullptr);

} // namespace vorlane
