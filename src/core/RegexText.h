#pragma once

// Shared ground of RegexService and ReplacePatterns: texts are matched as code points so that
// classes and "." take whole characters, and the engine's give-ups end as outcomes, not throws.
// Only engine sources include this header; it brings in Boost.Regex with ICU.

#include <boost/regex/icu.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

using CodePoints = std::vector<UChar32>;
using CodePointMatch = boost::match_results<const UChar32*>;

// Decodes UTF-8 into code points, appending to `out`. A byte that does not begin a well-formed
// sequence becomes U+DC80..U+DCFF (its value above 0xDC00), so that AppendUtf8 gives the very
// same bytes back and a damaged text passes through unchanged instead of failing.
// With `byteOffsets`, also appends the byte offset of each code point, plus one past the end.
void DecodeUtf8(std::string_view text, CodePoints& out,
                std::vector<std::size_t>* byteOffsets = nullptr);

// Encodes code points as UTF-8, turning the escapes of DecodeUtf8 back into their bytes.
void AppendUtf8(const UChar32* begin, const UChar32* end, std::string& out);

// Where [begin, end) of a decoded text starts; never null, so an empty text is a valid range.
inline const UChar32* TextBegin(const CodePoints& points) {
    static const UChar32 kEmpty = 0;
    return points.empty() ? &kEmpty : points.data();
}

// Compiles a pattern; null when it does not compile (or the engine refuses it).
std::shared_ptr<const boost::u32regex>
CompileRegex(std::string_view pattern, boost::regex_constants::syntax_option_type flags);

// Where a match may start: the default lets the engine try every place.
struct AnyStart {
    const UChar32* operator()(const UChar32* from, const UChar32* /*end*/) const { return from; }
};

// Calls onMatch(match) for each non-overlapping match in [begin, end), first to last, the way
// Boost's regex_iterator steps (an empty match is not repeated at the same place). Stops after
// the first match when firstOnly is set. `starts(from, end)` gives the first place at or after
// `from` where a match can begin, or null when none can; it lets a caller that knows more than
// the engine skip text quickly. Returns false when the engine gave up (too complex, out of
// memory): the caller must then discard whatever it built from the matches so far.
template <class OnMatch, class Starts = AnyStart>
bool ForEachMatch(const boost::u32regex& re, const UChar32* begin, const UChar32* end,
                  bool firstOnly, CodePointMatch& match, OnMatch&& onMatch, Starts starts = {}) {
    // Positions are code points in random-access memory, so Boost sizes its complexity limit
    // from the text length: a runaway pattern on a short text gives up within milliseconds
    // (over UTF-8 iterators the limit is a flat hundred million steps).
    try {
        const UChar32* from = starts(begin, end);
        if (from == nullptr ||
            !boost::regex_search(from, end, match, re, boost::match_default, begin)) {
            return true;
        }
        for (;;) {
            onMatch(static_cast<const CodePointMatch&>(match));
            if (firstOnly) {
                return true;
            }
            const UChar32* next = match[0].second;
            from = starts(next, end);
            if (from == nullptr) {
                return true;
            }
            auto flags = boost::match_default;
            if (match.length() == 0 && from == next) {
                flags |= boost::regex_constants::match_not_initial_null;
            }
            if (!boost::regex_search(from, end, match, re, flags, begin)) {
                return true;
            }
        }
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vorlane
