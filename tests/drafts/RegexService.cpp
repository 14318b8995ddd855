/*
 * Runs a regular expression over a text and keeps the matches as offsets, so that replacing and
 * querying can work from one stored run. Execute drops the previous run, gets the compiled pattern
 * from a small cache, copies the subject and appends the group spans of each match to one flat
 * list. Replace, MatchCount and SubMatch read that state without changing it. The spans point into
 * the stored subject, so the two must change together. A groupsPerMatch of zero means there is no
 * successful run to ask about.
 */
#include "RegexService.h"

#include "core/RegexText.h"
#include "core/TextCut.h"

#include <vector>

namespace vorlane {
namespace {

using Span = RegexSpan;

// The pattern and both flags together form the key. A pattern that fails to compile is kept as
// well, so asking for it again does not compile it again while its entry lasts.
struct CachedPattern {
    std::string pattern;
    bool caseSensitive;
    bool multiLine;
    std::shared_ptr<const Regex> regex; // null: does not compile
};

// The reader alternates between a couple of fixed patterns; a few entries are plenty.
constexpr std::size_t kCacheSize = 8;

} // namespace

struct RegexService::Impl {
    std::vector<CachedPattern> cache;
    // Slot to overwrite next once the cache is full.
    std::size_t nextEviction = 0;

    // Own copy, so queries still work after the caller's text is gone.
    std::string subject;
    RegexGroups match;
    std::size_t groupsPerMatch = 0; // including group 0, the whole match
    // Group g of match k, counted from 0, is at k * groupsPerMatch + g.
    std::vector<Span> spans;        // groupsPerMatch entries per match

    const Regex* Compiled(std::string_view pattern, bool caseSensitive, bool multiLine);
    void Clear();
    std::string_view Text(const Span& span) const {
        // A group that took no part has npos as its begin; substr would throw on it.
        if (span.begin == std::string::npos) {
            return {};
        }
        return std::string_view(subject).substr(span.begin, span.end - span.begin);
    }
};

const Regex* RegexService::Impl::Compiled(std::string_view pattern, bool caseSensitive,
                                          bool multiLine) {
    for (const auto& entry : cache) {
        if (entry.caseSensitive == caseSensitive && entry.multiLine == multiLine &&
            entry.pattern == pattern) {
            return entry.regex.get();
        }
    }
    // ECMAScript: "." stops at line breaks, and without multi-line "^"/"$" hold only at the
    // very ends of the subject.
    RegexOptions options;
    options.ignoreCase = !caseSensitive;
    options.multiLine = multiLine;
    options.dollarEndOnly = !multiLine;
    CachedPattern entry{std::string(pattern), caseSensitive, multiLine,
                        Regex::Compile(pattern, options)};
    // Moving the entry leaves the Regex where it is, so this pointer stays good until a later miss
    // evicts the entry.
    const Regex* regex = entry.regex.get();
    if (cache.size() < kCacheSize) {
        cache.push_back(std::move(entry));
    } else {
        // Slots are replaced in turn, oldest first: the ninth pattern takes slot 0, the tenth slot
        // 1. A hit does not extend an entry's stay.
        cache[nextEviction] = std::move(entry);
        nextEviction = (nextEviction + 1) % kCacheSize;
    }
    return regex;
}

// Resets the run but keeps the compiled patterns.
void RegexService::Impl::Clear() {
    subject.clear();
    spans.clear();
    groupsPerMatch = 0;
}

RegexService::RegexService() : impl_(std::make_unique<Impl>()) {}
RegexService::~RegexService() = default;
RegexService::RegexService(RegexService&&) noexcept = default;
RegexService& RegexService::operator=(RegexService&&) noexcept = default;

bool RegexService::Execute(std::string_view pattern, std::string_view subject, bool caseSensitive,
                           bool multiLine, bool global, bool quoteWord) {
    if (!impl_) { // moved from
        impl_ = std::make_unique<Impl>();
    }
    Impl& d = *impl_;
    d.Clear();

    // Declared outside the branch because pattern becomes a view of it and is used further down.
    std::string quoted;
    if (quoteWord) {
        quoted = ReplaceAll(pattern, "#引号", "\"");
        pattern = quoted;
    }
    const Regex* regex = d.Compiled(pattern, caseSensitive, multiLine);
    if (regex == nullptr) {
        return false;
    }

    d.subject.assign(subject);
    // Set even if nothing matches, so Replace then returns the subject unchanged rather than an
    // empty string.
    d.groupsPerMatch = static_cast<std::size_t>(regex->GroupCount()) + 1;
    const bool ran = ForEachMatch(*regex, d.subject, !global, d.match, [&](const RegexGroups& m) {
        d.spans.insert(d.spans.end(), m.begin(),
                       m.begin() + static_cast<std::ptrdiff_t>(d.groupsPerMatch));
    });
    // Matches found before the engine gave up may already be stored; they are dropped so that
    // queries answer empty.
    if (!ran) {
        d.Clear();
        return false;
    }
    return true;
}

// Copies the text between matches and expands the replacement for each match. With "a1b", a match
// on "1" and "[$&]", it appends "a", "[1]" and finally "b".
std::string RegexService::Replace(std::string_view replacement) const {
    if (!impl_ || impl_->groupsPerMatch == 0) {
        return {};
    }
    const Impl& d = *impl_;
    const std::string_view subject = d.subject;
    const std::size_t groups = d.groupsPerMatch - 1;
    std::string out;
    out.reserve(subject.size());
    std::size_t copied = 0;
    for (std::size_t first = 0; first < d.spans.size(); first += d.groupsPerMatch) {
        const Span* m = &d.spans[first];
        out.append(subject.substr(copied, m[0].begin - copied));
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            const char c = replacement[i];
            const char next = i + 1 < replacement.size() ? replacement[i + 1] : '\0';
            if (c != '$' || next == '\0') {
                out.push_back(c);
                continue;
            }
            if (next == '$') {
                out.push_back('$');
            } else if (next == '&') {
                out.append(d.Text(m[0]));
            } else if (next == '`') {
                out.append(subject.substr(0, m[0].begin));
            } else if (next == '\'') {
                out.append(subject.substr(m[0].end));
            } else if (next >= '0' && next <= '9') {
                // "$nn" takes two digits when that names a group, else "$n" one; "$0" and
                // groups beyond the pattern's stay as written.
                const std::size_t one = static_cast<std::size_t>(next - '0');
                const char third = i + 2 < replacement.size() ? replacement[i + 2] : '\0';
                const std::size_t two = third >= '0' && third <= '9'
                                            ? one * 10 + static_cast<std::size_t>(third - '0')
                                            : 0;
                // With 12 groups "$12" is group 12; with one group it is group 1 followed by a
                // plain "2".
                if (two >= 1 && two <= groups) {
                    out.append(d.Text(m[two]));
                    i += 2;
                    continue;
                }
                if (one < 1 || one > groups) {
                    // Just the "$" is written; the digit follows as ordinary text on the next
                    // turn.
                    out.push_back('$');
                    continue;
                }
                out.append(d.Text(m[one]));
            } else {
                out.push_back('$');
                continue;
            }
            // Steps over the character after "$"; branches that must not do so continue before
            // this.
            ++i;
        }
        copied = m[0].end;
    }
    out.append(subject.substr(copied));
    return out;
}

int RegexService::MatchCount() const {
    if (!impl_ || impl_->groupsPerMatch == 0) {
        return 0;
    }
    return static_cast<int>(impl_->spans.size() / impl_->groupsPerMatch);
}

std::string RegexService::SubMatch(int match, int group) const {
    // MatchCount is 0 without an Impl, so a null impl_ is refused before it is dereferenced. Group
    // 0, the whole match, is refused too.
    if (match < 1 || match > MatchCount() || group < 1 ||
        static_cast<std::size_t>(group) >= impl_->groupsPerMatch) {
        return {};
    }
    // With three spans per match, match 2 and group 1 give index 4.
    const std::size_t at = static_cast<std::size_t>(match - 1) * impl_->groupsPerMatch +
                           static_cast<std::size_t>(group);
    return std::string(impl_->Text(impl_->spans[at]));
}

} // namespace vorlane
