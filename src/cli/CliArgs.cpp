/*
 * Sorts a command line into positional words, flags and option values in one pass in the
 * constructor, and the lookups search what that pass stored. Errors are kept as text, not thrown:
 * the constructor stops at its first one with the rest unread, and IntValue can set one later, so
 * ok() has to be checked after the last IntValue call.
 */
#include "cli/CliArgs.h"

#include <algorithm>
#include <charconv>

namespace vorlane::cli {

CliArgs::CliArgs(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                 const std::vector<std::string>& flags) {
    const auto contains = [](const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A bare "--" fails the length test and counts as positional, as does a word with a single
        // dash such as "-5".
        if (a.size() > 2 && a.rfind("--", 0) == 0) {
            if (contains(valued, a)) {
                if (i + 1 >= args.size()) {
                    error_ = "option " + a + " needs a value";
                    return;
                }
                // The next word is taken whatever it looks like: "--track --out" stores "--out" as
                // the value.
                values_.emplace_back(a, args[++i]);
            } else if (contains(flags, a)) {
                flags_.push_back(a);
            } else {
                error_ = "unknown option " + a;
                return;
            }
        } else {
            positional_.push_back(a);
        }
    }
}

bool CliArgs::Has(const std::string& flag) const {
    return std::find(flags_.begin(), flags_.end(), flag) != flags_.end();
}

std::optional<std::string> CliArgs::Value(const std::string& option) const {
    std::optional<std::string> found;
    for (const auto& [name, value] : values_) {
        if (name == option) {
            // No early exit, so with "--track 1 --track 2" the later pair wins.
            found = value;
        }
    }
    return found;
}

std::vector<std::string> CliArgs::Values(const std::string& option) const {
    std::vector<std::string> out;
    for (const auto& [name, value] : values_) {
        if (name == option) {
            out.push_back(value);
        }
    }
    return out;
}

std::optional<int> CliArgs::IntValue(const std::string& option) {
    const auto text = Value(option);
    if (!text) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops at the first character that does not fit, so "12x" yields 12 without an
    // error code; comparing the end pointer rejects it. Empty text and numbers beyond int do set
    // the code.
    if (ec != std::errc() || end != text->data() + text->size()) {
        error_ = "option " + option + " needs a whole number, not '" + *text + "'";
        return std::nullopt;
    }
    return value;
}

} // namespace vorlane::cli
