#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vorlane::cli {

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

using CommandFunction = std::function<int(const std::vector<std::string>& args)>;

// One sub-command of vorlane-cli. Each command's source file registers itself with a
// static CommandRegistration, so adding a command touches no shared file.
struct CommandInfo {
    std::string name;
    std::string usage;   // one line, shown by --help
    std::string summary; // what it does
    CommandFunction run;
};

std::vector<CommandInfo>& Commands();

struct CommandRegistration {
    explicit CommandRegistration(CommandInfo info);
};

// Prints "vorlane-cli: <message>" and the command's usage to stderr; returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

} // namespace vorlane::cli
