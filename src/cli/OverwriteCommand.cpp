#include <iostream>

#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliReporter.h"
#include "drafts/DraftFolder.h"
#include "drafts/Overwrite.h"
#include "subtitles/SrtImport.h"
#include "support/Files.h"

namespace vorlane::cli {
namespace {

int RunOverwrite(const std::vector<std::string>& argv) {
    CliArgs args(argv, {"--srt", "--backup-dir"}, {});
    if (!args.ok()) {
        return UsageError("overwrite", args.error());
    }
    if (args.positional().size() != 1) {
        return UsageError("overwrite", "overwrite takes exactly one DRAFT_FILE");
    }
    const std::vector<std::string> srtFiles = args.Values("--srt");
    if (srtFiles.empty()) {
        return UsageError("overwrite", "overwrite needs at least one --srt FILE");
    }
    const std::string& draft = args.positional()[0];
    const std::string backupFolder = args.Value("--backup-dir").value_or(ProgramFolder());

    // One track per SRT file, in the order given.
    TrackStore store;
    for (const std::string& srt : srtFiles) {
        const auto bytes = ReadFileBytes(srt);
        if (!bytes) {
            std::cerr << "vorlane-cli: cannot read " << srt << "\n";
            return kExitFailure;
        }
        TrackSnapshot snapshot = ParseSrt(*bytes);
        if (snapshot.empty()) {
            // Writing it would wipe the draft's subtitles for nothing.
            std::cerr << "vorlane-cli: no subtitles in " << srt << "\n";
            return kExitFailure;
        }
        store.Insert(store.Count() + 1, std::move(snapshot));
    }

    CliReporter reporter;
    const std::string name = BaseName(ParentPath(draft));
    if (IsDraftLocked(draft)) {
        reporter.Report("草稿：" + name + std::string(kOverwriteLocked));
        return kExitFailure;
    }
    RestoreRecord record;
    const OverwriteOutcome outcome =
        OverwriteDraft(name, draft, store, backupFolder, reporter, record);
    return outcome == OverwriteOutcome::Written ? kExitOk : kExitFailure;
}

const CommandRegistration kRegistration({
    "overwrite",
    "overwrite DRAFT_FILE --srt A.srt [--srt B.srt ...] [--backup-dir DIR]",
    "Writes the SRT files (one text track each, in order) into a draft's timeline document, "
    "keeping its previous state in its backup history in DIR (default: the program folder; see "
    "restore --list).",
    RunOverwrite,
});

} // namespace
} // namespace vorlane::cli
