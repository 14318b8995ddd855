#include "subtitles/ReplacePatterns.h"

#include "core/RegexFormat.h"
#include "core/RegexText.h"
#include "core/SnapshotLine.h"
#include "core/UnicodeCase.h"
#include "support/Encoding.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>

namespace vorlane {

struct PatternList::Step {
    std::shared_ptr<const Regex> regex;
    RegexFormat replacement;
    std::u32string literal;   // lower-cased characters every match begins with; may be empty
    std::string literalBytes; // the literal itself, when no character of it has a case
};

namespace {

using Step = PatternList::Step;

// A line break inside a subtitle text is stored as "（hh）".
constexpr std::string_view kLineBreakMarker = "\xEF\xBC\x88hh\xEF\xBC\x89";

// Appends `text`, each CR LF, lone CR and lone LF becoming the line-break marker.
void AppendMarkingLineBreaks(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out.push_back(c);
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        out.append(kLineBreakMarker);
    }
}

// The plain characters a Perl-syntax pattern starts with, all of which every match must begin
// with; empty when the pattern starts otherwise or has an alternative anywhere. A character
// followed by "?", "*" or "{" may be absent and is left out.
std::u32string LeadingLiteral(std::string_view pattern) {
    constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}";
    if (pattern.find('|') != std::string_view::npos) {
        return {};
    }
    std::u32string points;
    for (std::size_t i = 0; i < pattern.size();) {
        char32_t cp = 0;
        const std::size_t len = NextChar(pattern, i, cp);
        if (cp == kStrayByte) {
            break;
        }
        points.push_back(cp);
        i += len;
    }
    std::u32string literal;
    std::size_t i = 0;
    for (; i < points.size(); ++i) {
        if (points[i] < 0x80 && kSpecial.find(static_cast<char>(points[i])) != kSpecial.npos) {
            break;
        }
        literal.push_back(SimpleLower(points[i]));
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
    const Step& step;
    std::size_t operator()(std::string_view text, std::size_t from) const {
        if (step.literal.empty()) {
            return from;
        }
        if (!step.literalBytes.empty()) {
            return text.find(step.literalBytes, from);
        }
        const std::u32string& literal = step.literal;
        for (std::size_t p = from; p < text.size();) {
            char32_t cp = 0;
            const std::size_t len = NextChar(text, p, cp);
            if (SimpleLower(cp) == literal[0]) {
                std::size_t k = 1;
                std::size_t q = p + len;
                while (k < literal.size() && q < text.size()) {
                    char32_t next = 0;
                    const std::size_t n = NextChar(text, q, next);
                    if (SimpleLower(next) != literal[k]) {
                        break;
                    }
                    ++k;
                    q += n;
                }
                if (k == literal.size()) {
                    return p;
                }
            }
            p += len;
        }
        return std::string_view::npos;
    }
};

enum class StepResult { NoMatch, Replaced, GaveUp };

// Scratch buffers reused across steps and texts so that a large snapshot allocates little.
struct Workspace {
    RegexGroups groups;
    std::string inserted;
};

// Appends `text` with every match of the step replaced to `out`; on NoMatch and GaveUp `out` is
// back to the size it had. With markLineBreaks, line breaks that a replacement brings in
// become the line-break marker.
StepResult RunStep(const Step& step, std::string_view text, std::string& out, Workspace& work,
                   bool markLineBreaks) {
    const std::size_t size = out.size();
    std::size_t copied = 0;
    bool any = false;
    const bool ran = ForEachMatch(
        *step.regex, text, false, work.groups,
        [&](const RegexGroups& m) {
            any = true;
            out.append(text.substr(copied, m[0].begin - copied));
            if (markLineBreaks) {
                work.inserted.clear();
                step.replacement.Append(*step.regex, text, m, copied, work.inserted);
                AppendMarkingLineBreaks(work.inserted, out);
            } else {
                step.replacement.Append(*step.regex, text, m, copied, out);
            }
            copied = m[0].end;
        },
        LiteralStart{step});
    if (!ran || !any) {
        out.resize(size);
        return ran ? StepResult::NoMatch : StepResult::GaveUp;
    }
    out.append(text.substr(copied));
    return StepResult::Replaced;
}

// The text fields of a snapshot, one after another in one buffer.
struct SnapshotTexts {
    std::string bytes;
    std::vector<std::size_t> starts; // start of each text in `bytes`, then the end
    std::vector<char> changed;       // per text: some step replaced something in it
};

// How long one step may take over all the texts of a snapshot. The engine bounds the work of
// each search, but a pattern that backtracks heavily on every short line stays just under that
// bound on each of tens of thousands of lines, which adds up to minutes. Ordinary patterns take
// milliseconds over the largest lists.
constexpr std::chrono::seconds kStepTimeBudget{3};

// Runs one step over every text. A step that the engine gives up on in any text, or that runs
// past its time budget, leaves all texts as they were, just as the engine's give-up leaves a
// whole text unchanged in PatternList::Apply.
void RunStepOnTexts(const Step& step, SnapshotTexts& texts, SnapshotTexts& next, Workspace& work) {
    next.bytes.clear();
    next.starts.assign(1, 0);
    next.changed = texts.changed;
    const std::string_view all = texts.bytes;
    const auto deadline = std::chrono::steady_clock::now() + kStepTimeBudget;
    for (std::size_t i = 0; i + 1 < texts.starts.size(); ++i) {
        if (std::chrono::steady_clock::now() > deadline) {
            return;
        }
        const std::string_view text =
            all.substr(texts.starts[i], texts.starts[i + 1] - texts.starts[i]);
        switch (RunStep(step, text, next.bytes, work, true)) {
        case StepResult::GaveUp:
            return;
        case StepResult::NoMatch:
            next.bytes.append(text);
            break;
        case StepResult::Replaced:
            next.changed[i] = 1;
            break;
        }
        next.starts.push_back(next.bytes.size());
    }
    std::swap(texts, next);
}

// Appends a changed text. Rows are joined by CR LF, so a text must never hold that pair; one
// can only appear when a deletion brings a CR and an LF of the old text together, and it
// becomes the line-break marker too.
void AppendText(std::string_view text, std::string& out) {
    std::size_t from = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", from)) {
        out.append(text.substr(from, at - from));
        out.append(kLineBreakMarker);
        from = at + 2;
    }
    out.append(text.substr(from));
}

} // namespace

PatternList::PatternList() : steps_(std::make_shared<const std::vector<Step>>()) {}

PatternList::PatternList(const std::vector<std::string>& patterns,
                         const std::vector<std::string>& replacements) {
    auto steps = std::make_shared<std::vector<Step>>();
    const std::size_t count = std::min(patterns.size(), replacements.size());
    // Perl syntax as Vorlane's rules have always been written: letter case ignored, "^" and "$"
    // at every line break, "." any character.
    RegexOptions options;
    options.ignoreCase = true;
    options.multiLine = true;
    options.dotAll = true;
    for (std::size_t i = 0; i < count; ++i) {
        Step step;
        step.regex = Regex::Compile(patterns[i], options);
        if (!step.regex) {
            continue;
        }
        step.replacement = RegexFormat(replacements[i]);
        step.literal = LeadingLiteral(patterns[i]);
        const bool caseless =
            std::none_of(step.literal.begin(), step.literal.end(), [](char32_t c) {
                return (c < 0x80 && std::isalpha(static_cast<int>(c))) || HasCaseVariants(c);
            });
        if (caseless) {
            for (char32_t c : step.literal) {
                AppendUtf8(c, step.literalBytes);
            }
        }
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
    std::string current(text);
    std::string next;
    Workspace work;
    for (const Step& step : *steps_) {
        next.clear();
        const StepResult result = RunStep(step, current, next, work, false);
        if (result == StepResult::Replaced) {
            current.swap(next);
        } else if (result == StepResult::GaveUp) {
            gaveUp = true;
        }
    }
    return current;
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
            texts.bytes.append(line.substr(head));
            texts.starts.push_back(texts.bytes.size());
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
    const std::string_view all = texts.bytes;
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
            AppendText(all.substr(texts.starts[text], texts.starts[text + 1] - texts.starts[text]),
                       out);
        } else {
            out.append(line.bytes);
        }
        ++text;
    }
    return out;
}

} // namespace vorlane
