/*
 * Keeps the batch rules in order, converts them to and from a single text, and hands the ticked
 * ones over as a PatternList. Rules come in through FromText, as preset words or as find and
 * replace pairs; the list's order is also the order in the text and in the patterns.
 */
#include "editing/RuleList.h"

#include <algorithm>
#include <limits>

#include "core/TextCut.h"
#include "core/TimeText.h"
#include "subtitles/ReplacePatterns.h"

namespace vorlane {
namespace {

// Neither separator is escaped in the text, so a rule containing one may read back differently;
// SurvivesStore tests for that.
constexpr std::string_view kRuleSeparator = "(/*)";
constexpr std::string_view kFieldSeparator = "||";

} // namespace

std::vector<std::string> TickedPresetWords(const std::vector<bool>& ticked) {
    std::vector<std::string> words;
    // Stops at the shorter of the two lists, so words without a flag count as not ticked.
    for (std::size_t i = 0; i < kPresetFilterWords.size() && i < ticked.size(); ++i) {
        if (ticked[i] && !kPresetFilterWords[i].empty()) {
            words.emplace_back(kPresetFilterWords[i]);
        }
    }
    return words;
}

std::string RuleList::ToText() const {
    std::string text;
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        if (i > 0) {
            text.append(kRuleSeparator);
        }
        text.append(std::to_string(rules_[i].tick))
            .append(kFieldSeparator)
            .append(rules_[i].pattern)
            .append(kFieldSeparator)
            .append(rules_[i].replacement);
    }
    return text;
}

RuleList RuleList::FromText(std::string_view text) {
    RuleList list;
    for (const std::string_view piece : CutText(text, kRuleSeparator)) {
        const auto parts = CutText(piece, kFieldSeparator);
        BatchRule rule;
        if (!parts.empty()) {
            // LeadingInteger can exceed an int, so the value is clamped before it is narrowed.
            // Other numbers than 0 and 1 are kept as read.
            rule.tick = static_cast<int>(std::clamp<std::int64_t>(LeadingInteger(parts[0]),
                                                                  std::numeric_limits<int>::min(),
                                                                  std::numeric_limits<int>::max()));
        }
        if (parts.size() > 1) {
            rule.pattern = parts[1];
        }
        if (parts.size() > 2) {
            rule.replacement = parts[2];
        }
        list.rules_.push_back(std::move(rule));
    }
    return list;
}

// Writes the rule alone and reads it back. Pattern "a||b" with replacement "c" returns as "a" and
// "b", so it fails. The count is tested first, so rules_[0] is read only when it exists.
bool RuleList::SurvivesStore(const BatchRule& rule) {
    const RuleList back = FromText(RuleList({rule}).ToText());
    return back.Count() == 1 && back.rules_[0] == rule;
}

int RuleList::AddFilterWords(const std::vector<std::string>& words) {
    int added = 0;
    for (const std::string& word : words) {
        // A word is skipped when an existing pattern begins with it: "这个" covers "这", but not the
        // reverse. Rules added earlier in this call count too, so the order of `words` can change
        // the result.
        const bool covered = std::any_of(rules_.begin(), rules_.end(), [&](const BatchRule& r) {
            return r.pattern.starts_with(word);
        });
        if (!covered) {
            rules_.push_back({0, word, {}});
            ++added;
        }
    }
    return added;
}

bool RuleList::AddReplaceRule(std::string_view pattern, std::string_view replacement) {
    if (pattern.empty()) {
        return false;
    }
    auto found = std::find_if(rules_.begin(), rules_.end(),
                              [&](const BatchRule& r) { return r.pattern == pattern; });
    if (found == rules_.end()) {
        // Takes the iterator insert returns, as the old one may be invalid once the vector grows.
        // A rule that already exists keeps its place and tick.
        found = rules_.insert(rules_.end(), BatchRule{0, std::string(pattern), {}});
    }
    found->replacement = replacement;
    return true;
}

void RuleList::Remove(int index) {
    if (index >= 0 && index < Count()) {
        rules_.erase(rules_.begin() + index);
    }
}

void RuleList::ToggleTick(int index) {
    if (index >= 0 && index < Count()) {
        BatchRule& rule = rules_[static_cast<std::size_t>(index)];
        // Any value other than 1 becomes 1, so a tick read as 2 turns into 1 and only then into 0.
        rule.tick = rule.tick == 1 ? 0 : 1;
    }
}

void RuleList::SetAllTicks(bool ticked) {
    for (BatchRule& rule : rules_) {
        rule.tick = ticked ? 1 : 0;
    }
}

// True for an empty list as well.
bool RuleList::AllTicked() const {
    return std::all_of(rules_.begin(), rules_.end(), [](const BatchRule& r) { return r.Ticked(); });
}

// Both vectors grow together, so equal indexes belong to the same rule.
PatternList RuleList::ActivePatterns() const {
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
    for (const BatchRule& rule : rules_) {
        if (rule.Ticked()) {
            patterns.push_back(rule.pattern);
            replacements.push_back(rule.replacement);
        }
    }
    return PatternList(patterns, replacements);
}

} // namespace vorlane
