#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

class PatternList;

// One batch rule: a pattern and its replacement (empty deletes the match), active when ticked.
struct BatchRule {
    int tick = 0; // the tick mark state: 1 is ticked; kept as read, since it is stored as decimal
    std::string pattern;
    std::string replacement;

    bool Ticked() const { return tick == 1; }
    bool operator==(const BatchRule&) const = default;
};

// The filler words offered on the batch window's page "常见习惯用语", in order; the empty items
// are separators that cannot be ticked.
inline constexpr std::array<std::string_view, 26> kPresetFilterWords = {
    "嗯",     "啊",   "哦",   "呃",   "额",     "",       "这",   "这个",  "这么个",
    "这样的", "",     "那",   "那个", "那么个", "那样的", "",     "可能",  "大概",
    "",       "好的", "什么", "一直", "然后",   "所以",   "觉得", "我觉得"};

// The words of the ticked preset items in list order (`ticked[i]` for item i); a separator is
// never a word, also when its tick is set.
std::vector<std::string> TickedPresetWords(const std::vector<bool>& ticked);

// The rules of one class, in the order the batch window lists them.
class RuleList {
public:
    RuleList() = default;
    explicit RuleList(std::vector<BatchRule> rules) : rules_(std::move(rules)) {}

    // The stored form: each rule as its tick in decimal, "||", the pattern, "||", the
    // replacement; rules joined by "(/*)"; an empty list is the empty text. A text holding "||"
    // or "(/*)" does not come back intact (see SurvivesStore).
    std::string ToText() const;
    // Reads the stored form; a piece with missing parts gives empty texts, a tick that is not a
    // number 0.
    static RuleList FromText(std::string_view text);

    // True when the rule reads back the same after ToText and FromText.
    static bool SurvivesStore(const BatchRule& rule);

    const std::vector<BatchRule>& Rules() const { return rules_; }
    int Count() const { return static_cast<int>(rules_.size()); }
    bool empty() const { return rules_.empty(); }

    // For each word in order, appends an unticked rule deleting it unless a rule's pattern
    // already begins with the word (rules added for earlier words count). So while 好的 is
    // there 好 is not added, and an empty word is added only to an empty list. Returns how many
    // rules were added.
    int AddFilterWords(const std::vector<std::string>& words);

    // The rule whose pattern is exactly `pattern` gets `replacement`; without one, an unticked
    // rule is appended. Nothing for an empty pattern.
    bool AddReplaceRule(std::string_view pattern, std::string_view replacement);

    void Append(BatchRule rule) { rules_.push_back(std::move(rule)); }
    void Remove(int index);
    void Clear() { rules_.clear(); }

    // A double click on a rule: 1 becomes 0, anything else 1.
    void ToggleTick(int index);
    void SetAllTicks(bool ticked);
    // The state of "总选择框": every rule ticked (also when there is none).
    bool AllTicked() const;

    // The ticked rules in list order, compiled.
    PatternList ActivePatterns() const;

    bool operator==(const RuleList&) const = default;

private:
    std::vector<BatchRule> rules_;
};

} // namespace vorlane
