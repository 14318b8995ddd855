// The system layer on Linux and macOS.
#if !defined(_WIN32)

#include "support/System.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/SystemError.h"

#include <mutex>
#include <thread>

namespace vorlane::sys {
namespace {

// The path as the system takes it. Callers give paths in the platform's form (NativePath):
// a "\\" inside a name listed from a folder is a character of that name here.
std::string Native(std::string_view path) {
    // The copy supplies the ending null that the C calls need and a string_view may lack.
    return std::string(path);
}

// Joins seconds and nanoseconds into one count: 2 s and 5 ns give 2000000005.
std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
}

// Shared by StatusOf and StatusOfOpen. The kind Link comes out when the status was read with
// lstat; stat reports the link's target instead.
EntryStatus FromStat(const struct stat& st) {
    EntryStatus status;
    if (S_ISREG(st.st_mode)) {
        status.kind = EntryKind::File;
    } else if (S_ISDIR(st.st_mode)) {
        status.kind = EntryKind::Folder;
    } else if (S_ISLNK(st.st_mode)) {
        status.kind = EntryKind::Link;
    } else {
        status.kind = EntryKind::Other;
    }
    status.size = static_cast<std::uint64_t>(st.st_size);
#if defined(__APPLE__)
    status.modifiedNs = Nanoseconds(st.st_mtimespec);
    status.accessedNs = Nanoseconds(st.st_atimespec);
#else
    status.modifiedNs = Nanoseconds(st.st_mtim);
    status.accessedNs = Nanoseconds(st.st_atim);
#endif
    // Drops the file-type bits, which `kind` already tells: 0100644 becomes 0644. The setuid,
    // setgid and sticky bits stay.
    status.mode = static_cast<unsigned>(st.st_mode & 07777);
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.node = static_cast<std::uint64_t>(st.st_ino);
    status.ownedByUs = st.st_uid == ::geteuid();
    return status;
}

// The inverse of Nanoseconds: 2000000005 becomes 2 s and 5 ns.
timespec ToTimespec(std::int64_t ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns / 1000000000);
    t.tv_nsec = static_cast<long>(ns % 1000000000);
    return t;
}

// A signal handler may only write to a descriptor: the watcher thread reads it and calls the
// program's function outside the handler.
int g_quitPipe[2] = {-1, -1};
// Guards g_onQuit and the making of the socket pair. The signal handler must not take it, because
// locking a mutex is not allowed there.
std::mutex g_quitMutex;
std::function<void()> g_onQuit;

// The byte's value does not matter: its arrival wakes WatchQuitPipe. errno is put back because the
// signal may land between a failed call and the code that reads its errno.
void OnQuitSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_quitPipe[0], &byte, 1);
    errno = saved;
}

void InstallQuitHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Lets calls such as a blocking read resume after the handler instead of failing with EINTR,
    // where the system supports that.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The body of the watcher thread: each byte read leads to one call of the function, if one is set.
// An interrupted read is retried; the end of the stream or another error ends the thread.
void WatchQuitPipe(int fd) {
    char byte = 0;
    for (;;) {
        const auto got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        // Held during the call, so StopWatchingQuitRequests waits for a running call to finish.
        // For the same reason the function must not itself call WatchQuitRequests or
        // StopWatchingQuitRequests, which lock this mutex too.
        const std::lock_guard lock(g_quitMutex);
        if (g_onQuit) {
            g_onQuit();
        }
    }
}

} // namespace

std::optional<EntryStatus> StatusOf(std::string_view path, bool followLinks) {
    if (path.empty()) {
        return std::nullopt;
    }
    struct stat st {};
    const std::string native = Native(path);
    // lstat describes the link itself, so a link whose target is gone is found without followLinks
    // and counts as nothing with it.
    if ((followLinks ? ::stat(native.c_str(), &st) : ::lstat(native.c_str(), &st)) != 0) {
        return std::nullopt; // a question, not a failure: the cause of an earlier one stays
    }
    return FromStat(st);
}

std::optional<EntryStatus> StatusOfOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        NoteSystemError();
        return std::nullopt;
    }
    return FromStat(st);
}

int OpenForReading(std::string_view path) {
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        NoteSystemError();
    }
    return fd;
}

int CreateNewFile(std::string_view path, unsigned mode) {
    // O_EXCL makes the check for an existing name and the creation one step, and refuses a
    // symbolic link at the path as well. The process's umask may clear bits of `mode`.
    const int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) {
        NoteSystemError();
    }
    return fd;
}

int OpenForAppending(std::string_view path, unsigned mode) {
    // O_APPEND moves to the end as part of each write; with a separate seek, another writer could
    // get in between.
    const int fd = ::open(Native(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) {
        NoteSystemError();
    }
    return fd;
}

long long ReadSome(int fd, char* into, std::size_t size) {
    // Only an interruption loops. A short count goes back as it is, so a caller that wants all
    // `size` bytes must call again.
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            NoteSystemError();
        }
        return n;
    }
}

long long WriteSome(int fd, const char* bytes, std::size_t size) {
    // The count may be less than `size`; the caller has to go on from there with the remaining
    // bytes.
    for (;;) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            NoteSystemError();
        }
        return n;
    }
}

bool SeekTo(int fd, std::uint64_t offset) {
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool EmptyOpenFile(int fd) {
    int result;
    do {
        result = ::ftruncate(fd, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        NoteSystemError();
        return false;
    }
    // ftruncate leaves the position where it was. Without the seek, a file emptied after 100
    // written bytes would get its next write at offset 100, with a gap of zeros before it, unless
    // it was opened for appending.
    return SeekTo(fd, 0);
}

bool CloseFile(int fd) {
    if (::close(fd) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool SyncFile(int fd) {
    if (::fsync(fd) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool SyncExistingFile(std::string_view path) {
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        NoteSystemError();
        return false;
    }
    // The descriptor is then closed directly, not through CloseFile, so the cause SyncFile noted
    // is not replaced by one from the close.
    const bool synced = SyncFile(fd);
    ::close(fd);
    return synced;
}

void StartWriteback([[maybe_unused]] int fd, [[maybe_unused]] std::uint64_t offset,
                    [[maybe_unused]] std::uint64_t size, [[maybe_unused]] bool durable) {
#if defined(__linux__)
    ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(size),
                      SYNC_FILE_RANGE_WRITE);
    // The range call above only starts the writing; fdatasync waits for the data of the whole
    // file, not just of the given range.
    if (durable) {
        ::fdatasync(fd);
    }
#endif
}

bool SetOpenFileMode(int fd, unsigned mode) {
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool SetOpenFileTimes(int fd, const EntryStatus& times) {
    // futimens expects the access time first and the modification time second.
    const timespec both[2] = {ToTimespec(times.accessedNs), ToTimespec(times.modifiedNs)};
    return ::futimens(fd, both) == 0;
}

void SyncFolder(std::string_view folder) {
    // An empty name stands for the working folder. Failures here are neither returned nor noted,
    // so a caller cannot learn of them.
    const std::string native = folder.empty() ? std::string(".") : Native(folder);
    const int dfd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool RenameOver(std::string_view from, std::string_view to) {
    if (::rename(Native(from).c_str(), Native(to).c_str()) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

namespace {

// Call it right after the failed move, while errno still holds the cause, which is noted and then
// mapped to a result. EEXIST and ENOTEMPTY are treated alike because rename may give either for a
// folder target that is not empty.
MoveResult MoveFailure() {
    NoteSystemError();
    switch (errno) {
    case EEXIST:
    case ENOTEMPTY:
        return MoveResult::TargetExists;
    case EXDEV:
        return MoveResult::OtherVolume;
    default:
        return MoveResult::Failed;
    }
}

} // namespace

MoveResult MoveNoReplace(std::string_view from, std::string_view to, bool isFolder) {
    const std::string source = Native(from);
    const std::string target = Native(to);
#if defined(__linux__)
    // The kernel checks the target and renames in one step. Only EINVAL and ENOSYS, which mean
    // that the flag or the call is not supported, lead on to the other ways below; any other error
    // is final.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return MoveResult::Done;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return MoveFailure();
    }
#endif
    // File systems without RENAME_NOREPLACE: a hard link cannot replace anything either.
    if (!isFolder && ::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return MoveResult::Done;
    }
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        // lstat succeeded and so left no cause in errno; setting it by hand makes MoveFailure note
        // EEXIST and return TargetExists.
        errno = EEXIST;
        return MoveFailure();
    }
    return ::rename(source.c_str(), target.c_str()) == 0 ? MoveResult::Done : MoveFailure();
}

MoveResult MoveOntoEmptyFolder(std::string_view from, std::string_view to) {
    // rename itself refuses (ENOTEMPTY) a folder that filled up meanwhile.
    return ::rename(Native(from).c_str(), Native(to).c_str()) == 0 ? MoveResult::Done
                                                                   : MoveFailure();
}

bool HardLink(std::string_view existing, std::string_view newName) {
    // AT_SYMLINK_FOLLOW gives the new name to the file a symbolic link leads to, not to the link
    // itself.
    if (::linkat(AT_FDCWD, Native(existing).c_str(), AT_FDCWD, Native(newName).c_str(),
                 AT_SYMLINK_FOLLOW) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool RemoveFile(std::string_view path, bool* missing) {
    if (missing != nullptr) {
        *missing = false;
    }
    if (::unlink(Native(path).c_str()) == 0) {
        return true;
    }
    // NoteSystemError only reads errno, so the ENOENT test below still sees the error of unlink.
    NoteSystemError();
    if (missing != nullptr) {
        *missing = errno == ENOENT;
    }
    return false;
}

bool RemoveFolder(std::string_view path) {
    if (::rmdir(Native(path).c_str()) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool MakeFolder(std::string_view path, unsigned mode) {
    if (::mkdir(Native(path).c_str(), static_cast<mode_t>(mode)) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool SetMode(std::string_view path, unsigned mode) {
    if (::chmod(Native(path).c_str(), static_cast<mode_t>(mode)) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

std::optional<std::string> ReadLink(std::string_view path) {
    const std::string native = Native(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return std::nullopt;
    }
    // One byte more than lstat's size: a 5-byte target gets a 6-byte buffer. A count of 6 would
    // then mean that the link has changed since and may be cut short, so nothing is returned.
    std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(native.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
        return std::nullopt;
    }
    link.resize(static_cast<std::size_t>(n));
    return link;
}

bool MakeLink(std::string_view target, std::string_view linkPath) {
    // The target is stored as given; the system resolves a relative one from the link's folder,
    // not from the working folder.
    if (::symlink(std::string(target).c_str(), Native(linkPath).c_str()) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool CanWriteInto(std::string_view folder) {
    // Changing the names in a folder takes search permission (X_OK) besides write permission.
    // access checks for the real user, not the effective one.
    return ::access(Native(folder).c_str(), W_OK | X_OK) == 0;
}

bool CanChangeFolder(std::string_view folder) {
    return ::access(Native(folder).c_str(), R_OK | W_OK | X_OK) == 0;
}

bool ListFolder(std::string_view folder, std::vector<std::string>& names) {
    // Cleared first, so no earlier names remain even when the folder cannot be opened. The new
    // names come in the system's order, unsorted.
    names.clear();
    DIR* dir = ::opendir(folder.empty() ? "." : Native(folder).c_str());
    if (dir == nullptr) {
        NoteSystemError();
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    return true;
}

bool SameEntry(std::string_view a, std::string_view b) {
    const auto first = StatusOf(a);
    const auto second = StatusOf(b);
    // A node number is unique only within its device, so both must match. Links are followed, so a
    // link and its target count as the same entry; a path that leads nowhere gives false, even
    // against itself.
    return first && second && first->device == second->device && first->node == second->node;
}

std::string CanonicalForm(std::string_view path) {
    std::string native(path);
    // A typed backslash counts as a separator here, unlike in Native, which keeps it as part of a
    // name.
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (native.empty()) {
        return native;
    }
    if (native.front() != '/') {
        native = WorkingFolder() + "/" + native;
    }
    // The longest leading part that exists is resolved by the system (links, "..", "."); the
    // rest, which does not exist yet, is cleaned by hand.
    std::string head = native;
    std::string tail;
    // Moves names from the end of head to the front of tail until realpath accepts head. If only
    // /a exists, /a/x/y splits into /a and x/y; if /a is a link to /b, the result is /b/x/y.
    while (!head.empty()) {
        char* resolved = ::realpath(head.c_str(), nullptr);
        if (resolved != nullptr) {
            std::string result = resolved;
            std::free(resolved);
            if (!tail.empty()) {
                // A resolved path ends in a slash only when it is the root, which must not get a
                // second one.
                result += (result.back() == '/' ? "" : "/") + tail;
            }
            native = result;
            break;
        }
        const std::size_t slash = head.find_last_of('/');
        // No leading part below the root could be resolved, so `native` stays whole and only the
        // cleaning below applies.
        if (slash == std::string::npos || slash == 0) {
            break;
        }
        tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + tail;
        head.resize(slash);
    }
    std::vector<std::string> parts;
    std::size_t at = 0;
    // Collects the names between slashes, skipping empty ones and "."; ".." takes back the name
    // before it and does nothing at the root. /b/x/../y/ becomes /b/y.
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

std::string WorkingFolder() {
    // Given no buffer, getcwd allocates one of the right size, which has to be freed here.
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return ".";
    }
    std::string folder = cwd;
    std::free(cwd);
    return folder;
}

long CurrentProcessId() {
    return static_cast<long>(::getpid());
}

bool ProcessIsGone(long pid) {
    // Signal 0 delivers nothing and only checks the process. ESRCH alone proves it gone; EPERM,
    // for one, means it runs under another user. Ids of 0 and below address groups of processes,
    // so they give false without asking.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string ExecutablePath() {
    char buffer[4096];
    // readlink writes no ending null, so the text is built from the count. Where there is no
    // /proc, as on macOS, the result is empty.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string HomeFolder() {
    // sysconf gives -1 when it knows no limit; 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir) {
        // pw_dir points into `buffer`, so it is copied into the returned string before the buffer
        // goes away.
        return result->pw_dir;
    }
    return {};
}

std::string LocalAppDataFolder() {
    return {};
}

std::tm LocalTime(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    return local;
}

std::string MakeTemporaryFolder(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR gives /tmp. mkdtemp replaces the six X's in place and makes the
    // folder for this user only (0700), so `pattern` ends up as its path.
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        NoteSystemError();
        return {};
    }
    return pattern;
}

char* AllocateLarge(std::size_t bytes) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (bytes < kHugePage) {
        return static_cast<char*>(std::malloc(bytes));
    }
    // aligned_alloc wants a size that is a multiple of the alignment, and huge pages come whole: 3
    // MiB is rounded up to 4 MiB. FreeLarge can free this block and a malloc one alike.
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    auto* p = static_cast<char*>(std::aligned_alloc(kHugePage, rounded));
#if defined(MADV_HUGEPAGE)
    if (p != nullptr) {
        ::madvise(p, rounded, MADV_HUGEPAGE); // a hint; ignored where unsupported
    }
#endif
    return p;
}

void FreeLarge(char* p) {
    std::free(p);
}

FolderLock::FolderLock(std::string_view folder) {
    const int fd = ::open(Native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // Without a descriptor there is no lock to take: held_ stays true and handle_ stays -1, so
        // the destructor closes nothing.
        return;
    }
    handle_ = fd;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            // LOCK_NB makes flock fail at once with EWOULDBLOCK when the lock is taken elsewhere.
            // Any other error, such as a file system without locks, leaves held_ true.
            held_ = errno != EWOULDBLOCK;
            break;
        }
    }
}

FolderLock::~FolderLock() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_)); // lets the lock go
    }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void SetStdoutBinary() {}

bool WatchQuitRequests(std::function<void()> onQuit) {
    const std::lock_guard lock(g_quitMutex);
    g_onQuit = std::move(onQuit);
    // The pair and its thread are made once and kept; a later call only swaps the function and
    // installs the handlers again.
    if (g_quitPipe[1] < 0) {
        // Both ends of a socket pair can read and write, so the handler may write to [0] while the
        // thread reads from [1]; a pipe would fix the ends the other way round.
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_quitPipe) != 0) {
            NoteSystemError();
            // Back to -1, so that a later call tries again.
            g_quitPipe[0] = g_quitPipe[1] = -1;
            g_onQuit = nullptr;
            return false;
        }
        // The thread waits for the process's end; it holds nothing that needs cleaning up.
        std::thread(WatchQuitPipe, g_quitPipe[1]).detach();
    }
    // Comes after the pair exists, because the handler writes to it.
    InstallQuitHandlers(OnQuitSignal);
    return true;
}

void StopWatchingQuitRequests() {
    const std::lock_guard lock(g_quitMutex);
    g_onQuit = nullptr;
    // Without a pair the handlers were never installed, so the signals are left as they are. The
    // pair and the thread stay for a later WatchQuitRequests.
    if (g_quitPipe[1] >= 0) {
        InstallQuitHandlers(SIG_DFL); // the signals end the process again
    }
}

} // namespace vorlane::sys

#endif
