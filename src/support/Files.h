#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

class FileFaults;

// Paths are UTF-8 texts. JianYing's documents and the user's settings mix "\" and "/"; on
// Linux and macOS both are accepted as separators. The helpers that write take, last, the
// faults a test injects (support/FileFaults.h); none in the program's own calls.

// The path with every backslash turned into the platform's separator ("/" outside Windows).
std::string NativePath(std::string_view path);

// Joins a folder and a name with the platform's separator (no doubled separator).
std::string JoinPath(std::string_view folder, std::string_view name);

// The platform's separator as a text: "/" on Linux and macOS, "\" on Windows.
std::string_view PathSeparator();

// True when an entry exists at the path and is not a folder.
bool IsFile(std::string_view path);

// True when an entry exists at the path and is a folder.
bool IsFolder(std::string_view path);

// Size in bytes of the file at the path, or nothing when it is not a readable file.
std::optional<std::uint64_t> FileSize(std::string_view path);

// Opens a file (not a folder) for reading, in binary: its descriptor and its size at this
// moment, or -1 when it cannot be opened. The caller reads it with sys::ReadSome and closes it
// with sys::CloseFile (support/System.h).
int OpenFileForReading(std::string_view path, std::uint64_t& size);

// What tells one state of a file from another without reading it: the file it is (device and
// node) and its size and modification time. Two equal identities taken around a read mean the
// read saw one state of the file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at the path (a link followed), or nothing when there is none.
std::optional<FileIdentity> IdentityOf(std::string_view path);

// True when the path names a file (not a folder) this process may open for reading.
bool CanReadFile(std::string_view path);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(std::string_view path);

// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it
// over the target, so the target is either the old file or the new one, never half-written.
// The target's permissions are kept when it exists. Returns false (target untouched) on any
// failure.
bool WriteFileAtomic(std::string_view path, std::string_view bytes, FileFaults* faults = nullptr);

// The process id in the name of a temporary file WriteFileAtomic or AtomicFileWriter made
// (".<name>.vorlane-<process id>-<number>.tmp"); 0 for any other name.
long TemporaryFileOwner(std::string_view name);

// Deletes the temporary files of our writers in the folder (not below it) whose process no
// longer runs: what a killed write left behind. Files of live processes (this one included)
// and every other name are left alone. Returns how many were deleted. Every atomic write
// does this for its own folder first.
int RemoveDeadTemporaries(std::string_view folder);

// Writes every byte to an open file descriptor, going on after interrupted and short writes;
// false on an error.
bool WriteAll(int fd, std::string_view bytes, FileFaults* faults = nullptr);

// A file written in pieces the way WriteFileAtomic writes it: into a temporary file beside the
// target, which replaces the target (keeping its permissions) only on Commit. Dropped without
// a trace when not committed. Its writes meet the faults it was made with, on whichever thread
// they happen.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(FileFaults* faults = nullptr) : faults_(faults) {}
    ~AtomicFileWriter() { Abandon(); }
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Starts a new temporary file for this target (dropping one begun before); false when it
    // cannot be made.
    bool Open(std::string_view path);
    // Appends to the temporary file; false (and false ever after) when that fails.
    bool Append(std::string_view bytes);
    // Empties the temporary file so it is written again from its start, forgetting a failed
    // Append before. A failure to empty it counts as a failed Append: Commit then fails,
    // telling its cause.
    void Rewind();
    // Flushes the temporary file to disk and renames it over the target; false, target
    // untouched, when anything failed.
    bool Commit();
    // Deletes the temporary file, if any.
    void Abandon();

private:
    static constexpr std::size_t kEarlyWritebackPiece = std::size_t{1} << 20;
    static constexpr std::uint64_t kDurableStep = std::uint64_t{32} << 20;

    FileFaults* faults_;
    std::string target_;
    std::string temp_;
    unsigned mode_ = 0644;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    int error_ = 0; // the cause of the failed Append, noted again by Commit
};

// Copies a file. With failIfExists an existing target is left alone and the call fails; else
// the target is replaced atomically. Returns true on success.
bool CopyFileTo(std::string_view source, std::string_view target, bool failIfExists = false,
                FileFaults* faults = nullptr);

// Gives the file at `existing` (a link followed to its file) a second name, `newName`, which
// must not exist; both names then reach the same bytes until one is replaced. Changes nothing
// and returns false where the file system cannot (another volume, no hard links), the file is
// no regular file or the new name is taken, and on its durable record failing.
bool LinkFile(std::string_view existing, std::string_view newName, FileFaults* faults = nullptr);

// Appends the bytes at the end of the file, creating it when missing. For logs: a process
// killed meanwhile may leave the last piece short, never the earlier content. False (cause
// recorded) when the file cannot be opened or written.
bool AppendToFile(std::string_view path, std::string_view bytes);

// Deletes a file; true when it is gone afterwards.
bool DeleteFileAt(std::string_view path);

// The extension of the last path component including its dot ("clip.final.mp4" gives ".mp4");
// empty when there is no dot, or when a separator or a space follows the last dot.
std::string ExtensionOf(std::string_view path);

// The last path component (after the last "/" or "\").
std::string BaseName(std::string_view path);

// The last path component without its extension.
std::string BaseNameWithoutExtension(std::string_view path);

// The text before the last "/" or "\" (empty when there is none).
std::string ParentPath(std::string_view path);

// The absolute form of a path that names the same file however it was typed: relative paths
// taken from the working folder, "." and ".." and links resolved as far as the path exists,
// separators made the platform's. Two paths to one file give one text (keys of per-file data).
std::string CanonicalPath(std::string_view path);

// The path written one way without asking the file system: the platform's separators, repeated
// separators and "." dropped, "name/.." taken out, no trailing separator (a root keeps its own).
// Two texts for one path as typed compare equal; links are not looked at.
std::string NormalPath(std::string_view path);

// True when both paths reach one existing file or folder (hard links, links, other spellings).
bool SameEntry(std::string_view a, std::string_view b);

// True when the path does not depend on the working folder: "/…" on POSIX; "C:\…" or a
// "\\server\…" share on Windows.
bool IsAbsolutePath(std::string_view path);

// Deletes an empty folder; false when it holds anything or cannot be deleted.
bool DeleteEmptyFolder(std::string_view path);

// Folder of the running executable, without a trailing separator.
std::string ProgramFolder();

// Tests point the program folder at a temporary folder; an empty text restores the real one.
void SetProgramFolderForTesting(std::string_view folder);

} // namespace vorlane
