#include <iostream>
#include <optional>

#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliReporter.h"
#include "core/SubtitleList.h"
#include "core/TrackSwitch.h"
#include "drafts/DraftReader.h"
#include "editing/BatchRules.h"
#include "subtitles/SubtitleImport.h"
#include "subtitles/SubtitleSaver.h"
#include "support/Files.h"

namespace vorlane::cli {
namespace {

std::optional<SubtitleFormat> FormatNamed(const std::string& name) {
    struct Named {
        const char* name;
        SubtitleFormat format;
    };
    static const Named kNames[] = {
        {"srt", SubtitleFormat::Srt},       {"ass", SubtitleFormat::Ass},
        {"bcc", SubtitleFormat::Bcc},       {"lrc", SubtitleFormat::Lrc},
        {"txt", SubtitleFormat::PlainText}, {"timed", SubtitleFormat::TimedText},
    };
    for (const auto& named : kNames) {
        if (name == named.name) {
            return named.format;
        }
    }
    return std::nullopt;
}

// The source a save would see after FILE was read: a subtitle file imported as the only track,
// anything else read as a draft's timeline document, whose canvas then sizes the ASS header.
// False when FILE could not be read; the reader has said why.
bool BuildSource(const std::string& path, SourceState& state, SubtitleList& list,
                 ReportSink& reports) {
    state.currentDraftName = BaseNameWithoutExtension(path);
    if (SubtitleKindOfPath(path)) {
        SubtitleFileRead read = ReadSubtitleFile(path);
        const bool failed = SubtitleReadFailed(read);
        ImportSubtitles(std::move(read), false, state, list, reports);
        return !failed;
    }
    state.currentDraftFile = path;
    ReadOutcome outcome = ReadOutcome::NoTracks;
    ReadHooks hooks;
    hooks.readEnded = [&outcome](ReadOutcome ended) { outcome = ended; };
    ReadSubtitles(SourceKind::File, path, state, list, reports, hooks);
    return !ReadFailed(outcome);
}

// Shows track `track` (clamped to the tracks there are), as the track selector would.
void ShowTrack(int track, SourceState& state, SubtitleList& list) {
    if (state.currentTrack == 0) {
        return;
    }
    NullReportSink quiet;
    SwitchTrack(ClampTrack(track, 1, state.store.Count()), state, list, quiet);
}

// The batch rules of a Vorlane config file on every track, as after a read with the option to
// apply them set; the shown track is loaded again.
int ApplyRules(const std::string& configPath, const std::string& className, SourceState& state,
               SubtitleList& list) {
    if (!IsFile(configPath)) {
        std::cerr << "vorlane-cli: cannot read the config " << configPath << "\n";
        return kExitFailure;
    }
    const std::string name = className.empty() ? std::string(BatchRules::kDefaultClass) : className;
    const RulesFromConfig applied = ApplyRulesFromConfig(state.store, configPath, name);
    if (!applied.configRead) {
        std::cerr << "vorlane-cli: cannot read the config " << configPath << "\n";
        return kExitFailure;
    }
    if (!applied.classFound && name != BatchRules::kDefaultClass) {
        std::cerr << "vorlane-cli: the config has no rule class '" << name << "'\n";
        return kExitFailure;
    }
    if (state.currentTrack > 0) {
        list.LoadTrack(state.store.Get(state.currentTrack));
    }
    return kExitOk;
}

int RunExport(const std::vector<std::string>& argv) {
    CliArgs args(argv, {"--format", "--track", "--out", "--rules", "--class"}, {"--keep-breaks"});
    const auto track = args.IntValue("--track");
    if (!args.ok()) {
        return UsageError("export", args.error());
    }
    if (args.positional().size() != 1) {
        return UsageError("export", "export takes exactly one FILE");
    }
    const auto formatName = args.Value("--format");
    if (!formatName) {
        return UsageError("export", "--format is required");
    }
    const auto format = FormatNamed(*formatName);
    if (!format) {
        return UsageError("export",
                          "unknown format '" + *formatName + "' (srt, ass, bcc, lrc, txt, timed)");
    }
    if (args.Value("--class") && !args.Value("--rules")) {
        return UsageError("export", "--class needs --rules CONFIG");
    }
    const std::string& path = args.positional()[0];
    if (!IsFile(path) || !CanReadFile(path)) {
        std::cerr << "vorlane-cli: cannot read " << path << "\n";
        return kExitFailure;
    }

    CliReporter reporter;
    SourceState state;
    SubtitleList list;
    if (!BuildSource(path, state, list, reporter)) {
        return kExitFailure;
    }
    if (const auto config = args.Value("--rules")) {
        const int shown = ApplyRules(*config, args.Value("--class").value_or(""), state, list);
        if (shown != kExitOk) {
            return shown;
        }
    }
    if (track) {
        ShowTrack(*track, state, list);
    }

    // A save of a list without rows writes nothing; the export says so and fails.
    if (list.RowCount() == 0) {
        std::cerr << "vorlane-cli: no subtitles in " << path << ", nothing written\n";
        return kExitFailure;
    }
    // Rows whose times a file cannot hold are never written, as a save writes none.
    if (const std::string invalid = InvalidRowsOf(*format, state, list); !invalid.empty()) {
        reporter.Report(state.sourcePrefix + state.currentDraftName + "  保存失败(" + invalid +
                        ")！");
        return kExitFailure;
    }
    RenderSettings settings;
    settings.keepLineBreaks = args.Has("--keep-breaks");
    const std::string file =
        EncodeSubtitleFile(*format, RenderForSave(*format, state, list, settings));

    if (const auto out = args.Value("--out")) {
        if (!WriteFileAtomic(*out, file)) {
            std::cerr << "vorlane-cli: cannot write " << *out << "\n";
            return kExitFailure;
        }
        return kExitOk;
    }
    std::cout.write(file.data(), static_cast<std::streamsize>(file.size()));
    std::cout.flush();
    return std::cout ? kExitOk : kExitFailure;
}

const CommandRegistration kRegistration({
    "export",
    "export FILE --format srt|ass|bcc|lrc|txt|timed [--track N] [--keep-breaks] [--out PATH] "
    "[--rules CONFIG [--class NAME]]",
    "Writes the subtitles of a draft's timeline document or a subtitle file (.srt, .vtt, .ass, "
    ".ssa, .lrc) as a save would "
    "(ASS with the default styles and fades); to PATH or stdout. With --rules, the ticked "
    "batch rules of a class (default 默认) in a Vorlane config file apply to every track first.",
    RunExport,
});

} // namespace
} // namespace vorlane::cli
