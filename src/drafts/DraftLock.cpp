#include "drafts/DraftLock.h"

#include "drafts/Backup.h"
#include "support/Files.h"

#include <thread>

namespace vorlane {
namespace {

constexpr std::chrono::milliseconds kRetryStep{25};

// Takes the folder's lock, trying again until the deadline while another process holds it.
bool TakeBefore(std::optional<sys::FolderLock>& lock, const std::string& folder,
                std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        lock.emplace(folder);
        if (lock->held()) {
            return true;
        }
        lock.reset();
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kRetryStep);
    }
}

} // namespace

DraftLock::DraftLock(std::string_view backupFolder, std::string_view draftPath,
                     std::chrono::milliseconds patience)
    : slot_(BackupSlotLock()) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const std::string parent = NativePath(ParentPath(draftPath));
    const std::string draftFolder = parent.empty() ? std::string(".") : parent;
    const std::string backups = NativePath(backupFolder);
    // Always the draft first, so two holders never wait on each other crosswise.
    held_ = TakeBefore(draft_, draftFolder, deadline);
    // One folder may serve as both (the draft's own folder given as the backup folder): locked
    // once, as a second lock on it would wait on the first.
    if (held_ && !backups.empty() && !SameEntry(backups, draftFolder)) {
        held_ = TakeBefore(backups_, backups, deadline);
    }
    if (!held_) {
        draft_.reset();
        backups_.reset();
    }
}

} // namespace vorlane
