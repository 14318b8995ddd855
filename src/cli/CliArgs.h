#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorlane::cli {

// A small option reader for the sub-commands: positional arguments, flags and valued options.
class CliArgs {
public:
    // `valued` names the options that take a value ("--track"), `flags` those that do not.
    CliArgs(const std::vector<std::string>& args, const std::vector<std::string>& valued,
            const std::vector<std::string>& flags);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    const std::vector<std::string>& positional() const { return positional_; }
    bool Has(const std::string& flag) const;
    // The last value given for an option.
    std::optional<std::string> Value(const std::string& option) const;
    // Every value given for a repeatable option, in order.
    std::vector<std::string> Values(const std::string& option) const;
    // The option's value as an integer; nothing when absent; sets the error when not a number.
    std::optional<int> IntValue(const std::string& option);

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> flags_;
    std::string error_;
};

} // namespace vorlane::cli
