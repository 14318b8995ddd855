/*
 * Expands a replacement template for one regex match. The constructor decodes the template into
 * code points once, and each Append call walks them with a fresh Formatter that writes to the
 * caller's string. FormatAll dispatches on the current character, and the handlers for "$", "\",
 * "?" and "(" move the shared cursor pos_ past what they consume, calling back into FormatAll for
 * nested parts. Output goes through Put or PutText, which apply the current case or skip state, so
 * a branch not taken is still parsed.
 */
#include "core/RegexFormat.h"

#include "core/UnicodeCase.h"
#include "support/Encoding.h"

namespace vorlane {
namespace {

// A replacement byte that is not UTF-8 is kept as this plus its value and written back as is.
constexpr char32_t kByteEscape = 0xDC00;

// Holds the cursor and output state for a single expansion. It keeps references and a view, so the
// regex, text, groups and output string must outlive it. groups_ needs at least entry 0, which
// "$`", "$'" and their named forms read without a check.
class Formatter {
public:
    Formatter(const Regex& re, std::string_view text, const RegexGroups& groups,
              std::size_t previousEnd, std::string& out)
        : re_(re), text_(text), groups_(groups), previousEnd_(previousEnd), out_(out) {}

    void Run(const char32_t* begin, const char32_t* end) {
        pos_ = begin;
        end_ = end;
        FormatAll();
    }

private:
    // NextLower and NextUpper last for one character, Lower and Upper until another case escape;
    // None parses without writing and serves the branch of a conditional that is not taken.
    enum class State { Copy, NextLower, NextUpper, Lower, Upper, None };

    const Regex& re_;
    std::string_view text_;
    const RegexGroups& groups_;
    std::size_t previousEnd_;
    std::string& out_;
    const char32_t* pos_ = nullptr;
    const char32_t* end_ = nullptr;
    State state_ = State::Copy;
    // The state Put returns to after a one-character case change: "\U\lABC" gives "aBC", because
    // \l saves Upper here.
    State restore_ = State::Copy;
    // True while the first branch of a conditional is being read, which makes ":" a separator
    // instead of a literal.
    bool haveConditional_ = false;

    void Put(char32_t c) {
        switch (state_) {
        case State::None:
            return;
        case State::NextLower:
            c = SimpleLower(c);
            // The change is spent on the next character written, whether or not it is a letter.
            state_ = restore_;
            break;
        case State::NextUpper:
            c = SimpleUpper(c);
            state_ = restore_;
            break;
        case State::Lower:
            c = SimpleLower(c);
            break;
        case State::Upper:
            c = SimpleUpper(c);
            break;
        case State::Copy:
            break;
        }
        // ASCII is valid UTF-8, so a byte that failed to decode lies in 0x80 to 0xFF. The matching
        // values 0xDC80 to 0xDCFF are surrogates, which well-formed UTF-8 does not encode, so they
        // cannot clash with a decoded character.
        if (c >= kByteEscape + 0x80 && c <= kByteEscape + 0xFF) {
            out_.push_back(static_cast<char>(c - kByteEscape));
        } else {
            AppendUtf8(c, out_);
        }
    }

    void PutText(std::size_t begin, std::size_t end) {
        if (state_ == State::None || begin >= end) {
            return;
        }
        const std::string_view part = text_.substr(begin, end - begin);
        // Without a case change the bytes are copied as they are, which keeps malformed text
        // intact and avoids decoding.
        if (state_ == State::Copy) {
            out_.append(part);
            return;
        }
        for (std::size_t i = 0; i < part.size();) {
            char32_t cp = 0;
            const std::size_t len = DecodeUtf8Char(part.substr(i), cp);
            if (len == 0) {
                // Goes through Put like any character, so a stray byte also uses up a
                // one-character case change.
                Put(kByteEscape + static_cast<unsigned char>(part[i]));
                ++i;
                continue;
            }
            Put(cp);
            i += len;
        }
    }

    void PutGroup(int n) {
        // A group that does not exist or took no part writes nothing: "$9" with three groups
        // vanishes and does not stay as text. The negative results of NamedGroup and
        // LastClosedGroup end here too.
        if (n < 0 || static_cast<std::size_t>(n) >= groups_.size() || !groups_[n].matched()) {
            return;
        }
        PutText(groups_[n].begin, groups_[n].end);
    }

    bool Matched(int n) const {
        return n >= 0 && static_cast<std::size_t>(n) < groups_.size() && groups_[n].matched();
    }

    // The last group of the pattern ("$+").
    int LastGroup() const { return re_.GroupCount() > 0 ? re_.GroupCount() : 1; }

    // The group that closed last: the one ending furthest on, the innermost on a tie.
    int LastClosedGroup() const {
        int best = -1;
        for (std::size_t g = 1; g < groups_.size(); ++g) {
            // With ">=" a later group wins a tie: in "((a))" both groups end at the same place and
            // group 2 is chosen.
            if (groups_[g].matched() &&
                (best < 0 || groups_[g].end >= groups_[static_cast<std::size_t>(best)].end)) {
                best = static_cast<int>(g);
            }
        }
        return best;
    }

    static int DigitValue(char32_t c, int radix) {
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = static_cast<int>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v = static_cast<int>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            v = static_cast<int>(c - 'A' + 10);
        }
        // Rejects digits too large for the radix, such as "8" in octal or "a" in decimal.
        return v < radix ? v : -1;
    }

    // Reads a number in [pos, limit); -1 when none begins there.
    static int ReadNumber(const char32_t*& pos, const char32_t* limit, int radix) {
        if (pos == limit || DigitValue(*pos, radix) < 0) {
            return -1;
        }
        long long value = 0;
        while (pos != limit) {
            const int d = DigitValue(*pos, radix);
            if (d < 0) {
                break;
            }
            value = value * radix + d;
            ++pos;
            // Testing after each digit keeps the value within int and the next multiplication far
            // from overflow. In decimal the largest number accepted is 214748364.
            if (value > 0x7FFFFFFF / radix) {
                return -1;
            }
        }
        return static_cast<int>(value);
    }

    int NamedGroup(const char32_t* begin, const char32_t* end) const {
        std::string name;
        // The template is held as code points, while group names are looked up as UTF-8.
        for (const char32_t* p = begin; p != end; ++p) {
            AppendUtf8(*p, name);
        }
        return re_.GroupNumber(name);
    }

    // Formats until the end, a ")", or a ":" that separates branches. It leaves pos_ on the
    // stopping character, so the caller decides whether to consume it.
    void FormatAll() {
        while (pos_ != end_) {
            switch (*pos_) {
            case '\\':
                FormatEscape();
                break;
            case '(': {
                ++pos_;
                // A ":" inside parentheses is literal even within a conditional's first branch:
                // "?1(a:b):c" gives "a:b" when group 1 matched. The flag is restored so that the
                // outer ":" still separates. The case state is not saved, so "(\Ua)b" gives "AB".
                const bool had = haveConditional_;
                haveConditional_ = false;
                FormatUntilScopeEnd();
                haveConditional_ = had;
                if (pos_ == end_) {
                    return;
                }
                ++pos_; // the closing ")"
                break;
            }
            case ')':
                return;
            case ':':
                if (haveConditional_) {
                    return;
                }
                Put(*pos_++);
                break;
            case '?':
                ++pos_;
                FormatConditional();
                break;
            case '$':
                FormatDollar();
                break;
            default:
                Put(*pos_++);
                break;
            }
        }
    }

    void FormatDollar() {
        if (++pos_ == end_) {
            Put('$');
            return;
        }
        // save is the position just after the "$"; if nothing below recognises the sequence, the
        // "$" is written and scanning resumes from here.
        const char32_t* save = pos_;
        bool brace = false;
        switch (*pos_) {
        case '&':
            ++pos_;
            PutGroup(0);
            return;
        case '`':
            ++pos_;
            PutText(previousEnd_, groups_[0].begin);
            return;
        case '\'':
            ++pos_;
            PutText(groups_[0].end, text_.size());
            return;
        case '$':
            Put(*pos_++);
            return;
        case '+':
            if (++pos_ != end_ && *pos_ == '{') {
                const char32_t* base = ++pos_;
                while (pos_ != end_ && *pos_ != '}') {
                    ++pos_;
                }
                if (pos_ != end_) {
                    PutGroup(NamedGroup(base, pos_));
                    ++pos_;
                    return;
                }
                // No closing brace: steps back to the "{", so "$+{ab" becomes the last group
                // followed by the text "{ab".
                pos_ = base - 1;
            }
            // This is the highest-numbered group even if it took no part: for "(a)|(b)" matching
            // "a", "$+" writes nothing.
            PutGroup(LastGroup());
            return;
        case '{':
            brace = true;
            ++pos_;
            break;
        default:
            break;
        }
        // Takes every digit that follows, so "$12" is group 12, whereas "\12" is group 1 followed
        // by "2".
        const int v = ReadNumber(pos_, end_, 10);
        if (v < 0 || (brace && (pos_ == end_ || *pos_ != '}'))) {
            if (!PerlVerb(brace)) {
                pos_ = save - 1;
                Put(*pos_++);
            }
            return;
        }
        PutGroup(v);
        if (brace) {
            ++pos_;
        }
    }

    // ${^MATCH}, $PREMATCH and their kin.
    bool PerlVerb(bool brace) {
        if (pos_ == end_) {
            return false;
        }
        // The caret is skipped only after a brace, so the unbraced "$^N" can still match the "^N"
        // entry.
        if (brace && *pos_ == '^') {
            ++pos_;
        }
        struct Verb {
            std::u32string_view name;
            int what; // 0 match, 1 before, 2 after, 3 last group, 4 last closed group
        };
        static constexpr Verb kVerbs[] = {
            {U"MATCH", 0},
            {U"PREMATCH", 1},
            {U"POSTMATCH", 2},
            {U"LAST_PAREN_MATCH", 3},
            {U"LAST_SUBMATCH_RESULT", 4},
            {U"^N", 4},
        };
        const std::u32string_view rest(pos_, static_cast<std::size_t>(end_ - pos_));
        // No name is a prefix of another, so the order of the table does not matter. Unbraced
        // names need no word boundary: "$MATCHES" gives the match followed by "ES".
        for (const Verb& verb : kVerbs) {
            if (rest.substr(0, verb.name.size()) != verb.name) {
                continue;
            }
            pos_ += verb.name.size();
            if (brace) {
                if (pos_ != end_ && *pos_ == '}') {
                    ++pos_;
                } else {
                    pos_ -= verb.name.size();
                    return false;
                }
            }
            switch (verb.what) {
            case 0:
                PutGroup(0);
                break;
            case 1:
                PutText(previousEnd_, groups_[0].begin);
                break;
            case 2:
                PutText(groups_[0].end, text_.size());
                break;
            case 3:
                PutGroup(LastGroup());
                break;
            default:
                PutGroup(LastClosedGroup());
                break;
            }
            return true;
        }
        return false;
    }

    void FormatEscape() {
        if (++pos_ == end_) {
            Put('\\');
            return;
        }
        switch (*pos_) {
        case 'a':
            Put('\a');
            ++pos_;
            return;
        case 'f':
            Put('\f');
            ++pos_;
            return;
        case 'n':
            Put('\n');
            ++pos_;
            return;
        case 'r':
            Put('\r');
            ++pos_;
            return;
        case 't':
            Put('\t');
            ++pos_;
            return;
        case 'v':
            Put('\v');
            ++pos_;
            return;
        case 'e':
            Put(27);
            ++pos_;
            return;
        case 'x':
            if (++pos_ == end_) {
                Put('x');
                return;
            }
            if (*pos_ == '{') {
                ++pos_;
                const int v = ReadNumber(pos_, end_, 16);
                if (v < 0) {
                    Put('x');
                    Put('{');
                    return;
                }
                if (pos_ == end_ || *pos_ != '}') {
                    // The closing brace is missing, so it walks back to the backslash and writes
                    // only the "x"; the rest is then read as ordinary text and "\x{41" gives
                    // "x{41".
                    --pos_;
                    while (*pos_ != '\\') {
                        --pos_;
                    }
                    ++pos_;
                    Put(*pos_++);
                    return;
                }
                ++pos_;
                Put(static_cast<char32_t>(v));
                return;
            } else {
                // At most two digits belong to the unbraced form: "\x414" is "A" followed by "4".
                const char32_t* limit = end_ - pos_ > 2 ? pos_ + 2 : end_;
                const int v = ReadNumber(pos_, limit, 16);
                if (v < 0) {
                    --pos_;
                    Put(*pos_++);
                    return;
                }
                Put(static_cast<char32_t>(v));
                return;
            }
        case 'c':
            if (++pos_ == end_) {
                --pos_;
                Put(*pos_++);
                return;
            }
            // Keeps the low five bits, so "\cA" and "\ca" both give 1.
            Put(*pos_++ % 32);
            return;
        case 'l':
            ++pos_;
            restore_ = state_;
            state_ = State::NextLower;
            return;
        case 'L':
            ++pos_;
            state_ = State::Lower;
            return;
        case 'u':
            ++pos_;
            restore_ = state_;
            state_ = State::NextUpper;
            return;
        case 'U':
            ++pos_;
            state_ = State::Upper;
            return;
        case 'E':
            ++pos_;
            state_ = State::Copy;
            return;
        default:
            break;
        }
        const char32_t c = *pos_;
        if (c >= '1' && c <= '9') {
            ++pos_;
            PutGroup(static_cast<int>(c - '0'));
            return;
        }
        if (c == '0') {
            // An octal escape: the zero and up to three more digits.
            const char32_t* limit = end_ - pos_ > 4 ? pos_ + 4 : end_;
            // Cannot fail, as the first digit is the zero itself. "\0101" gives 65, "A", and "\08"
            // gives code 0 followed by "8".
            const int v = ReadNumber(pos_, limit, 8);
            Put(static_cast<char32_t>(v));
            return;
        }
        // This is how a template writes its own syntax characters literally, as in "\$", "\(" or
        // "\:".
        Put(*pos_++);
    }

    // Called with the "?" already consumed; when no usable group reference follows, the "?" is
    // written as text and whatever comes after it is formatted normally.
    void FormatConditional() {
        if (pos_ == end_) {
            Put('?');
            return;
        }
        int v = -1;
        if (*pos_ == '{') {
            const char32_t* base = pos_;
            ++pos_;
            v = ReadNumber(pos_, end_, 10);
            if (v < 0) {
                while (pos_ != end_ && *pos_ != '}') {
                    ++pos_;
                }
                // Not a number, so the text between the braces is tried as a group name.
                v = NamedGroup(base + 1, pos_);
            }
            if (v < 0 || pos_ == end_ || *pos_ != '}') {
                pos_ = base;
                Put('?');
                return;
            }
            ++pos_;
        } else {
            // Without braces at most two digits are read: "?123" tests group 12 and its first
            // branch starts with "3".
            const char32_t* limit = end_ - pos_ > 2 ? pos_ + 2 : end_;
            v = ReadNumber(pos_, limit, 10);
        }
        if (v < 0) {
            Put('?');
            return;
        }
        if (Matched(v)) {
            haveConditional_ = true;
            FormatAll();
            // Cleared before the second branch, where a further ":" is literal: "(?1a:b:c)" gives
            // "b:c" when group 1 took no part.
            haveConditional_ = false;
            if (pos_ != end_ && *pos_ == ':') {
                ++pos_;
                const State saved = state_;
                state_ = State::None;
                FormatUntilScopeEnd();
                state_ = saved;
            }
        } else {
            const State saved = state_;
            // The skipped branch is run through the parser, not searched for ":", so that nested
            // parentheses and an escaped "\:" do not end it early.
            state_ = State::None;
            haveConditional_ = true;
            FormatAll();
            haveConditional_ = false;
            state_ = saved;
            if (pos_ != end_ && *pos_ == ':') {
                ++pos_;
                // The second branch runs to the enclosing ")" or to the end of the template, so
                // "?1a:b c" has "b c" as its alternative, while "(?1a:b) c" limits it to "b".
                FormatUntilScopeEnd();
            }
        }
    }

    void FormatUntilScopeEnd() {
        do {
            FormatAll();
            if (pos_ == end_ || *pos_ == ')') {
                return;
            }
            Put(*pos_++);
        } while (pos_ != end_);
    }
};

} // namespace

RegexFormat::RegexFormat(std::string_view format) {
    // Each code point takes at least one byte, so the byte count is enough room.
    format_.reserve(format.size());
    for (std::size_t i = 0; i < format.size();) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8Char(format.substr(i), cp);
        if (len == 0) {
            format_.push_back(kByteEscape + static_cast<unsigned char>(format[i]));
            ++i;
            continue;
        }
        format_.push_back(cp);
        i += len;
    }
}

void RegexFormat::Append(const Regex& re, std::string_view text, const RegexGroups& groups,
                         std::size_t previousEnd, std::string& out) const {
    // A new Formatter per match means that a "\U" left open in one replacement does not carry over
    // into the next.
    Formatter formatter(re, text, groups, previousEnd, out);
    formatter.Run(format_.data(), format_.data() + format_.size());
}

} // namespace vorlane
