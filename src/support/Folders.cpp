#include "support/Folders.h"

#include "support/Encoding.h"
#include "support/Files.h"
#include "support/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlane {
namespace {

namespace fs = std::filesystem;

std::mutex g_faultsMutex;
FolderFaults g_faults;

FolderFaults Faults() {
    std::lock_guard lock(g_faultsMutex);
    return g_faults;
}

bool Fails(const std::function<bool(const std::string&)>& fault, const std::string& path) {
    return fault && fault(path);
}

// The path in the platform's form without trailing separators (the root "/" stays).
std::string Native(std::string_view path) {
    std::string out = NativePath(path);
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

// The folder holding a native path: "/" for "/x", "." for a bare name.
std::string ParentOf(const std::string& path) {
    const auto sep = path.find_last_of('/');
    if (sep == std::string::npos) {
        return ".";
    }
    return sep == 0 ? "/" : path.substr(0, sep);
}

// Names inside a folder, without "." and ".."; nothing when it cannot be read.
std::vector<std::string> EntryNames(const std::string& folder, bool* opened = nullptr) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (opened != nullptr) {
        *opened = dir != nullptr;
    }
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

char32_t FoldCase(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// Renames without ever replacing what is at the target (a folder target may be replaced only
// when emptyTarget says it is an empty folder, which rename itself re-checks).
int RenameNoReplace(const std::string& source, const std::string& target, bool isFolder,
                    bool emptyTarget) {
    const FolderFaults faults = Faults();
    if (WriteFaultDue()) {
        errno = ENOSPC;
        return -1;
    }
    if (Fails(faults.failRename, source)) {
        errno = EACCES;
        return -1;
    }
    if (faults.crossDevice) {
        errno = EXDEV;
        return -1;
    }
    if (emptyTarget) {
        return ::rename(source.c_str(), target.c_str()); // fails with ENOTEMPTY if it filled up
    }
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // File systems without RENAME_NOREPLACE: a hard link cannot replace anything either.
    if (!isFolder && ::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return 0;
    }
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(source.c_str(), target.c_str());
}

// Streams one regular file into a new file (never over an existing one), keeps its mode and
// modification time and flushes it to disk. A file that fails is deleted again.
bool CopyOneFile(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                           (st.st_mode & 07777) | 0200);
    if (out < 0) {
        ::close(in);
        return false;
    }
    const bool injected = Fails(Faults().failCopy, source);
    static constexpr std::size_t kChunk = 1 << 20;
    std::string buffer(kChunk, '\0');
    std::uint64_t copied = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), kChunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            ok = false;
            break;
        }
        copied += static_cast<std::uint64_t>(n);
        if (injected) {
            ok = false; // a fault after the first chunk leaves a partial file to clean up
            break;
        }
    }
    ok = ok && copied == static_cast<std::uint64_t>(st.st_size);
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) {
        ::unlink(target.c_str());
    }
    return ok;
}

bool MakeFolder(const std::string& path, mode_t mode) {
    if (Fails(Faults().failCreate, path)) {
        NoteSystemError(EACCES);
        return false;
    }
    if (::mkdir(path.c_str(), mode) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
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
        struct stat st {};
        if (::lstat(from.c_str(), &st) != 0 || !visit(from, ChildPath(target, name), st)) {
            return false;
        }
    }
    return true;
}

// Copies what the source folder holds into the existing target folder, depth first.
bool CopyContents(const std::string& source, const std::string& target) {
    return ForEachEntry(
        source, target, [](const std::string& from, const std::string& to, const struct stat& st) {
            if (S_ISDIR(st.st_mode)) {
                if (!MakeFolder(to, (st.st_mode & 07777) | 0700) || !CopyContents(from, to)) {
                    return false;
                }
                ::chmod(to.c_str(), st.st_mode & 07777);
            } else if (S_ISLNK(st.st_mode)) {
                std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
                const ssize_t n = ::readlink(from.c_str(), link.data(), link.size());
                if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
                    return false;
                }
                link.resize(static_cast<std::size_t>(n));
                if (::symlink(link.c_str(), to.c_str()) != 0) {
                    return false;
                }
            } else if (!S_ISREG(st.st_mode) || !CopyOneFile(from, to)) {
                return false; // sockets, pipes and devices have no place in a draft
            }
            return true;
        });
}

// True when every entry of the source tree stands in the target tree with the same kind, and
// every file with the same size.
bool SameTree(const std::string& source, const std::string& target) {
    return ForEachEntry(
        source, target, [](const std::string& from, const std::string& to, const struct stat& a) {
            struct stat b {};
            if (::lstat(to.c_str(), &b) != 0 || (a.st_mode & S_IFMT) != (b.st_mode & S_IFMT)) {
                return false;
            }
            if (S_ISREG(a.st_mode)) {
                return a.st_size == b.st_size;
            }
            return !S_ISDIR(a.st_mode) || SameTree(from, to);
        });
}

// Deletes everything inside a folder (not the folder); true when it is empty afterwards.
bool DeleteContents(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & 0700) != 0700) {
        ::chmod(folder.c_str(), (st.st_mode & 07777) | 0700); // entries of a locked folder
    }
    bool all = true;
    for (const std::string& name : EntryNames(folder)) {
        const std::string path = ChildPath(folder, name);
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0) {
            all = false;
            continue;
        }
        if (S_ISDIR(entry.st_mode)) {
            all = DeleteFolderTree(path) && all;
            continue;
        }
        if (S_ISREG(entry.st_mode) && (entry.st_mode & 0200) == 0) {
            ::chmod(path.c_str(), (entry.st_mode & 07777) | 0200);
        }
        all = ::unlink(path.c_str()) == 0 && all;
    }
    return all;
}

// True when a copied tree's source can be removed afterwards. The folder and the one holding it
// must be writable, as a rename into another folder needs; folders inside may also be ones of
// ours that DeleteFolderTree unlocks.
bool CanRemoveTree(const std::string& folder, bool top) {
    if (top && ::access(ParentOf(folder).c_str(), W_OK | X_OK) != 0) {
        return false;
    }
    struct stat st {};
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0 &&
        (top || ::stat(folder.c_str(), &st) != 0 || st.st_uid != ::geteuid())) {
        return false;
    }
    for (const std::string& name : EntryNames(folder)) {
        const std::string path = ChildPath(folder, name);
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !CanRemoveTree(path, false)) {
            return false;
        }
    }
    return true;
}

// True when every entry of `part` stands in `whole` with the same kind and no file larger
// there: what a copy of `whole` that was cut off leaves.
bool IsPartOf(const std::string& part, const std::string& whole) {
    return ForEachEntry(
        part, whole, [](const std::string& from, const std::string& to, const struct stat& a) {
            struct stat b {};
            if (::lstat(to.c_str(), &b) != 0 || (a.st_mode & S_IFMT) != (b.st_mode & S_IFMT)) {
                return false;
            }
            if (S_ISREG(a.st_mode)) {
                return a.st_size <= b.st_size;
            }
            return !S_ISDIR(a.st_mode) || IsPartOf(from, to);
        });
}

bool IsEmptyFolder(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    bool opened = false;
    return EntryNames(path, &opened).empty() && opened;
}

// True when inner is outer itself or lies inside it (after resolving links and "..").
bool IsInside(const std::string& inner, const std::string& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec) {
        return false;
    }
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec) {
        return false;
    }
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) {
            continue; // a trailing separator
        }
        if (ai == a.end() || *ai != *bi) {
            return false;
        }
    }
    return true;
}

// The checks shared by a move and a copy: what stands at the target and whether it may be used.
struct TreePlan {
    std::string source, target;
    bool emptyTarget = false; // an empty folder is there already and is filled, not replaced
};

TreeResult PlanTree(std::string_view source, std::string_view target, TreePlan& plan) {
    plan.source = Native(source);
    plan.target = Native(target);
    if (!IsDirectory(plan.source)) {
        return TreeResult::SourceMissing;
    }
    struct stat st {};
    if (::lstat(plan.target.c_str(), &st) == 0) {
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
    struct stat st {};
    ::stat(plan.source.c_str(), &st);
    if (!plan.emptyTarget && !MakeFolder(plan.target, (st.st_mode & 07777) | 0700)) {
        return TreeResult::CannotCreate;
    }
    if (CopyContents(plan.source, plan.target) && SameTree(plan.source, plan.target)) {
        ::chmod(plan.target.c_str(), st.st_mode & 07777);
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
    return folder == "/" ? "/" + std::string(name) : std::string(folder) + "/" + std::string(name);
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

bool CreateFolderPath(std::string_view path) {
    if (path.size() < 3) {
        return IsFolder(path);
    }
    const std::string native = Native(path);
    for (std::size_t i = 1; i < native.size(); ++i) {
        if (native[i] == '/' && native[i - 1] != '/') {
            const std::string prefix = native.substr(0, i);
            // The first level that cannot be made ends it, its cause noted.
            if (!IsDirectory(prefix) && !MakeFolder(prefix, 0777) && !IsDirectory(prefix)) {
                return false;
            }
        }
    }
    if (!IsDirectory(native)) {
        MakeFolder(native, 0777);
    }
    return IsDirectory(native);
}

bool MoveFileTo(std::string_view source, std::string_view target) {
    const std::string from = Native(source);
    const std::string to = Native(target);
    struct stat st {};
    if (from.empty() || to.empty() || ::lstat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
        ::lstat(to.c_str(), &st) == 0) {
        return false;
    }
    if (RenameNoReplace(from, to, false, false) == 0) {
        return true;
    }
    if (errno != EXDEV || !S_ISREG(st.st_mode) || !CopyOneFile(from, to)) {
        return false;
    }
    if (FileSize(to) != FileSize(from) || ::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

bool DeleteFolderTree(std::string_view folder) {
    if (folder.empty()) {
        return false;
    }
    const std::string native = Native(folder);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false; // a link to a folder is never followed into
    }
    DeleteContents(native);
    return ::rmdir(native.c_str()) == 0;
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

TreeResult MoveFolderTree(std::string_view source, std::string_view target) {
    TreePlan plan;
    if (const TreeResult checked = PlanTree(source, target, plan); checked != TreeResult::Done) {
        return checked;
    }
    if (Fails(Faults().failCreate, plan.target)) {
        return TreeResult::CannotCreate;
    }
    if (RenameNoReplace(plan.source, plan.target, true, plan.emptyTarget) == 0) {
        return TreeResult::Done;
    }
    if (errno == EEXIST || errno == ENOTEMPTY) {
        return TreeResult::TargetExists;
    }
    if (errno != EXDEV) {
        NoteSystemError();
        const bool targetLocked = ::access(ParentOf(plan.target).c_str(), W_OK | X_OK) != 0;
        return targetLocked ? TreeResult::CannotCreate : TreeResult::Failed;
    }
    // Across file systems the source is deleted after the copy: make sure it can be, first.
    struct stat st {};
    if (::lstat(plan.source.c_str(), &st) != 0 || S_ISLNK(st.st_mode) ||
        !CanRemoveTree(plan.source, true)) {
        return TreeResult::Failed;
    }
    if (const TreeResult copied = CopyPlannedTree(plan); copied != TreeResult::Done) {
        return copied;
    }
    return DeleteFolderTree(plan.source) ? TreeResult::Done : TreeResult::SourceKept;
}

TreeResult CopyFolderTree(std::string_view source, std::string_view target) {
    TreePlan plan;
    if (const TreeResult checked = PlanTree(source, target, plan); checked != TreeResult::Done) {
        return checked;
    }
    return CopyPlannedTree(plan);
}

TreeResult UndoInterruptedMove(std::string_view source, std::string_view target) {
    const std::string from = Native(source);
    const std::string to = Native(target);
    std::error_code ec;
    if (from == to || fs::equivalent(from, to, ec)) {
        return TreeResult::Done; // one folder under two spellings
    }
    const bool atSource = IsDirectory(from) && !IsEmptyFolder(from);
    const bool atTarget = IsDirectory(to) && !IsEmptyFolder(to);
    if (!atTarget) {
        return TreeResult::Done; // never moved, or moved back already
    }
    if (!atSource) {
        if (IsDirectory(from)) {
            ::rmdir(from.c_str()); // an empty folder left where the tree goes back
        }
        const TreeResult back = MoveFolderTree(to, from);
        return back == TreeResult::SourceKept ? TreeResult::Done : back;
    }
    if (SameTree(from, to)) {
        // The copy was finished and the deletion of the source had begun.
        if (!DeleteFolderTree(from)) {
            return TreeResult::Failed;
        }
        const TreeResult back = MoveFolderTree(to, from);
        return back == TreeResult::SourceKept ? TreeResult::Done : back;
    }
    if (IsPartOf(to, from)) {
        return DeleteContents(to) ? TreeResult::Done : TreeResult::Failed;
    }
    return TreeResult::Failed;
}

void SetFolderFaultsForTesting(FolderFaults faults) {
    std::lock_guard lock(g_faultsMutex);
    g_faults = std::move(faults);
}

} // namespace vorlane
