#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// An ordered list of case-insensitive pattern replacements (Perl-syntax patterns, "format-all"
// replacements as core/RegexFormat.h describes), compiled once so that one list applies quickly to
// many texts. Entries whose pattern does not compile are left out. Copies share the compiled
// patterns, and Apply may run on several threads at once.
class PatternList {
public:
    PatternList();
    // Pairs patterns[i] with replacements[i]; extra entries of the longer list are ignored.
    PatternList(const std::vector<std::string>& patterns,
                const std::vector<std::string>& replacements);
    ~PatternList();
    PatternList(const PatternList&);
    PatternList& operator=(const PatternList&);

    // The text after each replacement in turn, the result of one feeding the next. Every
    // non-overlapping match is replaced. A step whose pattern runs away (the engine gives up on
    // it) leaves the text as that step found it.
    std::string Apply(std::string_view text) const;
    // The same, telling through `gaveUp` whether the engine gave up on some step.
    std::string Apply(std::string_view text, bool& gaveUp) const;

    // True when no entry compiled, so Apply changes nothing.
    bool empty() const;

    struct Step;

private:
    friend std::string ApplyToSnapshotTexts(std::string_view snapshot, const PatternList& patterns);
    std::shared_ptr<const std::vector<Step>> steps_;
};

// `text` after each pattern i, compiled as Perl syntax without regard to letter case, has had
// every match replaced by replacement i ("$1", "$&", "(?1...:...)" conditionals), first to last.
// A pattern that does not compile changes nothing; lists of different lengths use the shorter.
std::string ReplacePatterns(std::string_view text, const std::vector<std::string>& patterns,
                            const std::vector<std::string>& replacements);

// Applies the patterns to the text field of each line of a track snapshot only: lines are joined
// by CR LF, each line is start "||" end "||" text, and the text is everything after the second
// "||" (it may itself hold "||"). Times, separators and the line structure stay exactly as they
// were, a pattern never reaches across two lines, and a line break that a replacement puts into
// a text becomes the line-break marker "（hh）" instead of a new line.
std::string ApplyToSnapshotTexts(std::string_view snapshot, const PatternList& patterns);

} // namespace vorlane
