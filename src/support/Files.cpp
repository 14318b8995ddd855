#include "support/Files.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <vector>

#include "support/FileFaults.h"
#include "support/System.h"
#include "support/SystemError.h"

namespace vorlane {
namespace {

std::mutex g_programFolderMutex;
// Empty means no override. Guarded by the mutex above.
std::string g_programFolderOverride;

// Both kinds count on every platform, so paths saved on another system still split correctly.
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

constexpr std::string_view kTempMark = ".vorlane-";
constexpr std::string_view kTempEnd = ".tmp";

// ".<name>.vorlane-<process id>-<random>.tmp": hidden, and naming the process that writes it,
// so a later run can tell a temporary file left by a killed process from one being written.
std::string TempNameBeside(const std::string& target) {
    // One generator per thread, so naming needs no lock.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    const std::string parent = ParentPath(target);
    std::string name = "." + BaseName(target) + std::string(kTempMark) +
                       std::to_string(sys::CurrentProcessId()) + "-" +
                       std::to_string(rng() % 1000000000ULL) + std::string(kTempEnd);
    // In the target's own folder, so the final rename stays within one file system.
    return parent.empty() ? name : JoinPath(parent, name);
}

// Refuses the signs and spaces that std::stol would accept. TempNameBeside's random number has at
// most nine digits, well within the 18 allowed.
bool AllDigits(std::string_view text) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// True when the test's faults make this write fail (it is counted either way).
bool WriteFails(FileFaults* faults) {
    return faults != nullptr && faults->WriteFails();
}

void SyncParentFolder(const std::string& path) {
    sys::SyncFolder(ParentPath(path));
}

} // namespace

// Reads back the process id that TempNameBeside put in the name: ".a.txt.vorlane-4121-77.tmp"
// gives 4121. Zero means the name does not have that form.
long TemporaryFileOwner(std::string_view name) {
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTempEnd)) {
        return 0;
    }
    // The last mark is the one that counts, as the target's own name may contain the same text.
    const std::size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) {
        return 0;
    }
    // The mark has no dot after its first character, so it can't overlap the ending and this
    // length can't wrap below zero.
    const std::string_view tail = name.substr(
        mark + kTempMark.size(), name.size() - mark - kTempMark.size() - kTempEnd.size());
    const std::size_t dash = tail.find('-');
    if (dash == std::string_view::npos || !AllDigits(tail.substr(0, dash)) ||
        !AllDigits(tail.substr(dash + 1))) {
        return 0;
    }
    const long pid = std::stol(std::string(tail.substr(0, dash)));
    return pid > 0 ? pid : 0;
}

int RemoveDeadTemporaries(std::string_view folder) {
    // ParentPath gives an empty string for a bare file name, which means the current folder.
    const std::string native = folder.empty() ? std::string(".") : NativePath(folder);
    std::vector<std::string> names;
    if (!sys::ListFolder(native, names)) {
        return 0;
    }
    int removed = 0;
    for (const std::string& name : names) {
        const long pid = TemporaryFileOwner(name);
        // A process that no longer exists writes nothing more; one that exists (even another
        // that got the number since) may be writing, and its file is left alone.
        if (pid <= 0 || pid == sys::CurrentProcessId() || !sys::ProcessIsGone(pid)) {
            continue;
        }
        const std::string path = JoinPath(native, name);
        const auto status = sys::StatusOf(path, false);
        // Only a plain file is removed, whatever else may bear such a name.
        if (status && status->kind == sys::EntryKind::File && sys::RemoveFile(path)) {
            ++removed;
        }
    }
    return removed;
}

bool WriteAll(int fd, std::string_view bytes, FileFaults* faults) {
    if (WriteFails(faults)) {
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const long long n = sys::WriteSome(fd, p, left);
        if (n < 0) {
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

#if defined(_WIN32)
constexpr char kSeparator = '\\';
constexpr char kOtherSeparator = '/';
#else
constexpr char kSeparator = '/';
constexpr char kOtherSeparator = '\\';
#endif

std::string_view PathSeparator() {
    // A view of one character with no terminator after it; use its size.
    return {&kSeparator, 1};
}

std::string NativePath(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == kOtherSeparator) {
            c = kSeparator;
        }
    }
    return out;
}

// Puts exactly one separator at the joint: "a/" and "/b" give "a/b". With an empty folder the name
// keeps its leading separators, so "/b" stays rooted.
std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && !IsSeparator(out.back())) {
        out += kSeparator;
    }
    std::size_t start = 0;
    while (start < name.size() && IsSeparator(name[start]) && !out.empty()) {
        ++start;
    }
    out.append(name.substr(start));
    return out;
}

// Anything that exists and is not a folder counts, not just plain files.
bool IsFile(std::string_view path) {
    const auto status = sys::StatusOf(NativePath(path));
    return status && status->kind != sys::EntryKind::Folder;
}

bool IsFolder(std::string_view path) {
    const auto status = sys::StatusOf(NativePath(path));
    return status && status->kind == sys::EntryKind::Folder;
}

std::optional<std::uint64_t> FileSize(std::string_view path) {
    const auto status = sys::StatusOf(NativePath(path));
    if (!status || status->kind == sys::EntryKind::Folder) {
        return std::nullopt;
    }
    return status->size;
}

// On success the caller owns the descriptor and must close it. On -1, size is left as it was.
int OpenFileForReading(std::string_view path, std::uint64_t& size) {
    if (path.empty()) {
        return -1;
    }
    const int fd = sys::OpenForReading(NativePath(path));
    if (fd < 0) {
        return -1;
    }
    // Asked of the open descriptor, not the path, so the answer is about the very file opened even
    // if the name has been given to another since.
    const auto status = sys::StatusOfOpen(fd);
    if (!status || status->kind == sys::EntryKind::Folder) {
        if (status) {
            NoteSystemError(AccessDeniedError().code); // a folder is no file to read
        }
        sys::CloseFile(fd);
        return -1;
    }
    size = status->size;
    return fd;
}

std::optional<FileIdentity> IdentityOf(std::string_view path) {
    const auto status = sys::StatusOf(NativePath(path));
    if (!status || status->kind == sys::EntryKind::Folder) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.device = status->device;
    identity.node = status->node;
    identity.size = status->size;
    identity.modifiedNs = status->modifiedNs;
    return identity;
}

// Really opens the file, since existing is not the same as being readable.
bool CanReadFile(std::string_view path) {
    std::uint64_t size = 0;
    const int fd = OpenFileForReading(path, size);
    if (fd < 0) {
        return false;
    }
    sys::CloseFile(fd);
    return true;
}

std::optional<std::string> ReadFileBytes(std::string_view path) {
    std::uint64_t size = 0;
    const int fd = OpenFileForReading(path, size);
    if (fd < 0) {
        return std::nullopt;
    }
    // Read straight into the string: a draft can be 100 MB. The size is only a hint; a file
    // that grows or shrinks meanwhile is read to its end.
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            out.resize(out.size() * 2 + 4096);
        }
        const long long n = sys::ReadSome(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            sys::CloseFile(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    sys::CloseFile(fd);
    out.resize(used);
    return out;
}

bool AtomicFileWriter::Open(std::string_view path) {
    Abandon();
    failed_ = false;
    error_ = 0;
    written_ = 0;
    if (path.empty()) {
        return false;
    }
    target_ = NativePath(path);
    if (IsFolder(target_)) {
        NoteSystemError(EISDIR);
        return false;
    }
    mode_ = 0644;
    if (const auto status = sys::StatusOf(target_)) {
        mode_ = status->mode;
    }
    if (WriteFails(faults_)) {
        return false;
    }
    // What a killed writer of this folder left goes before a new temporary file joins it.
    RemoveDeadTemporaries(ParentPath(target_));
    temp_ = TempNameBeside(target_);
    fd_ = sys::CreateNewFile(temp_, 0600);
    if (fd_ < 0) {
        temp_.clear();
        return false;
    }
    return true;
}

bool AtomicFileWriter::Append(std::string_view bytes) {
    if (!failed_ && (fd_ < 0 || !WriteAll(fd_, bytes, faults_))) {
        failed_ = true;
        // Kept for Commit, which may run on another thread than the failed write.
        error_ = LastSystemError().code;
    }
    if (failed_) {
        // Asked again (on this thread or another), the writer says why it failed.
        NoteSystemError(error_);
        return false;
    }
    // Large files are appended in pieces: each piece starts on its way to disk at once, and
    // every 32 MiB what was written is made durable, so the flush before the rename waits for
    // the last few MB, not for 100 MB still in the disk's cache. (The flush still decides.)
    if (bytes.size() >= kEarlyWritebackPiece) {
        sys::StartWriteback(fd_, written_, bytes.size(),
                            written_ / kDurableStep != (written_ + bytes.size()) / kDurableStep);
    }
    written_ += bytes.size();
    return true;
}

void AtomicFileWriter::Rewind() {
    if (fd_ < 0) {
        return; // Commit tells that there is no file
    }
    if (WriteFails(faults_) || !sys::EmptyOpenFile(fd_)) {
        failed_ = true;
        error_ = LastSystemError().code;
        return;
    }
    // What failed to be written is gone with the rest.
    failed_ = false;
    error_ = 0;
    written_ = 0;
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0) {
        return false;
    }
    bool ok = !failed_ && sys::SetOpenFileMode(fd_, mode_) && sys::SyncFile(fd_);
    if (!sys::CloseFile(fd_)) {
        ok = false;
    }
    if (failed_) {
        NoteSystemError(error_);
    }
    fd_ = -1;
    if (ok && WriteFails(faults_)) {
        ok = false;
    } else if (ok && !sys::RenameOver(temp_, target_)) {
        ok = false;
    }
    if (!ok) {
        Abandon();
        return false;
    }
    temp_.clear();
    SyncParentFolder(target_);
    return true;
}

// Harmless to repeat, since both members are reset once dealt with.
void AtomicFileWriter::Abandon() {
    // Cleaning up after a failure never replaces the cause of that failure.
    const SystemError cause = LastSystemError();
    if (fd_ >= 0) {
        sys::CloseFile(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        sys::RemoveFile(temp_);
        temp_.clear();
    }
    NoteSystemError(cause.code);
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes, FileFaults* faults) {
    AtomicFileWriter file(faults);
    return file.Open(path) && file.Append(bytes) && file.Commit();
}

bool CopyFileTo(std::string_view source, std::string_view target, bool failIfExists,
                FileFaults* faults) {
    if (failIfExists && (IsFile(target) || IsFolder(target))) {
        return false;
    }
    const auto bytes = ReadFileBytes(source);
    if (!bytes) {
        return false;
    }
    return WriteFileAtomic(target, *bytes, faults);
}

bool LinkFile(std::string_view existing, std::string_view newName, FileFaults* faults) {
    if (existing.empty() || newName.empty()) {
        return false;
    }
    const std::string source = NativePath(existing);
    const std::string target = NativePath(newName);
    const auto status = sys::StatusOf(source);
    if (!status || status->kind != sys::EntryKind::File || WriteFails(faults) ||
        !sys::HardLink(source, target)) {
        return false;
    }
    // The bytes may still be only in memory (written moments ago by someone else), and so may
    // the new name: both go to disk before the name is relied on.
    if (!sys::SyncExistingFile(target)) {
        sys::RemoveFile(target);
        return false;
    }
    SyncParentFolder(target);
    return true;
}

// A file that was already missing counts as deleted.
bool DeleteFileAt(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    bool missing = false;
    return sys::RemoveFile(NativePath(path), &missing) || missing;
}

// The result includes the dot: "a.txt" gives ".txt". A separator or space after the last dot means
// there is no extension, so "v1.2/readme" gives none.
std::string ExtensionOf(std::string_view path) {
    const auto dot = path.find_last_of('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = path.substr(dot + 1);
    if (rest.find_first_of("\\/ ") != std::string_view::npos) {
        return {};
    }
    return std::string(path.substr(dot));
}

std::string BaseName(std::string_view path) {
    const auto sep = path.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string BaseNameWithoutExtension(std::string_view path) {
    std::string base = BaseName(path);
    const std::string ext = ExtensionOf(base);
    // The extension is always a tail of the base, so this can't go below zero. "a.tar.gz" leaves
    // "a.tar", and ".profile" leaves nothing.
    base.resize(base.size() - ext.size());
    return base;
}

std::string ParentPath(std::string_view path) {
    const auto sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep));
}

std::string ProgramFolder() {
    {
        std::lock_guard lock(g_programFolderMutex);
        if (!g_programFolderOverride.empty()) {
            return g_programFolderOverride;
        }
    }
    const std::string executable = sys::ExecutablePath();
    return executable.empty() ? std::string(".") : ParentPath(executable);
}

// An empty folder removes the override.
void SetProgramFolderForTesting(std::string_view folder) {
    std::lock_guard lock(g_programFolderMutex);
    g_programFolderOverride = std::string(folder);
}

// Writes in place with no temporary file, so a failure can leave part of the bytes in the file.
bool AppendToFile(std::string_view path, std::string_view bytes) {
    const int fd = sys::OpenForAppending(NativePath(path), 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    // Closed whether or not the write succeeded, and both results count.
    const bool closed = sys::CloseFile(fd);
    return written && closed;
}

// Works on the text alone and does not look at the disk or follow links: "a/./b/../c" gives "a/c".
// An empty path stays empty, while one that cancels out, such as "a/..", gives ".".
std::string NormalPath(std::string_view path) {
    const std::string native = NativePath(path);
    if (native.empty()) {
        return native;
    }
    // The root part stays as it is: "/", "\\\\server\\", "C:\\" or "C:".
    std::size_t rootEnd = 0;
    if (native.size() >= 2 && native[1] == ':') {
        rootEnd = 2;
    } else if (native.size() >= 2 && IsSeparator(native[0]) && IsSeparator(native[1])) {
        rootEnd = 2;
    }
    const bool absolute = rootEnd < native.size() && IsSeparator(native[rootEnd]);
    std::string root = native.substr(0, rootEnd);
    if (absolute) {
        root += kSeparator;
    }
    std::vector<std::string> parts;
    std::size_t at = rootEnd;
    // Reaching the end itself is allowed: it yields one empty part, which is skipped like those
    // between doubled separators.
    while (at <= native.size()) {
        std::size_t next = at;
        while (next < native.size() && !IsSeparator(native[next])) {
            ++next;
        }
        const std::string part = native.substr(at, next - at);
        if (part == "..") {
            // A ".." cancels the name before it but not another "..", so "../../a" stays whole. At
            // an absolute root there is nothing above, and it is dropped.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = next + 1;
    }
    std::string out = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += kSeparator;
        }
        out += parts[i];
    }
    return out.empty() ? std::string(".") : out;
}

bool SameEntry(std::string_view a, std::string_view b) {
    return !a.empty() && !b.empty() && sys::SameEntry(NativePath(a), NativePath(b));
}

// On Windows "C:x" and "\x" don't count, as they still depend on the current folder or drive.
// Elsewhere a leading backslash counts, because NativePath turns it into a slash.
bool IsAbsolutePath(std::string_view path) {
#if defined(_WIN32)
    return (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) ||
           (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
#else
    return !path.empty() && IsSeparator(path[0]);
#endif
}

bool DeleteEmptyFolder(std::string_view path) {
    return !path.empty() && sys::RemoveFolder(NativePath(path));
}

std::string CanonicalPath(std::string_view path) {
    return sys::CanonicalForm(path);
}

} // namespace vorlane
