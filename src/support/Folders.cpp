#include "support/Folders.h"

#include "support/Encoding.h"
#include "support/FileFaults.h"
#include "support/Files.h"
#include "support/System.h"
#include "support/SystemError.h"

#include <algorithm>

namespace vorlane {
namespace {

using sys::EntryKind;
using sys::EntryStatus;
using sys::MoveResult;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// A volume root keeps its separator: "/" and "C:\".
bool IsVolumeRoot(const std::string& path) {
    return path.size() == 1 || (path.size() == 3 && path[1] == ':');
}

// The path in the platform's form without trailing separators (a volume root keeps its own).
std::string Native(std::string_view path) {
    std::string out = NativePath(path);
    while (out.size() > 1 && IsSeparator(out.back()) && !IsVolumeRoot(out)) {
        out.pop_back();
    }
    return out;
}

// The folder holding a native path: "/" for "/x", "C:\" for "C:\x", "." for a bare name.
std::string ParentOf(const std::string& path) {
    const auto sep = path.find_last_of("/\\");
    if (sep == std::string::npos) {
        return ".";
    }
    if (sep == 0 || (sep == 2 && path[1] == ':')) {
        return path.substr(0, sep + 1);
    }
    return path.substr(0, sep);
}

// Names inside a folder, without "." and ".."; nothing when it cannot be read.
std::vector<std::string> EntryNames(const std::string& folder, bool* opened = nullptr) {
    std::vector<std::string> names;
    const bool listed = sys::ListFolder(folder, names);
    if (opened != nullptr) {
        *opened = listed;
    }
    return names;
}

// The entry itself, a link not followed.
std::optional<EntryStatus> EntryAt(const std::string& path) {
    return sys::StatusOf(path, false);
}

EntryKind KindAt(const std::string& path) {
    const auto status = EntryAt(path);
    return status ? status->kind : EntryKind::Missing;
}

bool IsDirectory(const std::string& path) {
    const auto status = sys::StatusOf(path);
    return status && status->kind == EntryKind::Folder;
}

char32_t FoldCase(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// Renames without ever replacing what is at the target (a folder target may be replaced only
// when emptyTarget says it is an empty folder, which rename itself re-checks).
MoveResult RenameNoReplace(const std::string& source, const std::string& target, bool isFolder,
                           bool emptyTarget, FileFaults* faults) {
    if (faults != nullptr) {
        if (faults->WriteFails()) {
            return MoveResult::Failed;
        }
        if (faults->RenameFails(source)) {
            NoteSystemError(AccessDeniedError().code);
            return MoveResult::Failed;
        }
        if (faults->crossDevice) {
            return MoveResult::OtherVolume;
        }
    }
    if (emptyTarget) {
        return sys::MoveOntoEmptyFolder(source, target);
    }
    return sys::MoveNoReplace(source, target, isFolder);
}

// Streams one regular file into a new file (never over an existing one), keeps its mode and
// modification time and flushes it to disk. A file that fails is deleted again.
bool CopyOneFile(const std::string& source, const std::string& target, FileFaults* faults) {
    const int in = sys::OpenForReading(source);
    if (in < 0) {
        return false;
    }
    const auto st = sys::StatusOfOpen(in);
    if (!st || st->kind != EntryKind::File) {
        sys::CloseFile(in);
        return false;
    }
    const int out = sys::CreateNewFile(target, st->mode | 0200);
    if (out < 0) {
        sys::CloseFile(in);
        return false;
    }
    const bool injected = faults != nullptr && faults->CopyFails(source);
    static constexpr std::size_t kChunk = 1 << 20;
    std::string buffer(kChunk, '\0');
    std::uint64_t copied = 0;
    bool ok = true;
    for (;;) {
        const long long n = sys::ReadSome(in, buffer.data(), kChunk);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(n)), faults)) {
            ok = false;
            break;
        }
        copied += static_cast<std::uint64_t>(n);
        if (injected) {
            ok = false; // a fault after the first chunk leaves a partial file to clean up
            break;
        }
    }
    ok = ok && copied == st->size;
    ok = ok && sys::SetOpenFileMode(out, st->mode);
    sys::SetOpenFileTimes(out, *st);
    ok = ok && sys::SyncFile(out);
    ok = sys::CloseFile(out) && ok;
    sys::CloseFile(in);
    if (!ok) {
        sys::RemoveFile(target);
    } else if ((st->mode & 0200) == 0) {
        sys::SetMode(target, st->mode); // Windows: read-only only once the bytes are in
    }
    return ok;
}

bool MakeFolder(const std::string& path, unsigned mode, FileFaults* faults) {
    if (faults != nullptr && faults->CreateFails(path)) {
        NoteSystemError(AccessDeniedError().code);
        return false;
    }
    return sys::MakeFolder(path, mode);
}

// Calls visit(from, to, status of from) for every entry of the source folder and its place in
// the target folder; false when the folder cannot be listed or a visit returns false.
template <typename Visit>
bool ForEachEntry(const std::string& source, const std::string& target, Visit visit) {
    bool opened = false;
    const std::vector<std::string> names = EntryNames(source, &opened);
    if (!opened) {
        return false;
    }
    for (const std::string& name : names) {
        const std::string from = ChildPath(source, name);
        const auto st = EntryAt(from);
        if (!st || !visit(from, ChildPath(target, name), *st)) {
            return false;
        }
    }
    return true;
}

// Copies what the source folder holds into the existing target folder, depth first.
bool CopyContents(const std::string& source, const std::string& target, FileFaults* faults) {
    return ForEachEntry(
        source, target,
        [faults](const std::string& from, const std::string& to, const EntryStatus& st) {
            if (st.kind == EntryKind::Folder) {
                if (!MakeFolder(to, st.mode | 0700, faults) || !CopyContents(from, to, faults)) {
                    return false;
                }
                sys::SetMode(to, st.mode);
            } else if (st.kind == EntryKind::Link) {
                const auto link = sys::ReadLink(from);
                if (!link || !sys::MakeLink(*link, to)) {
                    return false;
                }
            } else if (st.kind != EntryKind::File || !CopyOneFile(from, to, faults)) {
                return false; // sockets, pipes and devices have no place in a draft
            }
            return true;
        });
}

// True when every entry of the source tree stands in the target tree with the same kind, and
// every file with the same size.
bool SameTree(const std::string& source, const std::string& target) {
    return ForEachEntry(source, target,
                        [](const std::string& from, const std::string& to, const EntryStatus& a) {
                            const auto b = EntryAt(to);
                            if (!b || a.kind != b->kind) {
                                return false;
                            }
                            if (a.kind == EntryKind::File) {
                                return a.size == b->size;
                            }
                            return a.kind != EntryKind::Folder || SameTree(from, to);
                        });
}

// Deletes everything inside a folder (not the folder); true when it is empty afterwards.
bool DeleteContents(const std::string& folder) {
    const auto st = sys::StatusOf(folder);
    if (st && (st->mode & 0700) != 0700) {
        sys::SetMode(folder, st->mode | 0700); // entries of a locked folder
    }
    bool all = true;
    for (const std::string& name : EntryNames(folder)) {
        const std::string path = ChildPath(folder, name);
        const auto entry = EntryAt(path);
        if (!entry) {
            all = false;
            continue;
        }
        if (entry->kind == EntryKind::Folder) {
            all = DeleteFolderTree(path) && all;
            continue;
        }
        if (entry->kind == EntryKind::File && (entry->mode & 0200) == 0) {
            sys::SetMode(path, entry->mode | 0200);
        }
        all = sys::RemoveFile(path) && all;
    }
    return all;
}

// True when a copied tree's source can be removed afterwards. The folder and the one holding it
// must be writable, as a rename into another folder needs; folders inside may also be ones of
// ours that DeleteFolderTree unlocks.
bool CanRemoveTree(const std::string& folder, bool top) {
    if (top && !sys::CanWriteInto(ParentOf(folder))) {
        return false;
    }
    if (!sys::CanChangeFolder(folder)) {
        const auto st = top ? std::nullopt : sys::StatusOf(folder);
        if (!st || !st->ownedByUs) {
            return false;
        }
    }
    for (const std::string& name : EntryNames(folder)) {
        const std::string path = ChildPath(folder, name);
        if (KindAt(path) == EntryKind::Folder && !CanRemoveTree(path, false)) {
            return false;
        }
    }
    return true;
}

// True when every entry of `part` stands in `whole` with the same kind and no file larger
// there: what a copy of `whole` that was cut off leaves.
bool IsPartOf(const std::string& part, const std::string& whole) {
    return ForEachEntry(part, whole,
                        [](const std::string& from, const std::string& to, const EntryStatus& a) {
                            const auto b = EntryAt(to);
                            if (!b || a.kind != b->kind) {
                                return false;
                            }
                            if (a.kind == EntryKind::File) {
                                return a.size <= b->size;
                            }
                            return a.kind != EntryKind::Folder || IsPartOf(from, to);
                        });
}

bool IsEmptyFolder(const std::string& path) {
    if (KindAt(path) != EntryKind::Folder) {
        return false;
    }
    bool opened = false;
    return EntryNames(path, &opened).empty() && opened;
}

// True when inner is outer itself or lies inside it (after resolving links and "..").
bool IsInside(const std::string& inner, const std::string& outer) {
    const std::string a = CanonicalPath(inner);
    std::string b = CanonicalPath(outer);
    if (a.empty() || b.empty()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    if (!IsSeparator(b.back())) {
        b += PathSeparator();
    }
    return a.starts_with(b);
}

// The checks shared by a move and a copy: what stands at the target and whether it may be used.
struct TreePlan {
    std::string source, target;
    bool emptyTarget = false; // an empty folder is there already and is filled, not replaced
    FileFaults* faults = nullptr;
};

TreeResult PlanTree(std::string_view source, std::string_view target, FileFaults* faults,
                    TreePlan& plan) {
    plan.faults = faults;
    plan.source = Native(source);
    plan.target = Native(target);
    if (!IsDirectory(plan.source)) {
        return TreeResult::SourceMissing;
    }
    if (EntryAt(plan.target)) {
        if (!IsEmptyFolder(plan.target) || IsInside(plan.source, plan.target)) {
            return TreeResult::TargetExists;
        }
        plan.emptyTarget = true;
    }
    if (IsInside(plan.target, plan.source)) {
        return TreeResult::TargetInside;
    }
    if (!IsDirectory(ParentOf(plan.target))) {
        return TreeResult::CannotCreate;
    }
    return TreeResult::Done;
}

// Copies the planned tree and checks it; on failure removes what was copied.
TreeResult CopyPlannedTree(const TreePlan& plan) {
    const auto st = sys::StatusOf(plan.source);
    const unsigned mode = st ? st->mode : 0755;
    if (!plan.emptyTarget && !MakeFolder(plan.target, mode | 0700, plan.faults)) {
        return TreeResult::CannotCreate;
    }
    if (CopyContents(plan.source, plan.target, plan.faults) && SameTree(plan.source, plan.target)) {
        sys::SetMode(plan.target, mode);
        return TreeResult::Done;
    }
    if (plan.emptyTarget) {
        DeleteContents(plan.target);
    } else {
        DeleteFolderTree(plan.target);
    }
    return TreeResult::Failed;
}

} // namespace

std::string ChildPath(std::string_view folder, std::string_view name) {
    return !folder.empty() && IsSeparator(folder.back())
               ? std::string(folder) + std::string(name)
               : std::string(folder) + "/" + std::string(name);
}

std::vector<FolderEntry> ListSubfolders(std::string_view folder) {
    std::vector<FolderEntry> out;
    if (folder.empty()) {
        return out;
    }
    const std::string native = Native(folder);
    for (const std::string& name : EntryNames(native)) {
        if (IsDirectory(ChildPath(native, name))) {
            out.push_back({name, JoinPath(folder, name)});
        }
    }
    return out;
}

std::vector<FolderEntry> ListFiles(std::string_view folder, std::string_view patterns) {
    std::vector<FolderEntry> out;
    if (folder.empty()) {
        return out;
    }
    const std::string native = Native(folder);
    std::vector<std::string> files;
    for (const std::string& name : EntryNames(native)) {
        if (!IsDirectory(ChildPath(native, name))) {
            files.push_back(name);
        }
    }
    std::size_t start = 0;
    while (start <= patterns.size()) {
        const std::size_t bar = std::min(patterns.find('|', start), patterns.size());
        const std::string_view pattern = patterns.substr(start, bar - start);
        start = bar + 1;
        if (pattern.empty()) {
            continue;
        }
        for (const std::string& name : files) {
            if (MatchesWildcard(name, pattern)) {
                out.push_back({name, JoinPath(folder, name)});
            }
        }
    }
    return out;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*") {
        return true; // Windows lists names without a dot under "*.*" as well
    }
    const std::u32string text = CodePointsOf(name, MalformedByte::Keep);
    const std::u32string wild = CodePointsOf(pattern, MalformedByte::Keep);
    // Greedy matching with one backtrack point: the last "*" seen.
    std::size_t t = 0, p = 0, starP = std::u32string::npos, starT = 0;
    while (t < text.size()) {
        if (p < wild.size() && (wild[p] == U'?' || FoldCase(wild[p]) == FoldCase(text[t]))) {
            ++t;
            ++p;
        } else if (p < wild.size() && wild[p] == U'*') {
            starP = p++;
            starT = t;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < wild.size() && wild[p] == U'*') {
        ++p;
    }
    return p == wild.size();
}

bool CreateFolderPath(std::string_view path, FileFaults* faults) {
    if (path.size() < 3) {
        return IsFolder(path);
    }
    const std::string native = Native(path);
    for (std::size_t i = 1; i < native.size(); ++i) {
        if (IsSeparator(native[i]) && !IsSeparator(native[i - 1])) {
            const std::string prefix = native.substr(0, i);
            // The first level that cannot be made ends it, its cause noted.
            if (!IsDirectory(prefix) && !MakeFolder(prefix, 0777, faults) && !IsDirectory(prefix)) {
                return false;
            }
        }
    }
    if (!IsDirectory(native)) {
        MakeFolder(native, 0777, faults);
    }
    return IsDirectory(native);
}

bool MoveFileTo(std::string_view source, std::string_view target, FileFaults* faults) {
    const std::string from = Native(source);
    const std::string to = Native(target);
    if (from.empty() || to.empty()) {
        return false;
    }
    // The source's own status decides below; the target's is only asked whether it exists.
    const auto st = EntryAt(from);
    if (!st || st->kind == EntryKind::Folder || EntryAt(to)) {
        return false;
    }
    const MoveResult moved = RenameNoReplace(from, to, false, false, faults);
    if (moved == MoveResult::Done) {
        return true;
    }
    if (moved != MoveResult::OtherVolume || st->kind != EntryKind::File ||
        !CopyOneFile(from, to, faults)) {
        return false;
    }
    if (FileSize(to) != FileSize(from) || !sys::RemoveFile(from)) {
        sys::RemoveFile(to);
        return false;
    }
    return true;
}

bool DeleteFolderTree(std::string_view folder) {
    if (folder.empty()) {
        return false;
    }
    const std::string native = Native(folder);
    if (KindAt(native) != EntryKind::Folder) {
        return false; // a link to a folder is never followed into
    }
    DeleteContents(native);
    return sys::RemoveFolder(native);
}

std::string FolderOfDrop(std::string_view path) {
    if (IsFolder(path)) {
        return std::string(path);
    }
    const auto sep = path.find_last_of("/\\");
    if (sep == std::string_view::npos) {
        return {};
    }
    return sep == 0 ? std::string(path.substr(0, 1)) : std::string(path.substr(0, sep));
}

TreeResult MoveFolderTree(std::string_view source, std::string_view target, FileFaults* faults) {
    TreePlan plan;
    if (const TreeResult checked = PlanTree(source, target, faults, plan);
        checked != TreeResult::Done) {
        return checked;
    }
    if (faults != nullptr && faults->CreateFails(plan.target)) {
        return TreeResult::CannotCreate;
    }
    const MoveResult moved =
        RenameNoReplace(plan.source, plan.target, true, plan.emptyTarget, faults);
    if (moved == MoveResult::Done) {
        return TreeResult::Done;
    }
    if (moved == MoveResult::TargetExists) {
        return TreeResult::TargetExists;
    }
    if (moved != MoveResult::OtherVolume) {
        const bool targetLocked = !sys::CanWriteInto(ParentOf(plan.target));
        return targetLocked ? TreeResult::CannotCreate : TreeResult::Failed;
    }
    // Across file systems the source is deleted after the copy: make sure it can be, first.
    const EntryKind sourceKind = KindAt(plan.source);
    if (sourceKind == EntryKind::Missing || sourceKind == EntryKind::Link ||
        !CanRemoveTree(plan.source, true)) {
        return TreeResult::Failed;
    }
    if (const TreeResult copied = CopyPlannedTree(plan); copied != TreeResult::Done) {
        return copied;
    }
    return DeleteFolderTree(plan.source) ? TreeResult::Done : TreeResult::SourceKept;
}

TreeResult CopyFolderTree(std::string_view source, std::string_view target, FileFaults* faults) {
    TreePlan plan;
    if (const TreeResult checked = PlanTree(source, target, faults, plan);
        checked != TreeResult::Done) {
        return checked;
    }
    return CopyPlannedTree(plan);
}

TreeResult UndoInterruptedMove(std::string_view source, std::string_view target,
                               FileFaults* faults) {
    const std::string from = Native(source);
    const std::string to = Native(target);
    if (from == to || sys::SameEntry(from, to)) {
        return TreeResult::Done; // one folder under two spellings
    }
    const bool atSource = IsDirectory(from) && !IsEmptyFolder(from);
    const bool atTarget = IsDirectory(to) && !IsEmptyFolder(to);
    if (!atTarget) {
        return TreeResult::Done; // never moved, or moved back already
    }
    if (!atSource) {
        if (IsDirectory(from)) {
            sys::RemoveFolder(from); // an empty folder left where the tree goes back
        }
        const TreeResult back = MoveFolderTree(to, from, faults);
        return back == TreeResult::SourceKept ? TreeResult::Done : back;
    }
    if (SameTree(from, to)) {
        // The copy was finished and the deletion of the source had begun.
        if (!DeleteFolderTree(from)) {
            return TreeResult::Failed;
        }
        const TreeResult back = MoveFolderTree(to, from, faults);
        return back == TreeResult::SourceKept ? TreeResult::Done : back;
    }
    if (IsPartOf(to, from)) {
        return DeleteContents(to) ? TreeResult::Done : TreeResult::Failed;
    }
    return TreeResult::Failed;
}

} // namespace vorlane
