#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vorlane {

// Compiles one ECMAScript-dialect pattern, runs it over one subject and answers questions about
// the matches. Kept beside the tests as their reference: the draft reader cleans JianYing's
// markup without running a regular-expression engine (RemoveMarkupTags), and replacements use
// ReplacePatterns; the reader's tests, a fuzz target and a benchmark compare them with this.
// One object serves one thread; it keeps the patterns it compiled, so reusing an object for many
// subjects compiles each pattern once.
class RegexService {
public:
    RegexService();
    ~RegexService();
    RegexService(RegexService&&) noexcept;
    RegexService& operator=(RegexService&&) noexcept;
    RegexService(const RegexService&) = delete;
    RegexService& operator=(const RegexService&) = delete;

    // Forgets the last run, then matches `pattern` in `subject`: letter case ignored unless
    // caseSensitive; with multiLine "^" and "$" also match at line breaks, without it only at the
    // ends of the subject; with global every non-overlapping match, else the first only; with
    // quoteWord each "#引号" in the pattern stands for a double quote. False when the pattern does
    // not compile or the engine gives up on it; every query then answers empty.
    bool Execute(std::string_view pattern, std::string_view subject, bool caseSensitive = false,
                 bool multiLine = true, bool global = true, bool quoteWord = false);

    // The subject of the last run with its matches replaced; "$1".."$99", "$&", "$`", "$'" and
    // "$$" work as in ECMAScript, and any other "$" stands for itself.
    std::string Replace(std::string_view replacement) const;

    int MatchCount() const;

    // Text of capture group `group` of match `match`, both from 1; empty when either is out of
    // range or the group took no part in the match.
    std::string SubMatch(int match, int group) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorlane
