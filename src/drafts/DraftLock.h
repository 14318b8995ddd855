#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>

#include "support/System.h"

namespace vorlane {

// What a draft busy in another process reports, after "  覆写失败(" or "  恢复失败(".
inline constexpr std::string_view kDraftBusy = "草稿正在被另一个 Vorlane 使用";

// How long an overwrite or restore waits for another process to finish with the draft.
inline constexpr std::chrono::milliseconds kDraftLockPatience{3000};

// Held by every overwrite and restore while it reads and writes a draft and its backup
// history, so that two of them never interleave: in this process through BackupSlotLock, and
// across processes (the window and vorlane-cli, or two of either) through file locks on the
// draft's folder and on the backup folder. The backup folder is locked whole because keeping
// the histories within their total size and adopting histories of earlier versions reach
// across every draft's history in it. A lock that cannot be taken at all (a folder that does
// not exist or cannot be opened) is left out: only a live holder makes the draft busy.
class DraftLock {
public:
    // Waits up to `patience` for another process to let go of either lock.
    DraftLock(std::string_view backupFolder, std::string_view draftPath,
              std::chrono::milliseconds patience = kDraftLockPatience);
    DraftLock(const DraftLock&) = delete;
    DraftLock& operator=(const DraftLock&) = delete;

    // False when another process held the draft or the backup folder all the while.
    bool held() const { return held_; }

private:
    std::unique_lock<std::mutex> slot_;
    std::optional<sys::FolderLock> draft_;
    std::optional<sys::FolderLock> backups_;
    bool held_ = false;
};

} // namespace vorlane
