#include "core/RegexText.h"

#include "core/UnicodeCase.h"
#include "support/Encoding.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace vorlane {

struct Regex::Impl {
    pcre2_code* code = nullptr;
};

namespace {

// How many times the engine may step back and try again in one search before it gives up. A
// pattern that backtracks exponentially ((a+)+b on a line of letters a) reaches this within
// tens of milliseconds; ordinary patterns stay several orders of magnitude below it.
constexpr std::uint32_t kMatchLimit = 2'000'000;
// Nesting of backtracking frames, and the memory they may take.
constexpr std::uint32_t kDepthLimit = 200'000;
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;
// The compiled machine code's stack grows on demand up to this size.
constexpr std::size_t kJitStackMax = 4 * 1024 * 1024;

// What each thread keeps between searches: the match data and the limits.
struct Scratch {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jitStack = nullptr;
    pcre2_match_data* data = nullptr;
    std::uint32_t pairs = 0;

    Scratch() {
        context = pcre2_match_context_create(nullptr);
        if (context != nullptr) {
            pcre2_set_match_limit(context, kMatchLimit);
            pcre2_set_depth_limit(context, kDepthLimit);
            pcre2_set_heap_limit(context, kHeapLimitKiB);
            jitStack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
            if (jitStack != nullptr) {
                pcre2_jit_stack_assign(context, nullptr, jitStack);
            }
        }
    }
    ~Scratch() {
        pcre2_match_data_free(data);
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(context);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    pcre2_match_data* DataFor(std::uint32_t needed) {
        if (data == nullptr || pairs < needed) {
            pcre2_match_data_free(data);
            pairs = std::max<std::uint32_t>(needed, 16);
            data = pcre2_match_data_create(pairs, nullptr);
        }
        return data;
    }
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

bool IsAsciiAlnum(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Copies the bytes from i through the first `close` (inclusive), or to the end.
std::size_t CopyThrough(std::string_view p, std::size_t i, char close, std::string& out) {
    const std::size_t at = p.find(close, i);
    const std::size_t end = at == std::string_view::npos ? p.size() : at + 1;
    out.append(p.substr(i, end - i));
    return end;
}

// Copies a bracketed character class starting at p[i] == '[' verbatim: within a class the
// engine's own case handling applies.
std::size_t CopyClass(std::string_view p, std::size_t i, std::string& out) {
    std::size_t j = i + 1;
    if (j < p.size() && p[j] == '^') {
        ++j;
    }
    if (j < p.size() && p[j] == ']') {
        ++j; // a "]" first is one of the class's characters
    }
    while (j < p.size() && p[j] != ']') {
        if (p[j] == '\\' && j + 1 < p.size()) {
            if (p[j + 1] == 'Q') {
                const std::size_t e = p.find("\\E", j + 2);
                j = e == std::string_view::npos ? p.size() : e + 2;
            } else {
                j += 2;
            }
        } else if (p[j] == '[' && j + 1 < p.size() &&
                   (p[j + 1] == ':' || p[j + 1] == '.' || p[j + 1] == '=')) {
            const char kind = p[j + 1];
            std::size_t e = j + 2;
            while (e + 1 < p.size() && !(p[e] == kind && p[e + 1] == ']')) {
                ++e;
            }
            j = e + 1 < p.size() ? e + 2 : e + 1;
        } else {
            ++j;
        }
    }
    j = std::min(p.size(), j + 1);
    out.append(p.substr(i, j - i));
    return j;
}

// Length of an escape that is no literal character, starting at p[i] == '\\'.
std::size_t EscapeLength(std::string_view p, std::size_t i) {
    const std::size_t n = p.size();
    if (i + 1 >= n) {
        return 1;
    }
    const char c = p[i + 1];
    auto through = [&](char close) {
        const std::size_t at = p.find(close, i + 2);
        return at == std::string_view::npos ? n - i : at + 1 - i;
    };
    switch (c) {
    case 'x':
    case 'o':
    case 'N':
    case 'p':
    case 'P':
        if (i + 2 < n && p[i + 2] == '{') {
            return through('}');
        }
        if (c == 'x') {
            std::size_t len = 2;
            while (len < 4 && i + len < n &&
                   std::isxdigit(static_cast<unsigned char>(p[i + len]))) {
                ++len;
            }
            return len;
        }
        return (c == 'p' || c == 'P') && i + 2 < n ? 3 : 2;
    case 'k':
    case 'g':
        if (i + 2 < n && (p[i + 2] == '{' || p[i + 2] == '<' || p[i + 2] == '\'')) {
            const char open = p[i + 2];
            return through(open == '{' ? '}' : open == '<' ? '>' : '\'');
        } else {
            std::size_t len = 2;
            if (i + len < n && (p[i + len] == '+' || p[i + len] == '-')) {
                ++len;
            }
            while (i + len < n && p[i + len] >= '0' && p[i + len] <= '9') {
                ++len;
            }
            return len;
        }
    case 'c':
        return i + 2 < n ? 3 : 2;
    default:
        if (c >= '0' && c <= '9') {
            std::size_t len = 2;
            while (i + len < n && p[i + len] >= '0' && p[i + len] <= '9') {
                ++len;
            }
            return len;
        }
        return 2;
    }
}

// Names of the "(*name:" groups; any other "(*" is a verb that ends at its ")".
bool IsAlphaGroup(std::string_view name) {
    static const std::string_view kNames[] = {"pla",
                                              "plb",
                                              "nla",
                                              "nlb",
                                              "napla",
                                              "naplb",
                                              "sr",
                                              "asr",
                                              "atomic",
                                              "positive_lookahead",
                                              "positive_lookbehind",
                                              "negative_lookahead",
                                              "negative_lookbehind",
                                              "non_atomic_positive_lookahead",
                                              "non_atomic_positive_lookbehind",
                                              "script_run",
                                              "atomic_script_run"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Whether the engine's own case-insensitive comparison of `c` may differ from comparing simple
// lower cases. ASCII letters differ only for "s" ("ſ") and "i" ("İ" lowers to "i").
bool NeedsSpelling(char32_t c) {
    if (c < 0x80) {
        return c == 's' || c == 'S' || c == 'i' || c == 'I';
    }
    return HasCaseVariants(c);
}

void AppendSpelled(char32_t c, std::string& out) {
    const std::vector<char32_t> same = SameLowerCase(c);
    out.append("(?-i:");
    if (same.size() > 1) {
        out.push_back('[');
    }
    for (char32_t v : same) {
        AppendUtf8(v, out);
    }
    if (same.size() > 1) {
        out.push_back(']');
    }
    out.push_back(')');
}

// Appends one literal character: spelled out where case is ignored and it has case variants,
// escaped when it is ASCII punctuation (it may come from a \Q...\E quote).
void AppendLiteral(std::string_view bytes, char32_t c, bool ignoreCase, std::string& out) {
    if (ignoreCase && c != kStrayByte && NeedsSpelling(c)) {
        AppendSpelled(c, out);
        return;
    }
    if (c < 0x80 && !IsAsciiAlnum(c) && c > ' ') {
        out.push_back('\\');
    }
    out.append(bytes);
}

} // namespace

std::string SpellOutLetterCase(std::string_view p, bool ignoreCase) {
    std::string out;
    out.reserve(p.size() + p.size() / 2);
    // Whether case is ignored, per open group; inline flags change the innermost.
    std::vector<bool> scopes{ignoreCase};
    const std::size_t n = p.size();
    std::size_t i = 0;
    while (i < n) {
        const char b = p[i];
        if (b == '\\') {
            if (i + 1 < n && p[i + 1] == 'Q') {
                const std::size_t e = p.find("\\E", i + 2);
                const std::size_t stop = e == std::string_view::npos ? n : e;
                for (std::size_t j = i + 2; j < stop;) {
                    char32_t c = 0;
                    const std::size_t len = NextChar(p, j, c);
                    AppendLiteral(p.substr(j, len), c, scopes.back(), out);
                    j += len;
                }
                i = e == std::string_view::npos ? n : e + 2;
                continue;
            }
            if (i + 1 < n && static_cast<unsigned char>(p[i + 1]) >= 0x80) {
                char32_t c = 0;
                const std::size_t len = NextChar(p, i + 1, c);
                if (scopes.back() && c != kStrayByte && NeedsSpelling(c)) {
                    AppendSpelled(c, out);
                } else {
                    out.append(p.substr(i, 1 + len));
                }
                i += 1 + len;
                continue;
            }
            const std::size_t len = EscapeLength(p, i);
            out.append(p.substr(i, len));
            i += len;
            continue;
        }
        if (b == '[') {
            i = CopyClass(p, i, out);
            continue;
        }
        if (b == ')') {
            if (scopes.size() > 1) {
                scopes.pop_back();
            }
            out.push_back(b);
            ++i;
            continue;
        }
        if (b == '(') {
            const bool outer = scopes.back();
            if (i + 1 < n && p[i + 1] == '*') {
                std::size_t j = i + 2;
                while (j < n && (IsAsciiAlnum(static_cast<unsigned char>(p[j])) || p[j] == '_')) {
                    ++j;
                }
                if (j < n && p[j] == ':' && IsAlphaGroup(p.substr(i + 2, j - i - 2))) {
                    scopes.push_back(outer);
                    out.append(p.substr(i, j + 1 - i));
                    i = j + 1;
                } else {
                    i = CopyThrough(p, i, ')', out);
                }
                continue;
            }
            if (i + 1 >= n || p[i + 1] != '?') {
                scopes.push_back(outer);
                out.push_back(b);
                ++i;
                continue;
            }
            const char k = i + 2 < n ? p[i + 2] : '\0';
            const char k2 = i + 3 < n ? p[i + 3] : '\0';
            const bool digitAfterSign = (k == '-' || k == '+') && k2 >= '0' && k2 <= '9';
            if (k == '#' || k == 'C' || k == 'R' || k == '&' || digitAfterSign ||
                (k >= '0' && k <= '9') || (k == 'P' && (k2 == '=' || k2 == '>'))) {
                // A comment, callout, recursion or back reference: no group of text.
                i = CopyThrough(p, i, ')', out);
                continue;
            }
            if (k == '(') {
                // A condition: a name, number or keyword up to its ")", or an assertion.
                scopes.push_back(outer);
                const char c = i + 3 < n ? p[i + 3] : '\0';
                if (c == '?' || c == '*') {
                    out.append("(?");
                    i += 2;
                } else {
                    out.append("(?");
                    i = CopyThrough(p, i + 2, ')', out);
                }
                continue;
            }
            if (k == '<' && i + 3 < n && p[i + 3] != '=' && p[i + 3] != '!') {
                scopes.push_back(outer);
                i = CopyThrough(p, i, '>', out);
                continue;
            }
            if (k == 'P' && i + 3 < n && p[i + 3] == '<') {
                scopes.push_back(outer);
                i = CopyThrough(p, i, '>', out);
                continue;
            }
            if (k == '\'') {
                scopes.push_back(outer);
                const std::size_t at = p.find('\'', i + 3);
                const std::size_t end = at == std::string_view::npos ? n : at + 1;
                out.append(p.substr(i, end - i));
                i = end;
                continue;
            }
            // Option letters, then ")" (they change the enclosing group) or ":" (a group).
            std::size_t j = i + 2;
            bool value = outer;
            bool on = true;
            while (j < n &&
                   (std::isalpha(static_cast<unsigned char>(p[j])) || p[j] == '-' || p[j] == '^')) {
                if (p[j] == '-') {
                    on = false;
                } else if (p[j] == '^') {
                    value = false;
                } else if (p[j] == 'i') {
                    value = on;
                }
                ++j;
            }
            if (j < n && p[j] == ')') {
                scopes.back() = value;
                out.append(p.substr(i, j + 1 - i));
                i = j + 1;
                continue;
            }
            scopes.push_back(j < n && p[j] == ':' ? value : outer);
            out.append(p.substr(i, std::min(n, j + 1) - i));
            i = std::min(n, j + 1);
            continue;
        }
        char32_t c = 0;
        const std::size_t len = NextChar(p, i, c);
        if (scopes.back() && c != kStrayByte && NeedsSpelling(c)) {
            AppendSpelled(c, out);
        } else {
            out.append(p.substr(i, len));
        }
        i += len;
    }
    return out;
}

Regex::~Regex() {
    if (impl_ != nullptr) {
        pcre2_code_free(impl_->code);
        delete impl_;
    }
}

std::shared_ptr<const Regex> Regex::Compile(std::string_view pattern, const RegexOptions& options) {
    const std::string spelled = SpellOutLetterCase(pattern, options.ignoreCase);
    // Matching works on characters: a text that is not well-formed UTF-8 is still searched, its
    // stray bytes matching nothing. The engine's own start-up shortcuts are off so that a
    // runaway pattern gives up the same way whatever the text holds (with them, "(a+)+b" ends
    // at once on a text without "b" but runs away on one with it). "\C" (one byte) is refused:
    // it could cut a character in two.
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF |
                          PCRE2_NO_START_OPTIMIZE | PCRE2_NEVER_BACKSLASH_C;
    if (options.ignoreCase) {
        flags |= PCRE2_CASELESS;
    }
    if (options.multiLine) {
        flags |= PCRE2_MULTILINE;
    }
    if (options.dotAll) {
        flags |= PCRE2_DOTALL;
    }
    if (options.dollarEndOnly) {
        flags |= PCRE2_DOLLAR_ENDONLY;
    }
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (context == nullptr) {
        return nullptr;
    }
    // CR, LF, CR LF and Unicode's other line separators all end a line.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    pcre2_set_bsr(context, PCRE2_BSR_UNICODE);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(spelled.data()), spelled.size(),
                                     flags, &error, &offset, context);
    pcre2_compile_context_free(context);
    if (code == nullptr) {
        return nullptr;
    }
    // Machine code where the platform has it; without it the interpreter serves the same.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    std::uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    std::shared_ptr<Regex> re(new Regex());
    re->impl_ = new Impl{code};
    re->groups_ = static_cast<int>(groups);
    return re;
}

int Regex::GroupNumber(std::string_view name) const {
    const std::string key(name);
    const int number =
        pcre2_substring_number_from_name(impl_->code, reinterpret_cast<PCRE2_SPTR>(key.c_str()));
    return number > 0 ? number : -1;
}

RegexSearch SearchRegex(const Regex& re, std::string_view text, std::size_t from,
                        bool notEmptyAtStart, RegexGroups& groups) {
    Scratch& scratch = ThreadScratch();
    const auto pairs = static_cast<std::uint32_t>(re.GroupCount() + 1);
    pcre2_match_data* data = scratch.DataFor(pairs);
    if (data == nullptr || scratch.context == nullptr) {
        return RegexSearch::GaveUp;
    }
    const Regex::Impl& impl = *re.impl_;
    const int rc =
        pcre2_match(impl.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                    notEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART : 0, data, scratch.context);
    if (rc == PCRE2_ERROR_NOMATCH) {
        return RegexSearch::None;
    }
    if (rc < 0) {
        return RegexSearch::GaveUp;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    groups.resize(pairs);
    for (std::uint32_t g = 0; g < pairs; ++g) {
        const PCRE2_SIZE b = ovector[2 * g];
        const PCRE2_SIZE e = ovector[2 * g + 1];
        groups[g] = b == PCRE2_UNSET ? RegexSpan{} : RegexSpan{b, e};
    }
    return RegexSearch::Found;
}

bool IsRegexSpace(char32_t c) {
    if (c < 0x80) {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::size_t NextChar(std::string_view text, std::size_t i, char32_t& cp) {
    const std::size_t len = DecodeUtf8Char(text.substr(i), cp);
    if (len == 0) {
        cp = kStrayByte;
        return 1;
    }
    return len;
}

} // namespace vorlane
