#pragma once

// Shared ground of RegexService and ReplacePatterns: one regular-expression engine (PCRE2) that
// matches UTF-8 texts character by character, the same on every platform, and whose give-ups
// (a runaway pattern, too little memory) end as outcomes, not throws. Letter case is compared
// the way Vorlane always has: two characters are alike when their simple lower cases are.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/Encoding.h"

namespace vorlane {

struct RegexOptions {
    bool ignoreCase = false;
    // "^" and "$" also hold at line breaks.
    bool multiLine = false;
    // "." also takes line breaks.
    bool dotAll = false;
    // Without multiLine, "$" holds only at the very end (not before a final line break).
    bool dollarEndOnly = false;
};

// Byte range of a match or of one of its groups; begin == npos for a group that took no part.
struct RegexSpan {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
    bool matched() const { return begin != std::string::npos; }
};

// The groups of the last match: [0] the whole match, then each group.
using RegexGroups = std::vector<RegexSpan>;

enum class RegexSearch { Found, None, GaveUp };

class Regex;
RegexSearch SearchRegex(const Regex& re, std::string_view text, std::size_t from,
                        bool notEmptyAtStart, RegexGroups& groups);

// A compiled pattern. Immutable, so one may serve several threads at once.
class Regex {
public:
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Null when the pattern does not compile.
    static std::shared_ptr<const Regex> Compile(std::string_view pattern,
                                                const RegexOptions& options);

    // Number of capture groups, without the whole match.
    int GroupCount() const { return groups_; }
    // Number of the group of that name; -1 when there is none.
    int GroupNumber(std::string_view name) const;

    struct Impl;

private:
    friend RegexSearch SearchRegex(const Regex&, std::string_view, std::size_t, bool, RegexGroups&);
    Regex() = default;
    Impl* impl_ = nullptr;
    int groups_ = 0;
};

// Looks for the first match of `re` in `text` at or after byte `from` (which must begin a
// character). With notEmptyAtStart an empty match at `from` itself does not count.
RegexSearch SearchRegex(const Regex& re, std::string_view text, std::size_t from,
                        bool notEmptyAtStart, RegexGroups& groups);

// Where a match may start: the default lets the engine try every place.
struct AnyStart {
    std::size_t operator()(std::string_view /*text*/, std::size_t from) const { return from; }
};

// Calls onMatch(groups) for each non-overlapping match in `text`, first to last (an empty match
// is not repeated at the same place). Stops after the first match when firstOnly is set.
// `starts(text, from)` gives the first byte at or after `from` where a match can begin, or npos
// when none can; it lets a caller that knows more than the engine skip text quickly. Returns
// false when the engine gave up (a runaway pattern, out of memory): the caller must then
// discard whatever it built from the matches so far.
template <class OnMatch, class Starts = AnyStart>
bool ForEachMatch(const Regex& re, std::string_view text, bool firstOnly, RegexGroups& groups,
                  OnMatch&& onMatch, Starts starts = {}) {
    std::size_t from = starts(text, 0);
    bool notEmpty = false;
    std::size_t last = std::string::npos; // where the last match ended
    while (from != std::string::npos) {
        switch (SearchRegex(re, text, from, notEmpty, groups)) {
        case RegexSearch::GaveUp:
            return false;
        case RegexSearch::None:
            return true;
        case RegexSearch::Found:
            break;
        }
        onMatch(static_cast<const RegexGroups&>(groups));
        if (firstOnly) {
            return true;
        }
        last = groups[0].end;
        from = starts(text, last);
        notEmpty = groups[0].begin == last && from == last;
    }
    return true;
}

// The pattern with each character it takes literally, where letter case is ignored, written as
// the set of characters with the same simple lower case matched exactly; what the engine would
// otherwise add (Unicode's case folding also pairs "s" with "ſ" and "σ" with "ς") stays out.
// Exposed for tests.
std::string SpellOutLetterCase(std::string_view pattern, bool ignoreCase);

// True for the characters the engine's "\s" takes (Unicode's space separators and the line and
// paragraph separators, tab, line feed, vertical tab, form feed, carriage return, U+0085).
bool IsRegexSpace(char32_t c);

// What NextChar gives for a byte that begins no well-formed character: a value no character has.
inline constexpr char32_t kStrayByte = 0xFFFFFFFF;

// The character at text[i] and its length; a byte that does not begin a well-formed character
// is taken alone, as kStrayByte.
std::size_t NextChar(std::string_view text, std::size_t i, char32_t& cp);

} // namespace vorlane
