#include "drafts/DraftMover.h"

#include "core/JianYingFiles.h"
#include "core/JsonDoc.h"
#include "drafts/MigrationJournal.h"
#include "support/Files.h"
#include "support/SystemError.h"

namespace vorlane::migration {

Placement DraftMover::Place(const std::string& oldFolder, const std::string& newFolder,
                            JsonDoc& meta, std::string metaBytes) {
    Placement p;
    p.folder = oldFolder;
    p.oldFolder = oldFolder;
    p.metaBytes = std::move(metaBytes);
    const bool inPlace = SameFolder(oldFolder, newFolder);
    const bool copy = context_.copyOnly;
    if (inPlace && copy) {
        p.message = Failure(mode_, true, "目标与草稿相同");
        return p;
    }
    bool sourceKept = false;
    if (inPlace) {
        p.folder = newFolder; // the same folder, written the way the target spells it
        if (context_.plan != nullptr) {
            // Only the meta document may change: the journal keeps it as it was.
            context_.plan->moves.push_back({oldFolder, oldFolder, p.metaBytes});
            p.ok = p.relink = true;
            return p;
        }
    } else {
        // A mistyped target root is not created: every draft stays where it is.
        if (!IsFolder(target_)) {
            p.message = Failure(mode_, copy, "目标路径不存在");
            return p;
        }
        if (context_.plan != nullptr) {
            // A taken target is left out: the run itself finds it taken and fails the draft.
            if (IsFreeTarget(newFolder)) {
                context_.plan->moves.push_back({oldFolder, newFolder, p.metaBytes});
                p.ok = p.relink = true;
                p.folder = newFolder;
            }
            return p;
        }
        if (!copy && !Journaled(oldFolder, newFolder)) {
            // Left out of the plan because the target was taken (or it has come free
            // since, when it is not moved now but by a later run).
            p.message = Failure(mode_, false, IsFreeTarget(newFolder) ? "移动失败" : "目标已存在");
            return p;
        }
        NoteSystemError(0); // a cause read after this step is this step's
        const TreeResult result = copy ? CopyFolderTree(oldFolder, newFolder, context_.faults)
                                       : MoveFolderTree(oldFolder, newFolder, context_.faults);
        if (result != TreeResult::Done && result != TreeResult::SourceKept) {
            p.message = Failure(mode_, copy, Reason(result, copy));
            return p;
        }
        if (copy) {
            p.ok = true;
            p.message = Success(mode_, true);
            return p;
        }
        p.moved = true;
        p.folder = newFolder;
        sourceKept = result == TreeResult::SourceKept;
    }
    meta.SetText("['draft_fold_path']", p.folder);
    meta.SetText("['draft_root_path']", target_);
    const std::string text = meta.Serialize();
    NoteSystemError(0);
    if (text != p.metaBytes && !Write(JoinPath(p.folder, kDraftMetaFile), text)) {
        return MetaWriteFailed(std::move(p), LastSystemErrorText());
    }
    p.metaWritten = text != p.metaBytes;
    p.ok = p.relink = true;
    p.message = Success(mode_, false);
    if (sourceKept) {
        p.message += "(旧文件夹未能完全删除)";
    }
    return p;
}

bool DraftMover::RollBack(Placement& p) {
    if (!p.relink) {
        return true;
    }
    p.ok = false;
    if (p.moved && MoveFolderTree(p.folder, p.oldFolder, context_.faults) != TreeResult::Done) {
        p.message = Failure(
            mode_, false, "草稿列表写入失败，草稿现位于：" + p.folder + std::string(kRetryAtStart));
        return false;
    }
    p.moved = false;
    p.folder = p.oldFolder;
    NoteSystemError(0);
    if (p.metaWritten && !Write(JoinPath(p.oldFolder, kDraftMetaFile), p.metaBytes)) {
        // The folder is back, but its meta document still names the new place.
        p.message =
            Failure(mode_, false,
                    WithCause("草稿列表写入失败，工程文件未能还原") + std::string(kRetryAtStart));
        return false;
    }
    p.relink = p.metaWritten = false;
    p.message = Failure(mode_, false, "草稿列表写入失败");
    return true;
}

bool DraftMover::Write(const std::string& path, std::string_view bytes) const {
    return context_.writeDocument ? context_.writeDocument(path, bytes)
                                  : WriteFileAtomic(path, bytes, context_.faults);
}

bool DraftMover::IsFreeTarget(const std::string& folder) {
    if (IsFile(folder)) {
        return false;
    }
    return !IsFolder(folder) || (ListSubfolders(folder).empty() && ListFiles(folder, "*").empty());
}

bool DraftMover::Journaled(const std::string& from, const std::string& to) const {
    if (context_.journal == nullptr) {
        return true;
    }
    for (const MigrationJournal::Move& move : context_.journal->moves) {
        if (move.from == from && move.to == to) {
            return true;
        }
    }
    return false;
}

std::string DraftMover::Reason(TreeResult result, bool copy) {
    switch (result) {
    case TreeResult::SourceMissing:
        return "草稿文件夹不存在";
    case TreeResult::TargetExists:
        return "目标已存在";
    case TreeResult::TargetInside:
        return "目标位于草稿文件夹内";
    case TreeResult::CannotCreate:
        return WithCause("无法创建目标文件夹");
    default:
        return WithCause(copy ? "文件复制出错" : "移动失败");
    }
}

Placement DraftMover::MetaWriteFailed(Placement p, const std::string& cause) {
    const std::string reason = cause.empty() ? "写入工程文件失败" : "写入工程文件失败：" + cause;
    if (p.moved && MoveFolderTree(p.folder, p.oldFolder, context_.faults) != TreeResult::Done) {
        p.relink = true;
        p.message = Failure(mode_, false, reason + "，草稿现位于：" + p.folder);
        return p;
    }
    p.moved = false;
    p.folder = p.oldFolder;
    p.message = Failure(mode_, false, reason);
    return p;
}

} // namespace vorlane::migration
