/*
 * Prints the drafts of one root folder as tab-separated lines, and registers itself as the command
 * catalog through a static object. RunCatalog checks its arguments, lets recovery run before it
 * reads the catalog, and goes back to the catalog files when the result is empty. Drafts go to
 * stdout and messages to stderr, so a script can read the list undisturbed.
 */
#include <iostream>
#include <utility>

#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliReporter.h"
#include "core/JianYingFiles.h"
#include "core/JsonDoc.h"
#include "drafts/DraftCatalog.h"
#include "drafts/MigrationJournal.h"
#include "support/Encoding.h"
#include "support/Files.h"

namespace vorlane::cli {
namespace {

int RunCatalog(const std::vector<std::string>& argv) {
    // No option takes a value here, so the word after a switch is still positional: "--filter
    // ROOT" gives one ROOT.
    CliArgs args(argv, {}, {"--no-old", "--no-new", "--filter"});
    if (!args.ok()) {
        return UsageError("catalog", args.error());
    }
    if (args.positional().size() != 1) {
        return UsageError("catalog", "catalog takes exactly one ROOT");
    }
    const std::string& root = args.positional()[0];
    if (!IsFolder(root)) {
        std::cerr << "vorlane-cli: no such folder " << root << "\n";
        return kExitFailure;
    }
    // A migration of this root that was cut off is completed or rolled back before the
    // catalog is read.
    CliReporter reporter;
    RecoverInterruptedMigration(root, reporter);
    CatalogSwitches switches;
    switches.readOld = !args.Has("--no-old");
    switches.readNew = !args.Has("--no-new");
    switches.filterEmpty = args.Has("--filter");
    const DraftCatalog catalog = ReadCatalog(root, switches);
    if (catalog.empty()) {
        // An empty list is true of a root without drafts, not of one whose catalog is damaged.
        for (const auto& [wanted, file] : {std::pair{switches.readOld, kOldCatalogFile},
                                           std::pair{switches.readNew, kNewCatalogFile}}) {
            const std::string path = JoinPath(root, file);
            // A catalog that was switched off or does not exist is no sign of damage.
            if (!wanted || !IsFile(path)) {
                continue;
            }
            const auto bytes = ReadFileBytes(path);
            JsonDoc doc;
            // The first wanted file that cannot be read or parsed ends the command with a failure.
            if (!bytes || !doc.Parse(Utf8ToText(*bytes))) {
                std::cerr << "vorlane-cli: cannot read the catalog " << path
                          << " (damaged or not JSON)\n";
                return kExitFailure;
            }
        }
    }
    for (const DraftEntry& entry : catalog) {
        std::cout << entry.modified << '\t' << entry.name << '\t' << entry.document << '\n';
    }
    // Flushing first lets a failed write show in the stream's state, which then decides the exit
    // code.
    std::cout.flush();
    return std::cout ? kExitOk : kExitFailure;
}

const CommandRegistration kRegistration({
    "catalog",
    "catalog ROOT [--no-old] [--no-new] [--filter]",
    "Lists the drafts of a draft root, newest first: modified, TAB, name, TAB, document.",
    RunCatalog,
});

} // namespace
} // namespace vorlane::cli
