#include <iostream>

#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliReporter.h"
#include "core/JsonDoc.h"
#include "drafts/Backup.h"
#include "support/Encoding.h"
#include "support/Files.h"

namespace vorlane::cli {
namespace {

// The draft id of a timeline document, empty when it cannot be read.
std::string DraftId(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    JsonDoc doc;
    if (!bytes || !doc.Parse(Utf8ToText(*bytes)) || !doc.IsString("id")) {
        return {};
    }
    return doc.GetText("id");
}

int RunRestore(const std::vector<std::string>& argv) {
    CliArgs args(argv, {"--backup-dir"}, {});
    if (!args.ok()) {
        return UsageError("restore", args.error());
    }
    if (args.positional().size() != 1) {
        return UsageError("restore", "restore takes exactly one DRAFT_FILE");
    }
    const std::string& draft = args.positional()[0];
    const std::string backupFolder = args.Value("--backup-dir").value_or(ProgramFolder());
    const std::string backup = BackupPath(backupFolder);
    if (!IsFile(backup)) {
        std::cerr << "vorlane-cli: no backup in " << backupFolder << "\n";
        return kExitFailure;
    }
    // The command line has no memory of which draft the backup came from. A backup whose
    // draft id differs from the target's belongs to another draft: copying it would replace
    // this draft's timeline with that one's.
    const std::string backupId = DraftId(backup);
    const std::string draftId = DraftId(draft);
    if (!backupId.empty() && !draftId.empty() && backupId != draftId) {
        std::cerr << "vorlane-cli: the backup in " << backupFolder
                  << " belongs to another draft (id " << backupId << ")\n";
        return kExitFailure;
    }

    CliReporter reporter;
    RestoreRecord record;
    record.Set(BaseName(ParentPath(draft)), draft);
    switch (RestoreDraft(record, backupFolder, reporter)) {
    case RestoreOutcome::Restored:
        return kExitOk;
    case RestoreOutcome::NoBackup:
        std::cerr << "vorlane-cli: no backup in " << backupFolder << "\n";
        return kExitFailure;
    case RestoreOutcome::CopyFailed:
        break;
    }
    std::cerr << "vorlane-cli: cannot restore " << draft << "; the backup stays in " << backupFolder
              << "\n";
    return kExitFailure;
}

const CommandRegistration kRegistration({
    "restore",
    "restore DRAFT_FILE [--backup-dir DIR]",
    "Puts the backup left by the last overwrite (draft_content.json in DIR, default: the "
    "program folder) back over DRAFT_FILE and deletes it.",
    RunRestore,
});

} // namespace
} // namespace vorlane::cli
