#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ReportSink.h"
#include "support/System.h"

namespace vorlane {

class FileFaults;

// The record a migration or an import keeps in the draft root while it runs, so that a run cut
// off (the process killed, the machine stopped) is put right by the next start: every draft
// folder wholly in its old or its new place and the catalogs pointing at where it is.
//
// It is written before the first folder moves, naming every move the run may make with the
// meta document as it was; and again before the first catalog is written, naming the moves
// that were made and every catalog's old and new bytes. It is deleted once the run is done.
struct MigrationJournal {
    struct Move {
        std::string from; // the draft's folder before the run
        std::string to;   // where the run puts it (the same folder for a draft linked in place)
        std::string metaBytes; // its meta document as it was
    };
    struct Catalog {
        std::string path;
        std::string oldBytes;
        std::string newBytes;
    };
    bool committing = false; // every move is made; the catalogs are being written
    std::vector<Move> moves;
    std::vector<Catalog> catalogs;
};

// The journal of a draft root: a hidden file in it.
std::string MigrationJournalPath(std::string_view draftRoot);

// Writes the journal atomically (and durably); false when it cannot be written.
bool WriteMigrationJournal(std::string_view draftRoot, const MigrationJournal& journal,
                           FileFaults* faults = nullptr);

// The journal of the root, or nothing when there is none or it does not read as one.
std::optional<MigrationJournal> ReadMigrationJournal(std::string_view draftRoot);

// Holds the draft root for one migration, across processes: a run takes it before it touches
// the root and keeps it until it is done, and the recovery never acts on a root a live run holds.
class MigrationRootLock {
public:
    explicit MigrationRootLock(std::string_view draftRoot);
    ~MigrationRootLock();
    MigrationRootLock(const MigrationRootLock&) = delete;
    MigrationRootLock& operator=(const MigrationRootLock&) = delete;

    // False when another run (of this or another process) holds the root. A root that cannot
    // be opened counts as held by nobody.
    bool held() const { return lock_.held(); }

private:
    sys::FolderLock lock_;
};

// How the recovery of a root ended.
enum class RecoveryOutcome {
    NothingToDo, // no journal
    Busy,        // a live run holds the root; its journal is its own
    Completed,   // the run had made every move: the catalogs now hold its result
    RolledBack,  // every draft is back in its old folder and the catalogs as before
    Failed,      // something could not be put right; the journal stays for the next try
};

// Completes or rolls back a migration or import of the root that was cut off, and reports what
// it did. For a caller that does not hold the root's lock already: it takes it itself. Its moves
// and writes meet the faults a test injects (support/FileFaults.h).
RecoveryOutcome RecoverInterruptedMigration(std::string_view draftRoot, ReportSink& reports,
                                            FileFaults* faults = nullptr);

// The same for a caller that holds the root's lock.
RecoveryOutcome RecoverInterruptedMigrationLocked(std::string_view draftRoot, ReportSink& reports,
                                                  FileFaults* faults = nullptr);

} // namespace vorlane
