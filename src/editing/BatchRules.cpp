/*
 * Keeps several named rule lists in one INI section and edits one of them at a time. The rules
 * being edited live apart from the document, so each switch of class writes them back under the
 * old name before reading the new one, and saving does the same before the section goes to disk.
 * The class list and the current index move together with the document's keys, with index 0
 * reserved for the default class. The free function at the end works straight from a config file
 * and a track store, without this editing state.
 */
#include "editing/BatchRules.h"

#include <algorithm>

#include "core/TrackStore.h"
#include "editing/FilterReplace.h"
#include "subtitles/ReplacePatterns.h"

namespace vorlane {

BatchRules::BatchRules() : classes_{std::string(kDefaultClass)} {}

void BatchRules::Load(std::string_view configPath) {
    IniDocument document;
    document.LoadFile(configPath);
    Load(std::move(document));
}

void BatchRules::Load(IniDocument document) {
    document_ = std::move(document);
    classes_.assign(1, std::string(kDefaultClass));
    for (std::string& key : document_.ListKeys(kSection)) {
        // The default class already sits at index 0, so its key is skipped wherever it stands:
        // keys A, 默认, B give the list 默认, A, B.
        if (key != kDefaultClass) {
            classes_.push_back(std::move(key));
        }
    }
    current_ = 0;
    LoadClassRules(kDefaultClass);
}

const std::string& BatchRules::CurrentClassName() const {
    return classes_[static_cast<std::size_t>(current_)];
}

void BatchRules::StoreClassRules(std::string_view name) {
    if (!name.empty()) {
        document_.WriteValue(kSection, name, rules_.ToText());
    }
}

void BatchRules::LoadClassRules(std::string_view name) {
    rules_ = RuleList::FromText(document_.ReadValue(kSection, name, ""));
}

void BatchRules::SelectClass(int index) {
    if (index < 0 || index >= static_cast<int>(classes_.size())) {
        return;
    }
    // Must run before the index moves, while the shown rules still belong to the class that
    // CurrentClassName returns.
    StoreClassRules(CurrentClassName());
    current_ = index;
    LoadClassRules(CurrentClassName());
}

bool BatchRules::CanNameClass(std::string_view name) const {
    if (name.empty() || name == kDefaultClass ||
        std::find(classes_.begin(), classes_.end(), name) != classes_.end()) {
        return false;
    }
    // The name must come back from the file as the same key: not refused by the format, not
    // trimmed of blanks, not changed by the GBK encoding of the file. Otherwise two classes
    // could fall together into one key on the next start, and one's rules be lost.
    IniDocument probe;
    if (!probe.WriteValue(kSection, name, "")) {
        return false;
    }
    IniDocument reread;
    reread.ParseText(probe.ToText());
    const auto keys = reread.ListKeys(kSection);
    return keys.size() == 1 && keys[0] == name;
}

bool BatchRules::AddClass(std::string_view name) {
    if (!CanNameClass(name)) {
        return false;
    }
    document_.WriteValue(kSection, name, "");
    classes_.emplace_back(name);
    SelectClass(static_cast<int>(classes_.size()) - 1);
    return true;
}

bool BatchRules::DeleteClass() {
    if (current_ == 0) {
        return false;
    }
    document_.DeleteKey(kSection, CurrentClassName());
    classes_.erase(classes_.begin() + current_);
    --current_;
    // The shown rules are dropped, not stored: with the index already lowered, a store would put
    // the deleted class's rules under its neighbour. Deleting index 2 of three classes shows index
    // 1.
    LoadClassRules(CurrentClassName());
    return true;
}

bool BatchRules::RenameClass(std::string_view newName) {
    if (current_ == 0 || !CanNameClass(newName)) {
        return false;
    }
    std::string& name = classes_[static_cast<std::size_t>(current_)];
    // This is the text last stored. Newer edits stay in the shown list and reach the document
    // under the new name at the next store.
    const std::string value = document_.ReadValue(kSection, name, "");
    document_.WriteValue(kSection, newName, value);
    // The old key has to go before the assignment below, because the reference is into the class
    // list and would then hold the new name.
    document_.DeleteKey(kSection, name);
    name = newName;
    return true;
}

bool BatchRules::ApplyRules(bool commit, SourceState& source, SubtitleList& list,
                            EditHistory* history) const {
    if (rules_.empty() || source.currentTrack == 0) {
        return false;
    }
    return ApplyPatternsToSource(rules_.ActivePatterns(), commit, source, list, history,
                                 "批量修改");
}

bool BatchRules::SaveRules(std::string_view configPath) {
    StoreClassRules(CurrentClassName());
    return document_.SaveSection(configPath, kSection);
}

RulesFromConfig ApplyRulesFromConfig(TrackStore& store, std::string_view configPath,
                                     std::string_view className) {
    if (className.empty()) {
        className = BatchRules::kDefaultClass;
    }
    RulesFromConfig outcome;
    IniDocument document;
    outcome.configRead = document.LoadFile(configPath);
    const auto keys = document.ListKeys(BatchRules::kSection);
    // An absent class is only reported here; the read below then falls back to empty text.
    outcome.classFound = std::find(keys.begin(), keys.end(), className) != keys.end();
    const RuleList rules =
        RuleList::FromText(document.ReadValue(BatchRules::kSection, className, ""));
    outcome.activeRules = static_cast<int>(std::count_if(
        rules.Rules().begin(), rules.Rules().end(), [](const BatchRule& r) { return r.Ticked(); }));
    const PatternList patterns = rules.ActivePatterns();
    for (TrackSnapshot& snapshot : store.All()) {
        std::string changed = ApplyToSnapshotTexts(snapshot, patterns);
        // Only tracks whose text really differs are replaced and counted, so active rules that
        // match nothing leave the count at 0.
        if (changed != snapshot) {
            snapshot = std::move(changed);
            ++outcome.changedTracks;
        }
    }
    return outcome;
}

} // namespace vorlane
