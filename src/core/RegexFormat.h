#pragma once

#include "core/RegexText.h"

#include <string>
#include <string_view>

namespace vorlane {

// A replacement text in the "format-all" syntax that Vorlane's rules have always used:
//   $& $0 whole match, $n ${n} group n, $+{name} named group, $+ last group, $` $' the text
//   before (since the last match) and after the match, $$ a dollar;
//   \n \r \t \a \f \v \e \xhh \x{h...} \cX escapes, \1..\9 groups, \u \l \U \L \E case changes;
//   (...) groups the replacement itself, ?n or (?n yes:no) by whether group n took part;
//   any other character stands for itself.
// The text is decoded once; a byte of it that is not UTF-8 is written back unchanged.
class RegexFormat {
public:
    RegexFormat() = default;
    explicit RegexFormat(std::string_view format);

    // Appends the replacement of the match `groups` of `re` in `text`; `previousEnd` is where
    // the last match ended (0 for the first), the start of "$`".
    void Append(const Regex& re, std::string_view text, const RegexGroups& groups,
                std::size_t previousEnd, std::string& out) const;

private:
    std::u32string format_;
};

} // namespace vorlane
