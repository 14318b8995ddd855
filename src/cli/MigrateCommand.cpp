/*
 * Turns the command lines of migrate and import into a MigrationRequest and runs it. Both commands
 * check in the same order: parse errors, then exactly one ROOT, then the required options, so bad
 * usage returns before anything is moved. Both end in Finish, the one place here that calls
 * RunMigration. The registrations at the end put the two functions into the list that main
 * searches.
 */
#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliReporter.h"
#include "drafts/Migration.h"

namespace vorlane::cli {
namespace {

// Runs the request and turns the summary into the exit code: an empty box is bad usage, any
// draft that was not moved, copied or linked as asked is a failure.
int Finish(const MigrationRequest& request) {
    CliReporter reporter;
    const MigrationSummary summary = RunMigration(request, reporter);
    // Tested before the failure count, so a missing input gives the usage code whatever that count
    // holds.
    if (summary.inputMissing) {
        return kExitUsage;
    }
    return summary.failed > 0 ? kExitFailure : kExitOk;
}

int RunMigrate(const std::vector<std::string>& argv) {
    CliArgs args(argv, {"--to"}, {"--copy-only", "--sync"});
    if (!args.ok()) {
        return UsageError("migrate", args.error());
    }
    if (args.positional().size() != 1) {
        return UsageError("migrate", "migrate takes exactly one ROOT");
    }
    const auto target = args.Value("--to");
    if (!target) {
        return UsageError("migrate", "migrate needs --to TARGET");
    }
    // importMode keeps its default here; only RunImport sets it.
    MigrationRequest request;
    request.draftRoot = args.positional()[0];
    request.migrateTarget = *target;
    request.copyOnly = args.Has("--copy-only");
    request.sync = args.Has("--sync");
    return Finish(request);
}

int RunImport(const std::vector<std::string>& argv) {
    CliArgs args(argv, {"--from", "--to"}, {"--copy-only", "--align", "--sync"});
    if (!args.ok()) {
        return UsageError("import", args.error());
    }
    if (args.positional().size() != 1) {
        return UsageError("import", "import takes exactly one ROOT");
    }
    const auto from = args.Value("--from");
    const auto target = args.Value("--to");
    if (!from) {
        return UsageError("import", "import needs --from FOLDER");
    }
    // "import R --from F" stops here, while "import R --from F --align" goes on without a target.
    if (!target && !args.Has("--align")) {
        return UsageError("import", "import needs --to TARGET (or --align to import in place)");
    }
    MigrationRequest request;
    request.importMode = true;
    request.draftRoot = args.positional()[0];
    request.importFolder = *from;
    // Only an --align run gets here without a target, and the block below then replaces the empty
    // text with the aligned one.
    request.importTarget = target.value_or("");
    request.copyOnly = args.Has("--copy-only");
    request.alignPaths = args.Has("--align");
    request.sync = args.Has("--sync");
    if (request.alignPaths) {
        // The page aligns the boxes on the click, before the action checks them.
        const ImportPaths aligned = AlignImportPaths(request.importFolder, request.importTarget);
        request.importFolder = aligned.importFolder;
        request.importTarget = aligned.importTarget;
    }
    return Finish(request);
}

// The name must equal the word given to UsageError, which finds the usage line by it.
const CommandRegistration kMigrate({
    "migrate",
    "migrate ROOT --to TARGET [--copy-only] [--sync]",
    "Moves every draft of the draft root ROOT into TARGET and relinks it in JianYing's catalog "
    "(--copy-only copies and links nothing; --sync also sets JianYing's draft path).",
    RunMigrate,
});

const CommandRegistration kImport({
    "import",
    "import ROOT --from FOLDER --to TARGET [--copy-only] [--align] [--sync]",
    "Moves every draft folder inside FOLDER into TARGET and registers it in the catalog of "
    "ROOT (--align imports in place: TARGET becomes FOLDER).",
    RunImport,
});

} // namespace
} // namespace vorlane::cli
