#include "drafts/MigrationJournal.h"

#include "core/JianYingFiles.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/System.h"

namespace vorlane {
namespace {

constexpr std::string_view kJournalFile = ".vorlane-migration.journal";
// The reader accepts only this exact text, so a change to the field layout needs a new header or
// old journals would be misread.
constexpr std::string_view kHeader = "vorlane migration journal 1\n";

// Each field is its length in decimal, a line break, its bytes and a line break, so that any
// bytes (paths, whole documents) stand in it unchanged.
void PutField(std::string& out, std::string_view field) {
    // The state "moving", for example, is stored as a line holding 6 and then a line holding the
    // word.
    out += std::to_string(field.size());
    out += '\n';
    out += field;
    out += '\n';
}

// Holds only a view, so the journal's bytes must outlive the reader. A failed Next leaves at_
// unchanged and the following calls fail too, which lets callers read several fields before
// checking them together.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    std::optional<std::string> Next() {
        const std::size_t eol = text_.find('\n', at_);
        // At most twelve digits are accepted, which keeps the length within a 64-bit size_t.
        if (eol == std::string_view::npos || eol == at_ || eol - at_ > 12) {
            return std::nullopt;
        }
        std::size_t length = 0;
        for (std::size_t i = at_; i < eol; ++i) {
            if (text_[i] < '0' || text_[i] > '9') {
                return std::nullopt;
            }
            length = length * 10 + static_cast<std::size_t>(text_[i] - '0');
        }
        const std::size_t start = eol + 1;
        // Comparing with the remaining size first keeps start + length from wrapping. For a field
        // of 3 bytes at offset 0, start is 2, the closing line break must be at 5 and at_ moves to
        // 6.
        if (length > text_.size() - start || start + length >= text_.size() ||
            text_[start + length] != '\n') {
            return std::nullopt;
        }
        at_ = start + length + 1;
        return std::string(text_.substr(start, length));
    }

    bool AtEnd() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<std::string> BytesOf(const std::string& path) {
    return IsFile(path) ? ReadFileBytes(path) : std::nullopt;
}

} // namespace

std::string MigrationJournalPath(std::string_view draftRoot) {
    return JoinPath(draftRoot, kJournalFile);
}

bool WriteMigrationJournal(std::string_view draftRoot, const MigrationJournal& journal,
                           FileFaults* faults) {
    std::string out(kHeader);
    PutField(out, journal.committing ? "committing" : "moving");
    PutField(out, std::to_string(journal.moves.size()));
    for (const MigrationJournal::Move& move : journal.moves) {
        PutField(out, move.from);
        PutField(out, move.to);
        PutField(out, move.metaBytes);
    }
    PutField(out, std::to_string(journal.catalogs.size()));
    for (const MigrationJournal::Catalog& catalog : journal.catalogs) {
        PutField(out, catalog.path);
        PutField(out, catalog.oldBytes);
        PutField(out, catalog.newBytes);
    }
    PutField(out, "end");
    return WriteFileAtomic(MigrationJournalPath(draftRoot), out, faults);
}

std::optional<MigrationJournal> ReadMigrationJournal(std::string_view draftRoot) {
    const auto bytes = BytesOf(MigrationJournalPath(draftRoot));
    if (!bytes || !std::string_view(*bytes).starts_with(kHeader)) {
        return std::nullopt;
    }
    FieldReader fields(std::string_view(*bytes).substr(kHeader.size()));
    const auto count = [&fields]() -> std::optional<std::size_t> {
        const auto text = fields.Next();
        // Nine digits cap a count at 999999999. Nothing is reserved from it, so an overstated
        // count just fails at the first missing field.
        if (!text || text->empty() || text->size() > 9) {
            return std::nullopt;
        }
        std::size_t n = 0;
        for (const char c : *text) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        return n;
    };
    MigrationJournal journal;
    const auto state = fields.Next();
    if (!state || (*state != "moving" && *state != "committing")) {
        return std::nullopt;
    }
    journal.committing = *state == "committing";
    const auto moves = count();
    if (!moves) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < *moves; ++i) {
        auto from = fields.Next();
        auto to = fields.Next();
        auto meta = fields.Next();
        // Document texts may be empty but paths may not, since recovery moves folders by them.
        if (!from || !to || !meta || from->empty() || to->empty()) {
            return std::nullopt;
        }
        journal.moves.push_back({std::move(*from), std::move(*to), std::move(*meta)});
    }
    const auto catalogs = count();
    if (!catalogs) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < *catalogs; ++i) {
        auto path = fields.Next();
        auto oldBytes = fields.Next();
        auto newBytes = fields.Next();
        if (!path || !oldBytes || !newBytes || path->empty()) {
            return std::nullopt;
        }
        journal.catalogs.push_back({std::move(*path), std::move(*oldBytes), std::move(*newBytes)});
    }
    const auto end = fields.Next();
    // A journal cut short lacks "end", and bytes after it are refused as well; either way nothing
    // is recovered from it.
    if (!end || *end != "end" || !fields.AtEnd()) {
        return std::nullopt;
    }
    return journal;
}

MigrationRootLock::MigrationRootLock(std::string_view draftRoot) : lock_(NativePath(draftRoot)) {}

MigrationRootLock::~MigrationRootLock() = default;

RecoveryOutcome RecoverInterruptedMigration(std::string_view draftRoot, ReportSink& reports,
                                            FileFaults* faults) {
    if (draftRoot.empty()) {
        return RecoveryOutcome::NothingToDo;
    }
    // A run killed while writing its first journal or a catalog leaves a temporary file.
    RemoveDeadTemporaries(draftRoot);
    if (!IsFile(MigrationJournalPath(draftRoot))) {
        return RecoveryOutcome::NothingToDo;
    }
    const MigrationRootLock lock(draftRoot);
    if (!lock.held()) {
        return RecoveryOutcome::Busy;
    }
    return RecoverInterruptedMigrationLocked(draftRoot, reports, faults);
}

RecoveryOutcome RecoverInterruptedMigrationLocked(std::string_view draftRoot, ReportSink& reports,
                                                  FileFaults* faults) {
    const std::string path = MigrationJournalPath(draftRoot);
    if (draftRoot.empty() || !IsFile(path)) {
        return RecoveryOutcome::NothingToDo;
    }
    const auto journal = ReadMigrationJournal(draftRoot);
    if (!journal) {
        reports.Report("上次迁移中断，迁移记录无法读取：" + path);
        return RecoveryOutcome::Failed;
    }
    // Every move made: the run only had its catalogs left to write, so it is completed.
    bool allMoved = journal->committing;
    for (const MigrationJournal::Move& move : journal->moves) {
        allMoved =
            allMoved && (move.from == move.to || (IsFolder(move.to) && !IsFolder(move.from)));
    }
    bool ok = true;
    if (allMoved) {
        for (const MigrationJournal::Catalog& catalog : journal->catalogs) {
            const auto now = BytesOf(catalog.path);
            if (now && *now == catalog.oldBytes &&
                !WriteFileAtomic(catalog.path, catalog.newBytes, faults)) {
                ok = false;
            }
        }
    } else {
        for (auto it = journal->moves.rbegin(); it != journal->moves.rend(); ++it) {
            if (UndoInterruptedMove(it->from, it->to, faults) != TreeResult::Done) {
                ok = false;
                reports.Report("上次迁移中断，草稿未能移回：" + it->to);
                continue;
            }
            const std::string meta = JoinPath(it->from, kDraftMetaFile);
            if (IsFolder(it->from) && BytesOf(meta) != it->metaBytes &&
                !WriteFileAtomic(meta, it->metaBytes, faults)) {
                ok = false;
            }
        }
        for (const MigrationJournal::Catalog& catalog : journal->catalogs) {
            const auto now = BytesOf(catalog.path);
            if (now && *now == catalog.newBytes &&
                !WriteFileAtomic(catalog.path, catalog.oldBytes, faults)) {
                ok = false;
            }
        }
    }
    // Meta documents were written only while the journal named their folders.
    for (const MigrationJournal::Move& move : journal->moves) {
        RemoveDeadTemporaries(move.from);
        RemoveDeadTemporaries(move.to);
    }
    RemoveDeadTemporaries(draftRoot);
    if (!ok || !DeleteFileAt(path)) {
        reports.Report("上次迁移中断，未能全部恢复，下次启动时再试");
        return RecoveryOutcome::Failed;
    }
    reports.Report(allMoved ? "上次迁移中断，已完成迁移" : "上次迁移中断，已还原所有草稿");
    return allMoved ? RecoveryOutcome::Completed : RecoveryOutcome::RolledBack;
}

} // namespace vorlane
