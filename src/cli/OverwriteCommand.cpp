#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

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

    // One track per SRT file, in the order given. The files are parsed on two threads, the
    // second half beside the first; what is wrong is told for the first file it concerns.
    std::vector<std::optional<std::string>> bytes;
    for (const std::string& srt : srtFiles) {
        bytes.push_back(ReadFileBytes(srt));
    }
    std::vector<TrackSnapshot> snapshots(bytes.size());
    const auto parse = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (bytes[i]) {
                snapshots[i] = ParseSrt(*bytes[i]);
            }
        }
    };
    const std::size_t half = bytes.size() / 2;
    auto secondHalf = std::async(std::launch::async, parse, half, bytes.size());
    parse(0, half);
    secondHalf.get();
    TrackStore store;
    for (std::size_t i = 0; i < srtFiles.size(); ++i) {
        if (!bytes[i]) {
            std::cerr << "vorlane-cli: cannot read " << srtFiles[i] << "\n";
            return kExitFailure;
        }
        if (snapshots[i].empty()) {
            // Writing it would wipe the draft's subtitles for nothing.
            std::cerr << "vorlane-cli: no subtitles in " << srtFiles[i] << "\n";
            return kExitFailure;
        }
        store.Insert(store.Count() + 1, std::move(snapshots[i]));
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
