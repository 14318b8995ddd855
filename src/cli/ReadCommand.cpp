#include <iostream>

#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliReporter.h"
#include "core/SubtitleList.h"
#include "core/TextCut.h"
#include "core/TrackSwitch.h"
#include "drafts/DraftReader.h"
#include "support/Files.h"

namespace vorlane::cli {
namespace {

void PrintTrack(const std::string& snapshot) {
    for (const auto line : CutText(snapshot, "\r\n")) {
        std::cout << line << '\n';
    }
}

int RunRead(const std::vector<std::string>& argv) {
    CliArgs args(argv, {"--track"}, {"--all"});
    const auto track = args.IntValue("--track");
    if (!args.ok()) {
        return UsageError("read", args.error());
    }
    if (args.positional().size() != 1) {
        return UsageError("read", "read takes exactly one FILE");
    }
    if (track && args.Has("--all")) {
        return UsageError("read", "--track and --all exclude each other");
    }
    const std::string& path = args.positional()[0];
    // Only whether it opens: the read streams the file, and a 100 MB draft read whole here
    // would cost more than the read itself.
    if (!CanReadFile(path)) {
        std::cerr << "vorlane-cli: cannot read " << path << "\n";
        return kExitFailure;
    }

    // A file named on the command line is read as a JSON file dropped on the list.
    CliReporter reporter;
    SourceState state;
    state.currentDraftName = BaseNameWithoutExtension(path);
    SubtitleList list;
    ReadOutcome outcome = ReadOutcome::NoTracks;
    ReadHooks hooks;
    hooks.readEnded = [&outcome](ReadOutcome ended) { outcome = ended; };
    const TrackRange range = ReadSubtitles(SourceKind::File, path, state, list, reporter, hooks);
    if (ReadFailed(outcome)) {
        return kExitFailure; // the report names the cause
    }
    if (range.current == 0) {
        return kExitOk;
    }
    if (args.Has("--all")) {
        for (int t = 1; t <= state.store.Count(); ++t) {
            std::cout << "== track " << t << "/" << state.store.Count() << '\n';
            PrintTrack(state.store.Get(t));
        }
    } else {
        PrintTrack(state.store.Get(ClampTrack(track.value_or(1), range.lower, range.upper)));
    }
    std::cout.flush();
    return std::cout ? kExitOk : kExitFailure;
}

const CommandRegistration kRegistration({
    "read",
    "read FILE [--track N | --all]",
    "Prints the subtitle tracks of a draft's timeline document (start||end||text per line).",
    RunRead,
});

} // namespace
} // namespace vorlane::cli
