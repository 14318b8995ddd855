#include "core/UnicodeCase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vorlane {
namespace {

struct CaseEntry {
    std::uint32_t cp;
    std::uint32_t lower;
    std::uint32_t upper;
};

constexpr CaseEntry kCaseTable[] = {
#include "core/UnicodeCaseTable.inc"
};

const CaseEntry* Find(char32_t c) {
    const auto* end = std::end(kCaseTable);
    const auto* it = std::lower_bound(std::begin(kCaseTable), end, static_cast<std::uint32_t>(c),
                                      [](const CaseEntry& e, std::uint32_t v) { return e.cp < v; });
    return it != end && it->cp == c ? it : nullptr;
}

// No character of the CJK blocks, the Kana or the Chinese punctuation has a case: the texts
// Vorlane handles are mostly these, so they are answered without a look-up.
bool Caseless(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFF20) ||
           (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFFFF);
}

} // namespace

char32_t SimpleLower(char32_t c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }
    if (Caseless(c)) {
        return c;
    }
    const CaseEntry* e = Find(c);
    return e != nullptr ? e->lower : c;
}

char32_t SimpleUpper(char32_t c) {
    if (c < 0x80) {
        return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    }
    if (Caseless(c)) {
        return c;
    }
    const CaseEntry* e = Find(c);
    return e != nullptr ? e->upper : c;
}

bool HasCaseVariants(char32_t c) {
    return Find(c) != nullptr;
}

std::vector<char32_t> SameLowerCase(char32_t c) {
    const char32_t lower = SimpleLower(c);
    std::vector<char32_t> out;
    if (SimpleLower(lower) == lower) {
        out.push_back(lower);
    }
    for (const CaseEntry& e : kCaseTable) {
        if (e.lower == lower && e.cp != lower) {
            out.push_back(e.cp);
        }
    }
    if (std::find(out.begin(), out.end(), c) == out.end()) {
        out.push_back(c); // a character whose lower case maps on again, kept for itself
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace vorlane
