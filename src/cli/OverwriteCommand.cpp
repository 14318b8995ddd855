#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliReporter.h"
#include "drafts/DraftFolder.h"
#include "drafts/DraftReader.h"
#include "drafts/Overwrite.h"
#include "subtitles/SubtitleImport.h"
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

    // One track per subtitle file, in the order given. The files are read on two threads, the
    // second half beside the first; what is wrong is told for the first file it concerns.
    std::vector<SubtitleFileRead> reads(srtFiles.size());
    const auto parse = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            reads[i] = ReadSubtitleFile(srtFiles[i]);
        }
    };
    const std::size_t half = srtFiles.size() / 2;
    auto secondHalf = std::async(std::launch::async, parse, half, srtFiles.size());
    parse(0, half);
    secondHalf.get();
    CliReporter reporter;
    TrackStore store;
    for (std::size_t i = 0; i < srtFiles.size(); ++i) {
        const std::string fileName =
            SourcePrefixOf(SourceKind::File) + BaseNameWithoutExtension(srtFiles[i]);
        if (reads[i].outcome == SubtitleReadOutcome::Unreadable) {
            std::cerr << "vorlane-cli: cannot read " << srtFiles[i] << "\n";
            return kExitFailure;
        }
        if (SubtitleReadFailed(reads[i])) {
            reporter.Report(fileName + SubtitleReadReport(reads[i]));
            return kExitFailure;
        }
        if (reads[i].snapshot.empty()) {
            // Writing it would wipe the draft's subtitles for nothing.
            std::cerr << "vorlane-cli: no subtitles in " << srtFiles[i] << "\n";
            return kExitFailure;
        }
        // Only what is worth telling: another encoding, or cues left out.
        if (reads[i].encoding != "UTF-8" || !reads[i].unreadTimeLines.empty()) {
            reporter.Report(fileName + SubtitleReadReport(reads[i]));
        }
        store.Insert(store.Count() + 1, std::move(reads[i].snapshot));
    }

    const std::string name = BaseName(ParentPath(draft));
    if (!IsFile(draft) || !CanReadFile(draft)) {
        std::cerr << "vorlane-cli: cannot read " << draft << "\n";
        return kExitFailure;
    }
    if (IsDraftLocked(draft)) {
        reporter.Report("草稿：" + name + std::string(kOverwriteLocked));
        return kExitFailure;
    }
    RestoreRecord record;
    const OverwriteOutcome outcome =
        OverwriteDraft(name, draft, store, backupFolder, reporter, record);
    if (outcome == OverwriteOutcome::Unparsable) {
        // The reader tells why, in the words a read of the same file uses.
        ReadDraftFile(draft, "草稿：" + name, reporter);
    }
    return outcome == OverwriteOutcome::Written ? kExitOk : kExitFailure;
}

const CommandRegistration kRegistration({
    "overwrite",
    "overwrite DRAFT_FILE --srt A.srt [--srt B.vtt ...] [--backup-dir DIR]",
    "Writes the subtitle files (.srt, .vtt, .ass, .ssa or .lrc; one text track each, in order) "
    "into a draft's timeline document, "
    "keeping its previous state in its backup history in DIR (default: the program folder; see "
    "restore --list).",
    RunOverwrite,
});

} // namespace
} // namespace vorlane::cli
