#include "subtitles/ReplacePatterns.h"

#include "core/RegexText.h"
#include "core/SnapshotLine.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace vorlane {

struct PatternList::Step {
    std::shared_ptr<const boost::u32regex> regex;
    CodePoints replacement;
    CodePoints literal; // case-folded characters every match begins with; may be empty
};

namespace {

using Step = PatternList::Step;

// The replacement text as the character container Boost's formatter reads, without copying it
// for every match.
struct ReplacementView {
    using const_iterator = const UChar32*;
    const UChar32* first;
    const UChar32* last;
    const_iterator begin() const { return first; }
    const_iterator end() const { return last; }
};

// A line break inside a subtitle text is stored as "（hh）".
constexpr UChar32 kLineBreakMarker[] = {0xFF08, 'h', 'h', 0xFF09};

// Appends [begin, end), each CR LF, lone CR and lone LF becoming the line-break marker.
void AppendMarkingLineBreaks(const UChar32* begin, const UChar32* end, CodePoints& out) {
    for (const UChar32* p = begin; p != end; ++p) {
        if (*p != '\r' && *p != '\n') {
            out.push_back(*p);
            continue;
        }
        if (*p == '\r' && p + 1 != end && p[1] == '\n') {
            ++p;
        }
        out.insert(out.end(), std::begin(kLineBreakMarker), std::end(kLineBreakMarker));
    }
}

// A character the way the engine compares it when it ignores case (ICU's lower case, which is
// what Boost's ICU traits use), with the characters of Chinese texts, none of which has a case,
// answered without asking ICU.
inline UChar32 FoldCase(UChar32 c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }
    if (c >= 0x2E80 && c <= 0x9FFF) {
        return c;
    }
    return u_tolower(c);
}

// The plain characters a Perl-syntax pattern starts with, all of which every match must begin
// with; empty when the pattern starts otherwise or has an alternative anywhere. A character
// followed by "?", "*" or "{" may be absent and is left out.
CodePoints LeadingLiteral(std::string_view pattern) {
    constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}";
    if (pattern.find('|') != std::string_view::npos) {
        return {};
    }
    CodePoints points;
    DecodeUtf8(pattern, points);
    CodePoints literal;
    std::size_t i = 0;
    for (; i < points.size(); ++i) {
        if (points[i] < 0x80 && kSpecial.find(static_cast<char>(points[i])) != kSpecial.npos) {
            break;
        }
        literal.push_back(FoldCase(points[i]));
    }
    if (i < points.size() && !literal.empty() &&
        (points[i] == '?' || points[i] == '*' || points[i] == '{')) {
        literal.pop_back();
    }
    return literal;
}

// Where the step's literal next occurs, so the engine runs only where a match can begin; most
// subtitle lines hold none of a list's filler words and are passed over at the cost of a scan.
struct LiteralStart {
    const CodePoints& literal;
    const UChar32* operator()(const UChar32* from, const UChar32* end) const {
        if (literal.empty()) {
            return from;
        }
        const auto length = static_cast<std::ptrdiff_t>(literal.size());
        for (const UChar32* p = from; end - p >= length; ++p) {
            if (FoldCase(*p) != literal[0]) {
                continue;
            }
            std::size_t k = 1;
            while (k < literal.size() && FoldCase(p[k]) == literal[k]) {
                ++k;
            }
            if (k == literal.size()) {
                return p;
            }
        }
        return nullptr;
    }
};

enum class StepResult { NoMatch, Replaced, GaveUp };

// Scratch buffers reused across steps and texts so that a large snapshot allocates little.
struct Workspace {
    CodePointMatch match;
    CodePoints inserted;
};

// Appends [begin, end) with every match of the step replaced to `out`; on NoMatch and GaveUp
// `out` is back to the size it had. With markLineBreaks, line breaks that a replacement brings
// in become the line-break marker.
StepResult RunStep(const Step& step, const UChar32* begin, const UChar32* end, CodePoints& out,
                   Workspace& work, bool markLineBreaks) {
    const std::size_t size = out.size();
    const ReplacementView format{TextBegin(step.replacement),
                                 TextBegin(step.replacement) + step.replacement.size()};
    const auto flags = boost::format_all;
    const UChar32* copied = begin;
    bool any = false;
    const bool ran = ForEachMatch(
        *step.regex, begin, end, false, work.match,
        [&](const CodePointMatch& m) {
            any = true;
            out.insert(out.end(), copied, m[0].first);
            if (markLineBreaks) {
                work.inserted.clear();
                m.format(std::back_inserter(work.inserted), format, flags, *step.regex);
                AppendMarkingLineBreaks(work.inserted.data(),
                                        work.inserted.data() + work.inserted.size(), out);
            } else {
                m.format(std::back_inserter(out), format, flags, *step.regex);
            }
            copied = m[0].second;
        },
        LiteralStart{step.literal});
    if (!ran || !any) {
        out.resize(size);
        return ran ? StepResult::NoMatch : StepResult::GaveUp;
    }
    out.insert(out.end(), copied, end);
    return StepResult::Replaced;
}

// The text fields of a snapshot, decoded one after another into one buffer.
struct SnapshotTexts {
    CodePoints points;
    std::vector<std::size_t> starts; // start of each text in `points`, then the end
    std::vector<char> changed;       // per text: some step replaced something in it
};

// How long one step may take over all the texts of a snapshot. The engine bounds the work of
// each search by the length of the text it searches, but a pattern that backtracks heavily on
// every short line stays just under that bound on each of tens of thousands of lines, which adds
// up to minutes. Ordinary patterns take milliseconds over the largest lists.
constexpr std::chrono::seconds kStepTimeBudget{3};

// Runs one step over every text. A step that the engine gives up on in any text, or that runs
// past its time budget, leaves all texts as they were, just as the engine's give-up leaves a
// whole text unchanged in PatternList::Apply.
void RunStepOnTexts(const Step& step, SnapshotTexts& texts, SnapshotTexts& next, Workspace& work) {
    next.points.clear();
    next.starts.assign(1, 0);
    next.changed = texts.changed;
    const UChar32* base = TextBegin(texts.points);
    const auto deadline = std::chrono::steady_clock::now() + kStepTimeBudget;
    for (std::size_t i = 0; i + 1 < texts.starts.size(); ++i) {
        if (std::chrono::steady_clock::now() > deadline) {
            return;
        }
        const UChar32* begin = base + texts.starts[i];
        const UChar32* end = base + texts.starts[i + 1];
        switch (RunStep(step, begin, end, next.points, work, true)) {
        case StepResult::GaveUp:
            return;
        case StepResult::NoMatch:
            next.points.insert(next.points.end(), begin, end);
            break;
        case StepResult::Replaced:
            next.changed[i] = 1;
            break;
        }
        next.starts.push_back(next.points.size());
    }
    std::swap(texts, next);
}

// Appends a changed text as UTF-8. Rows are joined by CR LF, so a text must never hold that
// pair; one can only appear when a deletion brings a CR and an LF of the old text together,
// and it becomes the line-break marker too.
void AppendText(const UChar32* begin, const UChar32* end, std::string& out) {
    const UChar32* from = begin;
    for (const UChar32* p = begin; p != end; ++p) {
        if (*p == '\r' && p + 1 != end && p[1] == '\n') {
            AppendUtf8(from, p, out);
            AppendUtf8(std::begin(kLineBreakMarker), std::end(kLineBreakMarker), out);
            from = ++p + 1;
        }
    }
    AppendUtf8(from, end, out);
}

} // namespace

PatternList::PatternList() : steps_(std::make_shared<const std::vector<Step>>()) {}

PatternList::PatternList(const std::vector<std::string>& patterns,
                         const std::vector<std::string>& replacements) {
    auto steps = std::make_shared<std::vector<Step>>();
    const std::size_t count = std::min(patterns.size(), replacements.size());
    for (std::size_t i = 0; i < count; ++i) {
        Step step;
        step.regex =
            CompileRegex(patterns[i], boost::regex_constants::perl | boost::regex_constants::icase);
        if (!step.regex) {
            continue;
        }
        DecodeUtf8(replacements[i], step.replacement);
        step.literal = LeadingLiteral(patterns[i]);
        steps->push_back(std::move(step));
    }
    steps_ = std::move(steps);
}

PatternList::~PatternList() = default;
PatternList::PatternList(const PatternList&) = default;
PatternList& PatternList::operator=(const PatternList&) = default;

bool PatternList::empty() const {
    return steps_->empty();
}

std::string PatternList::Apply(std::string_view text) const {
    bool gaveUp = false;
    return Apply(text, gaveUp);
}

std::string PatternList::Apply(std::string_view text, bool& gaveUp) const {
    gaveUp = false;
    if (steps_->empty()) {
        return std::string(text);
    }
    CodePoints points;
    DecodeUtf8(text, points);
    CodePoints next;
    Workspace work;
    bool changed = false;
    for (const Step& step : *steps_) {
        const UChar32* begin = TextBegin(points);
        next.clear();
        const StepResult result = RunStep(step, begin, begin + points.size(), next, work, false);
        if (result == StepResult::Replaced) {
            points.swap(next);
            changed = true;
        } else if (result == StepResult::GaveUp) {
            gaveUp = true;
        }
    }
    if (!changed) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    AppendUtf8(TextBegin(points), TextBegin(points) + points.size(), out);
    return out;
}

std::string ReplacePatterns(std::string_view text, const std::vector<std::string>& patterns,
                            const std::vector<std::string>& replacements) {
    return PatternList(patterns, replacements).Apply(text);
}

std::string ApplyToSnapshotTexts(std::string_view snapshot, const PatternList& patterns) {
    if (patterns.empty()) {
        return std::string(snapshot);
    }
    constexpr std::string_view kRowBreak = "\r\n";

    // Each line is kept as its byte range and the length of its head (start "||" end "||");
    // npos marks a line without a text field, which no pattern touches.
    struct Line {
        std::string_view bytes;
        std::size_t head;
    };
    std::vector<Line> lines;
    SnapshotTexts texts;
    texts.starts.push_back(0);
    for (std::size_t lineStart = 0;;) {
        std::size_t lineEnd = snapshot.find(kRowBreak, lineStart);
        const bool last = lineEnd == std::string_view::npos;
        const std::string_view line =
            snapshot.substr(lineStart, last ? std::string_view::npos : lineEnd - lineStart);
        const SnapshotFields fields = ParseSnapshotLine(line);
        const std::size_t head =
            fields.complete ? line.size() - fields.text.size() : std::string_view::npos;
        if (head != std::string_view::npos) {
            DecodeUtf8(line.substr(head), texts.points);
            texts.starts.push_back(texts.points.size());
        }
        lines.push_back({line, head});
        if (last) {
            break;
        }
        lineStart = lineEnd + kRowBreak.size();
    }
    texts.changed.assign(texts.starts.size() - 1, 0);

    SnapshotTexts next;
    Workspace work;
    for (const Step& step : *patterns.steps_) {
        RunStepOnTexts(step, texts, next, work);
    }

    std::string out;
    out.reserve(snapshot.size() + snapshot.size() / 8);
    const UChar32* base = TextBegin(texts.points);
    std::size_t text = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out.append(kRowBreak);
        }
        const Line& line = lines[i];
        if (line.head == std::string_view::npos) {
            out.append(line.bytes);
            continue;
        }
        if (texts.changed[text]) {
            out.append(line.bytes.substr(0, line.head));
            AppendText(base + texts.starts[text], base + texts.starts[text + 1], out);
        } else {
            out.append(line.bytes);
        }
        ++text;
    }
    return out;
}

} // namespace vorlane
