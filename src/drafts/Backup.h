#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "support/ReportSink.h"

namespace vorlane {

// The draft the last overwrite wrote to: where a restore puts the backup back. Held in
// memory only, empty at start; the overwrite worker sets it and the window's restore clears
// it, so it guards itself.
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

// The one backup slot: "draft_content.json" in the backup folder (the program folder in the
// app). Each overwrite replaces it with its target's state just before the write.
std::string BackupPath(std::string_view backupFolder);

// Every overwrite, restore and drop of the backup slot holds this lock, so the slot and the
// record always describe the same draft and no two writes of a draft run side by side.
std::mutex& BackupSlotLock();

// Writes the bytes into the backup slot and reads them back: true only when the slot now holds
// exactly these bytes. A write that fails leaves the slot as it was; one that reads back wrong
// empties the slot. The caller holds BackupSlotLock.
bool WriteVerifiedBackup(std::string_view backupFolder, std::string_view bytes);

// Writes the bytes over a file (atomically) and reads them back: true only when the file now
// holds exactly these bytes.
bool WriteVerified(std::string_view path, std::string_view bytes);

// How a restore ended.
enum class RestoreOutcome {
    Restored,   // the record's draft holds the backup again; backup deleted, record cleared
    NoBackup,   // nothing to restore
    CopyFailed, // no record, or the copy could not be made and verified; the backup stays
};

inline constexpr std::string_view kRestoredReport = "  恢复成功(仅写入)！";

// The button 恢复: copies the backup over the draft of the record (atomically, verified),
// then deletes the backup, reports `sourcePrefix`, the record's name and "  恢复成功(仅写入)！"
// and clears the record. Reports nothing when there is nothing to restore or the copy fails.
RestoreOutcome RestoreDraft(RestoreRecord& record, std::string_view backupFolder,
                            ReportSink& reports, std::string_view sourcePrefix = "草稿：");

// Deletes the backup when it exists (the window closing); reports nothing.
void DropBackup(std::string_view backupFolder);

} // namespace vorlane
