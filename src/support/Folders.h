#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

class FileFaults;

// Folder helpers for moving and importing whole draft folders. Paths are UTF-8 texts; both "/"
// and "\" are accepted as separators, since JianYing's documents and the user's boxes mix them.
// The helpers that create, rename or copy take, last, the faults a test injects
// (support/FileFaults.h); none in the program's own calls.

// One entry of a listing: its name and the folder joined with that name. Both come from the same
// enumeration, so a caller never has to pair two listings by position.
struct FolderEntry {
    std::string name;
    std::string fullPath;
};

// The folders directly inside the folder, without "." and "..", in enumeration order. A missing
// folder gives nothing.
std::vector<FolderEntry> ListSubfolders(std::string_view folder);

// An entry of a folder, joined with "/" as given (a draft's folder in a target root is
// written so into JianYing's documents); the root "/" gives "/name".
std::string ChildPath(std::string_view folder, std::string_view name);

// The entries directly inside the folder that are not folders and match one of the patterns,
// which are split at "|" and use "*" (any run of characters) and "?" (one character). Letters are
// compared without regard to ASCII case, and "*.*" matches every name, as on Windows. Each
// pattern lists its matches in enumeration order, so a file matching two patterns is listed
// twice. One level only.
std::vector<FolderEntry> ListFiles(std::string_view folder, std::string_view patterns);

// True when the name matches one wildcard pattern ("*" and "?", ASCII case ignored).
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// Creates the folder and every missing folder above it (split at "/" and "\"). True when the
// folder exists afterwards. Paths shorter than three characters are left alone.
bool CreateFolderPath(std::string_view path, FileFaults* faults = nullptr);

// Moves one file and never replaces an existing target: a rename within one file system, else a
// copy whose size is checked before the source is deleted. False when the source is not a file,
// the target exists or any step fails; the source then stays where it was and no partial copy
// is left behind.
bool MoveFileTo(std::string_view source, std::string_view target, FileFaults* faults = nullptr);

// Deletes everything inside the folder, then the folder. Entries that are write-protected are
// made writable first; symbolic links are removed, never followed. Entries that still cannot be
// deleted are passed over. True when the folder itself is gone; false (nothing deleted) when the
// folder is missing.
bool DeleteFolderTree(std::string_view folder);

// The folder a dropped path stands for: the path itself when it is a folder, else the text before
// its last separator (empty when it has none).
std::string FolderOfDrop(std::string_view path);

// How a whole-folder move or copy ended.
enum class TreeResult {
    Done,          // the target holds the whole tree (and, for a move, the source is gone)
    SourceKept,    // moved and verified, but some of the source could not be deleted
    SourceMissing, // the source is not a folder
    TargetExists,  // something other than an empty folder is at the target
    TargetInside,  // the target lies inside the source
    CannotCreate,  // the target folder could not be created
    Failed,        // a rename, copy or check failed; the source is whole, the target as before
};

// Moves a folder with everything in it. A rename when source and target are on one file system;
// otherwise the tree is copied, every file is checked (present, same size) and only then is the
// source deleted. The target may be a missing folder (its parent must exist) or an empty one;
// anything else there is never merged into or replaced. On failure whatever was copied is
// removed and the source is left whole.
TreeResult MoveFolderTree(std::string_view source, std::string_view target,
                          FileFaults* faults = nullptr);

// Copies a folder with everything in it and checks every file (present, same size). Same target
// rules and clean-up as MoveFolderTree; the source is never changed.
TreeResult CopyFolderTree(std::string_view source, std::string_view target,
                          FileFaults* faults = nullptr);

// Puts back a move of source to target that was cut off (the process killed in the middle):
// afterwards the tree stands whole at source. A renamed tree goes back; a copy across file
// systems that was not finished is removed from the target (only entries the source also has,
// none larger than there, so nothing else is ever deleted); one that was finished, with the
// source partly deleted, completes the deletion and moves back. Done when the tree is whole
// at source (or was never there); Failed, both left as they are, when the two folders are not
// the halves of one move.
TreeResult UndoInterruptedMove(std::string_view source, std::string_view target,
                               FileFaults* faults = nullptr);

} // namespace vorlane
