/*
 * Builds the paths of a draft's files and probes the disk for them on every call, caching nothing,
 * so an answer holds only for that moment.
 */
#include "drafts/DraftFolder.h"

#include "support/Files.h"

namespace vorlane {

std::string InJianYingFolder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path.append(PathSeparator()).append(name);
    return path;
}

std::string DraftDocumentPath(std::string_view folder) {
    std::string content = InJianYingFolder(folder, kDraftContentFile);
    if (IsFile(content)) {
        return content;
    }
    std::string info = InJianYingFolder(folder, kDraftInfoFile);
    // The fallback path names a file that was not found, so a non-empty result proves nothing;
    // HasDraftDocument answers that.
    return IsFile(info) ? info : content;
}

bool HasDraftDocument(std::string_view folder) {
    return IsFile(InJianYingFolder(folder, kDraftContentFile)) ||
           IsFile(InJianYingFolder(folder, kDraftInfoFile));
}

std::string DraftLockPath(std::string_view documentPath) {
    // The folder of the document, whichever separator the catalog used for it.
    const std::string folder = ParentPath(documentPath);
    // A bare file name has no parent, so the lock name is used alone, relative to the working
    // folder.
    return folder.empty() ? std::string(kDraftLockFile) : JoinPath(folder, kDraftLockFile);
}

bool IsDraftLocked(std::string_view documentPath) {
    return IsFile(DraftLockPath(documentPath));
}

} // namespace vorlane
