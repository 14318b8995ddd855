#include "drafts/DraftMover.h"
#include "drafts/Migration.h"
#include "drafts/MigrationJournal.h"
#include "drafts/MigrationSteps.h"
#include "support/Files.h"
#include "support/SystemError.h"

namespace vorlane {

using namespace migration;

void CommitMigration(bool importMode, const std::string& target, const std::string& draftRoot,
                     MigrationContext& context) {
    const Mode mode = importMode ? Mode::Import : Mode::Migrate;
    DraftMover mover(mode, target, context);
    std::vector<CatalogWork*> writes;
    for (const auto& work : context.catalogs) {
        if (!context.copyOnly && work->text != work->oldBytes) {
            writes.push_back(work.get());
        }
    }
    std::string failedPath;
    std::string failedCause;
    MigrationJournal commit;
    std::size_t written = 0; // catalogs holding their new text
    if (!writes.empty()) {
        // Before the first catalog is written, the journal names the moves that were made and
        // both texts of every catalog: a run cut off from here on is completed at the next start.
        commit.committing = true;
        for (const auto& work : context.catalogs) {
            for (const Pending& p : work->pending) {
                const Placement& placement = p.placement;
                if (placement.relink && (placement.moved || placement.metaWritten)) {
                    commit.moves.push_back(
                        {placement.oldFolder,
                         placement.moved ? placement.folder : placement.oldFolder,
                         placement.metaBytes});
                }
            }
        }
        for (const CatalogWork* work : writes) {
            commit.catalogs.push_back({work->path, work->oldBytes, work->text});
        }
        NoteSystemError(0);
        if (!WriteMigrationJournal(draftRoot, commit, context.faults)) {
            failedPath = writes.front()->path;
            failedCause = LastSystemErrorText();
        }
        for (; failedPath.empty() && written < writes.size(); ++written) {
            NoteSystemError(0);
            if (!mover.Write(writes[written]->path, writes[written]->text)) {
                failedPath = writes[written]->path;
                failedCause = LastSystemErrorText();
                break;
            }
        }
    }
    // A catalog that could not be written sends every draft of the run back. The journal
    // turns into a rollback's first: a rollback cut off or failing halfway is finished by the
    // next start as a rollback, never completed as the run.
    bool settled = true;
    std::vector<DraftOutcome> unrestored; // catalogs left holding their new text
    if (!failedPath.empty()) {
        commit.committing = false;
        if (!commit.moves.empty() || written > 0) {
            // The first one serves when this fails.
            WriteMigrationJournal(draftRoot, commit, context.faults);
        }
        for (std::size_t j = written; j-- > 0;) {
            NoteSystemError(0);
            if (!mover.Write(writes[j]->path, writes[j]->oldBytes)) {
                settled = false;
                unrestored.push_back(
                    {writes[j]->path,
                     Failure(mode, false,
                             WithCause("草稿列表未能还原") + std::string(kRetryAtStart)),
                     false,
                     {}});
            }
        }
    }
    for (auto work = context.catalogs.rbegin();
         !failedPath.empty() && work != context.catalogs.rend(); ++work) {
        for (auto it = (*work)->pending.rbegin(); it != (*work)->pending.rend(); ++it) {
            settled = mover.RollBack(it->placement) && settled;
            it->outcome.message = it->placement.message;
            it->outcome.ok = it->placement.ok;
            it->outcome.folder = it->placement.folder;
        }
    }
    for (const auto& work : context.catalogs) {
        for (Pending& p : work->pending) {
            Record(context, std::move(p.outcome));
        }
    }
    if (!failedPath.empty()) {
        Record(context, {failedPath,
                         Failure(mode, false,
                                 failedCause.empty() ? "草稿列表写入失败"
                                                     : "草稿列表写入失败：" + failedCause),
                         false,
                         {}});
    }
    for (DraftOutcome& outcome : unrestored) {
        Record(context, std::move(outcome));
    }
    context.catalogs.clear();
    // The journal goes only once every folder, meta document and catalog is as the run left
    // it or as it was before; otherwise the next start puts right what is left.
    if (settled) {
        DeleteFileAt(MigrationJournalPath(draftRoot));
    }
}
} // namespace vorlane
