#include "support/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/SystemError.h"

namespace vorlane {
namespace {

std::mutex g_programFolderMutex;
std::string g_programFolderOverride;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

constexpr std::string_view kTempMark = ".vorlane-";
constexpr std::string_view kTempEnd = ".tmp";

// ".<name>.vorlane-<process id>-<random>.tmp": hidden, and naming the process that writes it,
// so a later run can tell a temporary file left by a killed process from one being written.
std::string TempNameBeside(const std::string& target) {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    const std::string parent = ParentPath(target);
    std::string name = "." + BaseName(target) + std::string(kTempMark) +
                       std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000000ULL) +
                       std::string(kTempEnd);
    return parent.empty() ? name : parent + "/" + name;
}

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

std::atomic<int> g_writesCounted{0};
std::atomic<int> g_failingWrite{0};
void SyncParentFolder(const std::string& path) {
    const std::string parent = ParentPath(path);
    const int dfd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

long TemporaryFileOwner(std::string_view name) {
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTempEnd)) {
        return 0;
    }
    const std::size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) {
        return 0;
    }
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
    const std::string native = folder.empty() ? std::string(".") : NativePath(folder);
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr) {
        return 0;
    }
    std::vector<std::string> dead;
    while (const dirent* entry = ::readdir(dir)) {
        const long pid = TemporaryFileOwner(entry->d_name);
        // A process that no longer exists writes nothing more; one that exists (even another
        // that got the number since) may be writing, and its file is left alone.
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
            errno == ESRCH) {
            dead.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : dead) {
        const std::string path = native + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

bool WriteAll(int fd, std::string_view bytes) {
    if (WriteFaultDue()) {
        errno = ENOSPC;
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            NoteSystemError();
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string_view PathSeparator() {
    return "/";
}

std::string NativePath(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && !IsSeparator(out.back())) {
        out += '/';
    }
    std::size_t start = 0;
    while (start < name.size() && IsSeparator(name[start]) && !out.empty()) {
        ++start;
    }
    out.append(name.substr(start));
    return out;
}

bool IsFile(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> FileSize(std::string_view path) {
    struct stat st {};
    if (path.empty() || ::stat(NativePath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

int OpenFileForReading(std::string_view path, std::uint64_t& size) {
    if (path.empty()) {
        return -1;
    }
    const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        NoteSystemError();
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        NoteSystemError(S_ISDIR(st.st_mode) ? EISDIR : errno);
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

std::optional<FileIdentity> IdentityOf(std::string_view path) {
    struct stat st {};
    if (path.empty() || ::stat(NativePath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.node = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::uint64_t>(st.st_size);
    identity.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return identity;
}

bool CanReadFile(std::string_view path) {
    std::uint64_t size = 0;
    const int fd = OpenFileForReading(path, size);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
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
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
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
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        mode_ = st.st_mode & 07777;
    }
    if (WriteFaultDue()) {
        return false;
    }
    // What a killed writer of this folder left goes before a new temporary file joins it.
    RemoveDeadTemporaries(ParentPath(target_));
    temp_ = TempNameBeside(target_);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        NoteSystemError();
        temp_.clear();
        return false;
    }
    return true;
}

bool AtomicFileWriter::Append(std::string_view bytes) {
    if (!failed_ && (fd_ < 0 || !WriteAll(fd_, bytes))) {
        failed_ = true;
        // Kept for Commit, which may run on another thread than the failed write.
        error_ = LastSystemError().code;
    }
#if defined(__linux__)
    // Large files are appended in pieces: each piece starts on its way to disk at once, and
    // every 32 MiB what was written is made durable, so the flush before the rename waits for
    // the last few MB, not for 100 MB still in the disk's cache. (The flush still decides.)
    if (!failed_ && bytes.size() >= kEarlyWritebackPiece) {
        ::sync_file_range(fd_, static_cast<off64_t>(written_), static_cast<off64_t>(bytes.size()),
                          SYNC_FILE_RANGE_WRITE);
        if (written_ / kDurableStep != (written_ + bytes.size()) / kDurableStep) {
            ::fdatasync(fd_);
        }
    }
#endif
    written_ += bytes.size();
    return !failed_;
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0) {
        return false;
    }
    bool ok = !failed_ && ::fchmod(fd_, static_cast<mode_t>(mode_)) == 0 && ::fsync(fd_) == 0;
    if (failed_) {
        NoteSystemError(error_);
    } else if (!ok) {
        NoteSystemError();
    }
    if (::close(fd_) != 0 && ok) {
        NoteSystemError();
        ok = false;
    }
    fd_ = -1;
    if (ok && WriteFaultDue()) {
        ok = false;
    } else if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        NoteSystemError();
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

void AtomicFileWriter::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes) {
    AtomicFileWriter file;
    return file.Open(path) && file.Append(bytes) && file.Commit();
}

bool CopyFileTo(std::string_view source, std::string_view target, bool failIfExists) {
    if (failIfExists && (IsFile(target) || IsFolder(target))) {
        return false;
    }
    const auto bytes = ReadFileBytes(source);
    if (!bytes) {
        return false;
    }
    return WriteFileAtomic(target, *bytes);
}

bool LinkFile(std::string_view existing, std::string_view newName) {
    if (existing.empty() || newName.empty()) {
        return false;
    }
    const std::string source = NativePath(existing);
    const std::string target = NativePath(newName);
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || WriteFaultDue() ||
        ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return false;
    }
    // The bytes may still be only in memory (written moments ago by someone else), and so may
    // the new name: both go to disk before the name is relied on.
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!synced) {
        ::unlink(target.c_str());
        return false;
    }
    SyncParentFolder(target);
    return true;
}

bool DeleteFileAt(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    const std::string native = NativePath(path);
    if (::unlink(native.c_str()) == 0) {
        return true;
    }
    return errno == ENOENT;
}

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
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return ".";
    }
    return ParentPath(std::string_view(buffer, static_cast<std::size_t>(n)));
}

void SetProgramFolderForTesting(std::string_view folder) {
    std::lock_guard lock(g_programFolderMutex);
    g_programFolderOverride = std::string(folder);
}

void FailNthWriteForTesting(int nth) {
    g_writesCounted = 0;
    g_failingWrite = nth;
}

int WritesCountedForTesting() {
    return g_writesCounted;
}

bool WriteFaultDue() {
    const int count = ++g_writesCounted;
    const int failing = g_failingWrite.load();
    if (failing > 0 && count == failing) {
        NoteSystemError(NoSpaceError().code);
        return true;
    }
    return false;
}

std::string CanonicalPath(std::string_view path) {
    std::string native = NativePath(path);
    if (native.empty()) {
        return native;
    }
    if (native.front() != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd != nullptr) {
            native = JoinPath(cwd, native);
            std::free(cwd);
        }
    }
    // The longest leading part that exists is resolved by the system (links, "..", "."); the
    // rest, which does not exist yet, is cleaned by hand.
    std::string head = native;
    std::string tail;
    while (!head.empty()) {
        char* resolved = ::realpath(head.c_str(), nullptr);
        if (resolved != nullptr) {
            std::string result = resolved;
            std::free(resolved);
            if (!tail.empty()) {
                result = JoinPath(result, tail);
            }
            native = result;
            break;
        }
        const std::size_t slash = head.find_last_of('/');
        if (slash == std::string::npos || slash == 0) {
            break;
        }
        tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + tail;
        head.resize(slash);
    }
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= native.size()) {
        const std::size_t next = std::min(native.find('/', at), native.size());
        const std::string part = native.substr(at, next - at);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = next + 1;
    }
    std::string result;
    for (const std::string& part : parts) {
        result += "/" + part;
    }
    return result.empty() ? "/" : result;
}

} // namespace vorlane
