#include "drafts/Backup.h"

#include "drafts/DraftCatalog.h"
#include "support/Files.h"

namespace vorlane {

void RestoreRecord::Set(std::string name, std::string path) {
    std::lock_guard lock(mutex_);
    target_ = {std::move(name), std::move(path)};
}

void RestoreRecord::Clear() {
    std::lock_guard lock(mutex_);
    target_ = {};
}

RestoreRecord::Target RestoreRecord::Get() const {
    std::lock_guard lock(mutex_);
    return target_;
}

bool RestoreRecord::Empty() const {
    std::lock_guard lock(mutex_);
    return target_.path.empty();
}

std::string BackupPath(std::string_view backupFolder) {
    return JoinPath(backupFolder, kDraftContentFile);
}

std::mutex& BackupSlotLock() {
    static std::mutex lock;
    return lock;
}

bool WriteVerified(std::string_view path, std::string_view bytes) {
    if (!WriteFileAtomic(path, bytes)) {
        return false;
    }
    const auto back = ReadFileBytes(path);
    return back && *back == bytes;
}

bool WriteVerifiedBackup(std::string_view backupFolder, std::string_view bytes) {
    if (!IsFolder(backupFolder)) {
        return false;
    }
    const std::string backup = BackupPath(backupFolder);
    if (!WriteFileAtomic(backup, bytes)) {
        return false; // the slot is as it was, and still matches the record
    }
    const auto back = ReadFileBytes(backup);
    if (!back || *back != bytes) {
        // The slot no longer holds the recorded draft's state, nor this one's: a restore from
        // it could only do harm.
        DeleteFileAt(backup);
        return false;
    }
    return true;
}

RestoreOutcome RestoreDraft(RestoreRecord& record, std::string_view backupFolder,
                            ReportSink& reports, std::string_view sourcePrefix) {
    std::lock_guard slot(BackupSlotLock());
    const std::string backup = BackupPath(backupFolder);
    if (!IsFile(backup)) {
        return RestoreOutcome::NoBackup;
    }
    const RestoreRecord::Target target = record.Get();
    const auto bytes = ReadFileBytes(backup);
    // Without a record the backup belongs to no known draft (one left by a run that did not
    // close normally): it is never copied anywhere.
    if (target.path.empty() || !bytes || !WriteVerified(target.path, *bytes)) {
        return RestoreOutcome::CopyFailed;
    }
    DeleteFileAt(backup);
    reports.Report(std::string(sourcePrefix) + target.name + std::string(kRestoredReport));
    record.Clear();
    return RestoreOutcome::Restored;
}

void DropBackup(std::string_view backupFolder) {
    std::lock_guard slot(BackupSlotLock());
    const std::string backup = BackupPath(backupFolder);
    if (IsFile(backup)) {
        DeleteFileAt(backup);
    }
}

} // namespace vorlane
