#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace vorlane {

// What a test makes the file and folder helpers fail (Files.h, Folders.h): one write in turn,
// as on a full disk, renames as across file systems, and the copy, folder or rename of chosen
// paths. The helpers take it as their last argument and the engine's operations in their
// options; the program passes none, and then nothing is counted. One object may serve several
// threads at once (an overwrite's writer thread counts its pieces in the same count), so long
// as its tests of paths may be called from any of them.
class FileFaults {
public:
    // Which paths a fault hits, spelled as the helpers spell them.
    using PathTest = std::function<bool(const std::string& path)>;

    FileFaults() = default;
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    // The nth counted write from now on (1 = the next) fails the way a full disk or a refused
    // write does, its cause noted as a full disk; 0 makes none fail. The count starts again.
    // Counted as writes: making a temporary file, each piece written to a file, a rename that
    // puts a file or folder in place, and a second name.
    void FailNthWrite(int nth);
    // The writes counted since the last FailNthWrite (or since the object was made).
    int WritesCounted() const;

    bool crossDevice = false; // renames fail as across file systems (a copy follows)
    PathTest failCopy;        // true: copying this source file fails after its first piece
    PathTest failCreate;      // true: creating this folder fails
    PathTest failRename;      // true: renaming this source fails

    // For the helpers: counts one write; true when it is the one to fail, its cause noted.
    bool WriteFails();
    // For the helpers: whether the path's copy, creation or rename is to fail. The helper
    // notes the cause, where it has one to tell.
    bool CopyFails(const std::string& source) const { return failCopy && failCopy(source); }
    bool CreateFails(const std::string& folder) const { return failCreate && failCreate(folder); }
    bool RenameFails(const std::string& source) const { return failRename && failRename(source); }

private:
    std::atomic<int> counted_{0};
    std::atomic<int> failing_{0};
};

} // namespace vorlane
