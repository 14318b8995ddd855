/*
 * Keeps the table of commands and runs the one named on the command line. Each CommandRegistration
 * adds its entry during static initialization, so the table is filled when main looks up the first
 * argument. The command gets the arguments after its name, and its return value becomes the exit
 * code.
 */
#include "cli/CliCommand.h"

#include <algorithm>
#include <iostream>

#include "support/System.h"

namespace vorlane::cli {

// Built on the first call, because registrations in different source files run in no fixed order
// and any of them may come first.
std::vector<CommandInfo>& Commands() {
    static std::vector<CommandInfo> commands;
    return commands;
}

CommandRegistration::CommandRegistration(CommandInfo info) {
    Commands().push_back(std::move(info));
}

// Returns the usage code so that a command can report and leave in one statement.
int UsageError(const std::string& command, const std::string& message) {
    std::cerr << "vorlane-cli: " << message << "\n";
    for (const auto& c : Commands()) {
        if (c.name == command) {
            std::cerr << "usage: vorlane-cli " << c.usage << "\n";
        }
    }
    return kExitUsage;
}

namespace {

void PrintHelp(std::ostream& out) {
    // Sorts a copy, leaving the table itself in registration order.
    auto commands = Commands();
    std::sort(commands.begin(), commands.end(),
              [](const CommandInfo& a, const CommandInfo& b) { return a.name < b.name; });
    out << "vorlane-cli: JianYing draft subtitles from the command line\n\ncommands:\n";
    for (const auto& c : commands) {
        out << "  vorlane-cli " << c.usage << "\n      " << c.summary << "\n";
    }
    out << "\nExit codes: 0 done, 1 failed, 2 bad usage.\n";
}

} // namespace
} // namespace vorlane::cli

int main(int argc, char** argv) {
    using namespace vorlane::cli;
    // What a command prints (an exported subtitle file among it) leaves as its bytes: no "\r"
    // added before each "\n" on Windows.
    vorlane::sys::SetStdoutBinary();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> all = vorlane::sys::ProgramArguments(argc, argv);
    if (all.size() < 2) {
        PrintHelp(std::cerr);
        return kExitUsage;
    }
    const std::string name = all[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp(std::cout);
        return kExitOk;
    }
    std::vector<std::string> args(all.begin() + 2, all.end());
    for (const auto& c : Commands()) {
        if (c.name == name) {
            // Found anywhere, even where an option's value belongs: "migrate R --to --help" prints
            // the usage and runs nothing.
            if (std::find(args.begin(), args.end(), "--help") != args.end()) {
                std::cout << "usage: vorlane-cli " << c.usage << "\n" << c.summary << "\n";
                return kExitOk;
            }
            try {
                return c.run(args);
            } catch (const std::exception& e) {
                std::cerr << "vorlane-cli: " << e.what() << "\n";
                return kExitFailure;
            }
        }
    }
    std::cerr << "vorlane-cli: unknown command '" << name << "'\n";
    PrintHelp(std::cerr);
    return kExitUsage;
}
