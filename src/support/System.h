#pragma once

// The operating system as the rest of Vorlane sees it: every call into POSIX or Win32 goes
// through these functions (SystemPosix.cpp, SystemWin32.cpp), and no other file of the engine
// includes a system header. Paths cross as UTF-8 texts in the platform's form (NativePath: on
// POSIX a "\\" inside a listed name is part of that name); the Windows side turns them into
// UTF-16 only at its own calls and takes either separator. Files are always opened in binary: a
// draft holds CRLF and may hold 0x1A, which a text-mode read on Windows would change or stop at.
//
// Every call that fails records its cause with NoteSystemError() on the calling thread.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::sys {

enum class EntryKind { Missing, File, Folder, Link, Other };

// What the system tells of one entry.
struct EntryStatus {
    EntryKind kind = EntryKind::Missing;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // since 1970, UTC
    std::int64_t accessedNs = 0;
    // Permission bits as POSIX gives them; on Windows 0666, or 0444 for a read-only entry
    // (folders 0777).
    unsigned mode = 0;
    // The file it is: device and node on POSIX, volume serial and file index on Windows.
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    bool ownedByUs = true;
};

// The entry at the path; links followed or not. Nothing when there is none (a question, so
// the cause of an earlier failure is left as it was).
std::optional<EntryStatus> StatusOf(std::string_view path, bool followLinks = true);
// The entry an open file descriptor refers to.
std::optional<EntryStatus> StatusOfOpen(int fd);

// ---- Open files (plain int descriptors on both systems) ----

// Opens an existing file for reading (binary, not inherited by children); -1 on failure.
int OpenForReading(std::string_view path);
// Creates a new file for writing (binary), never opening one that exists; -1 on failure.
int CreateNewFile(std::string_view path, unsigned mode);
// Opens a file for writing at its end (made when missing, with `mode`): every write lands after
// what the file holds, also when another process appends too. -1 on failure (cause noted).
int OpenForAppending(std::string_view path, unsigned mode);
// Reads up to `size` bytes; the count, 0 at the end, -1 on an error (interruptions retried).
long long ReadSome(int fd, char* into, std::size_t size);
// Writes up to `size` bytes; the count written or -1 on an error (interruptions retried).
long long WriteSome(int fd, const char* bytes, std::size_t size);
// Moves the read position; false on an error.
bool SeekTo(int fd, std::uint64_t offset);
// Cuts a file open for writing to nothing and moves its position to the start; false on an
// error.
bool EmptyOpenFile(int fd);
// Closes; false when the system reports an error (a delayed write failing).
bool CloseFile(int fd);
// Makes what was written durable (fsync, FlushFileBuffers).
bool SyncFile(int fd);
// Makes an existing file's bytes durable without writing to it.
bool SyncExistingFile(std::string_view path);
// Starts written bytes on their way to disk without waiting, and with `durable` waits for what
// was written so far; a hint where the system has no such call.
void StartWriteback(int fd, std::uint64_t offset, std::uint64_t size, bool durable);
// Sets the permission bits of an open file (Windows: only whether it is read-only).
bool SetOpenFileMode(int fd, unsigned mode);
// Gives an open file the access and modification times of a status.
bool SetOpenFileTimes(int fd, const EntryStatus& times);

// ---- Names ----

// Makes the folder's list of names durable (a rename or a new name in it); nothing on Windows,
// where the rename itself is written through.
void SyncFolder(std::string_view folder);
// Renames a file over the target, replacing it in one step (the target keeps either its old
// bytes or the new ones); false, both as they were, on failure.
bool RenameOver(std::string_view from, std::string_view to);

enum class MoveResult {
    Done,
    TargetExists, // something is at the target (or a folder target is not empty)
    OtherVolume,  // a rename cannot cross file systems
    Failed,
};
// Renames a file or folder and never replaces what is at the target.
MoveResult MoveNoReplace(std::string_view from, std::string_view to, bool isFolder);
// Renames a folder onto an empty folder, which it replaces; TargetExists when that is no longer
// empty.
MoveResult MoveOntoEmptyFolder(std::string_view from, std::string_view to);
// Gives the file a second name (a hard link); false where the file system cannot.
bool HardLink(std::string_view existing, std::string_view newName);
// Deletes a file or a link (not a folder). `missing` tells a failure because nothing was there.
bool RemoveFile(std::string_view path, bool* missing = nullptr);
// Deletes an empty folder.
bool RemoveFolder(std::string_view path);
// Makes one folder (its parent must exist).
bool MakeFolder(std::string_view path, unsigned mode);
// Sets the permission bits of an entry (Windows: only whether it is read-only).
bool SetMode(std::string_view path, unsigned mode);
// The target of a symbolic link; nothing when it is none (or the system has none).
std::optional<std::string> ReadLink(std::string_view path);
// Makes a symbolic link; false where the system cannot.
bool MakeLink(std::string_view target, std::string_view linkPath);
// True when this process may make and remove entries in the folder.
bool CanWriteInto(std::string_view folder);
// True when this process may list, add to and remove from the folder.
bool CanChangeFolder(std::string_view folder);
// The names inside a folder without "." and ".."; false when it cannot be listed.
bool ListFolder(std::string_view folder, std::vector<std::string>& names);
// True when both paths reach one existing entry.
bool SameEntry(std::string_view a, std::string_view b);

// The absolute form of a path that names the same entry however it was typed.
std::string CanonicalForm(std::string_view path);
// The process's working folder.
std::string WorkingFolder();

// ---- The process and its surroundings ----

long CurrentProcessId();
// True only when the system says no process with this id runs (a process that runs or that
// cannot be asked about is taken as running).
bool ProcessIsGone(long pid);
// The running executable's full path; empty when it cannot be told.
std::string ExecutablePath();
// The user's home folder (POSIX: from the password database, so no variable steers it).
std::string HomeFolder();
// Windows' folder for local application data ("C:\Users\<name>\AppData\Local"); empty
// elsewhere.
std::string LocalAppDataFolder();
// The local time of a moment.
std::tm LocalTime(std::time_t when);

// A fresh folder of its own under the system's temporary folder; empty on failure.
std::string MakeTemporaryFolder(std::string_view prefix);

// Memory for a whole large file: huge pages asked for where the system has them. Free with
// FreeLarge.
char* AllocateLarge(std::size_t bytes);
void FreeLarge(char* p);

// An exclusive lock on a folder for this process, held while the object lives: flock on the
// folder on POSIX, LockFileEx on a hidden lock file inside it on Windows.
class FolderLock {
public:
    explicit FolderLock(std::string_view folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // False only when another process holds the lock; true also where no lock could be taken.
    bool held() const { return held_; }

private:
    std::intptr_t handle_ = -1;
    bool held_ = true;
};

// The program's arguments as UTF-8 texts: argv as given on POSIX; on Windows the UTF-16 command
// line, so a Chinese path typed in any console code page arrives whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Console output in bytes as given: on Windows stdout and stderr stop turning "\n" into "\r\n",
// so what the tool prints is the same on every system.
void SetStdoutBinary();

// Has `onQuit` called, on a thread of its own, each time the session ends or Ctrl+C is pressed:
// SIGTERM and SIGINT on POSIX; Ctrl+C, Ctrl+Break and the console's close, log-off and
// shut-down events on Windows (where a closing console ends the process once the handler
// returns, so that handler waits for StopWatchingQuitRequests). False where the system gives no
// such notice. A later call replaces the function.
bool WatchQuitRequests(std::function<void()> onQuit);
// Once this returns the function is never called again.
void StopWatchingQuitRequests();

} // namespace vorlane::sys
