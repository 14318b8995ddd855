#include <iostream>

#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliReporter.h"
#include "core/JsonDoc.h"
#include "drafts/Backup.h"
#include "drafts/DraftLock.h"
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

// Prints the states of the draft's history, newest first, numbered as --to counts them.
void PrintHistory(const std::vector<BackupState>& states) {
    for (std::size_t i = 0; i < states.size(); ++i) {
        std::cout << (i + 1) << '\t' << states[i].size << " bytes"
                  << (states[i].firstOfRun ? "\tbefore the first overwrite of a run" : "") << '\t'
                  << states[i].path << '\n';
    }
}

int RunRestore(const std::vector<std::string>& argv) {
    CliArgs args(argv, {"--backup-dir", "--to"}, {"--list"});
    const auto to = args.IntValue("--to");
    if (!args.ok()) {
        return UsageError("restore", args.error());
    }
    if (args.positional().size() != 1) {
        return UsageError("restore", "restore takes exactly one DRAFT_FILE");
    }
    if (to && args.Has("--list")) {
        return UsageError("restore", "--list and --to exclude each other");
    }
    if (to && *to < 1) {
        return UsageError("restore", "--to takes a state number from 1 (the newest)");
    }
    const std::string& draft = args.positional()[0];
    const std::string backupFolder = args.Value("--backup-dir").value_or(ProgramFolder());
    CliReporter reporter;
    const RestoreRecord::Target target{BaseName(ParentPath(draft)), draft};
    // Held from the listing on: what is listed is what a restore puts back.
    const DraftLock lock(backupFolder, draft);
    if (!lock.held()) {
        reporter.Report(
            RestoreReport("草稿：", target.name, RestoreOutcome::Busy, {}, 0, kDraftBusy));
        return kExitFailure;
    }
    const std::vector<BackupState> states = ListBackups(backupFolder, draft);
    if (args.Has("--list")) {
        PrintHistory(states);
        std::cout.flush();
        return std::cout ? kExitOk : kExitFailure;
    }
    const std::size_t steps = to ? static_cast<std::size_t>(*to) : 1;
    if (states.empty()) {
        std::cerr << "vorlane-cli: no backup of " << draft << " in " << backupFolder << "\n";
        return kExitFailure;
    }
    if (steps > states.size()) {
        std::cerr << "vorlane-cli: the history of " << draft << " holds " << states.size()
                  << " states, not " << steps << "\n";
        return kExitFailure;
    }
    // A history belongs to a document's path; a different draft may have taken that path
    // since. A state whose draft id differs from the target's belongs to that other draft:
    // copying it would replace this draft's timeline with that one's.
    const std::string backupId = DraftId(states[steps - 1].path);
    const std::string draftId = DraftId(draft);
    if (!backupId.empty() && !draftId.empty() && backupId != draftId) {
        std::cerr << "vorlane-cli: backup " << steps << " of " << draft
                  << " belongs to another draft (id " << backupId << ")\n";
        return kExitFailure;
    }

    switch (RestoreDraftTo(target, steps, backupFolder, reporter)) {
    case RestoreOutcome::Restored:
        return kExitOk;
    case RestoreOutcome::NoBackup:
        std::cerr << "vorlane-cli: no backup of " << draft << " in " << backupFolder << "\n";
        return kExitFailure;
    case RestoreOutcome::CopyFailed:
    case RestoreOutcome::Busy:
        break;
    }
    std::cerr << "vorlane-cli: cannot restore " << draft << "; its backups stay in "
              << BackupHistoryFolder(backupFolder, draft) << "\n";
    return kExitFailure;
}

const CommandRegistration kRegistration({
    "restore",
    "restore DRAFT_FILE [--backup-dir DIR] [--list | --to N]",
    "Steps DRAFT_FILE back to its state before the last overwrite, from its backup history in "
    "DIR (default: the program folder); each restore steps one further back. --list prints the "
    "states, newest first; --to N puts state N back and takes it and the newer ones out of the "
    "history.",
    RunRestore,
});

} // namespace
} // namespace vorlane::cli
