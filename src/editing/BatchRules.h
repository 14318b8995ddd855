#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editing/RuleList.h"
#include "settings/IniDocument.h"

namespace vorlane {

class EditHistory;
class SubtitleList;
class TrackStore;
struct SourceState;

// The engine of the batch rules window: the named rule classes kept in the rules document
// (section "修改" of the config file, one key per class, "默认" always first), the rules of the
// class shown, and applying the ticked rules to every track of the current source.
class BatchRules {
public:
    static constexpr std::string_view kSection = "修改";
    static constexpr std::string_view kDefaultClass = "默认";

    BatchRules();

    // The window is created: the rules document is read from the config file, its classes are
    // listed after "默认" in file order and "默认" is shown. A missing file gives "默认" alone.
    void Load(std::string_view configPath);
    void Load(IniDocument document);

    const std::vector<std::string>& ClassNames() const { return classes_; }
    int CurrentClassIndex() const { return current_; }
    const std::string& CurrentClassName() const;

    // The rules shown (the window's list); edits reach the document only through a store.
    RuleList& Rules() { return rules_; }
    const RuleList& Rules() const { return rules_; }

    // Writes the shown rules into the document under `name`; nothing for an empty name.
    void StoreClassRules(std::string_view name);
    // Shows the rules the document holds under `name` (none when it holds none).
    void LoadClassRules(std::string_view name);

    // Another class is selected: the shown rules are stored under the current class first.
    void SelectClass(int index);

    // Adds a class with no rules and selects it. Refused for an empty name, "默认", a name
    // already listed (its rules would be emptied) and a name that would not read back from the
    // file as the same key.
    bool AddClass(std::string_view name);

    // Deletes the current class and its rules and shows the class before it; refused for "默认".
    bool DeleteClass();

    // Renames the current class, its stored rules going along. Refused for "默认", for an
    // empty name or "默认", for the name of another class (whose rules would be overwritten)
    // and for a name that would not read back from the file as the same key.
    bool RenameClass(std::string_view newName);

    // Applies the ticked rules to every track. With `commit` (the button) the list is taken
    // into the shown track first and loaded again afterwards; without (right after a read or
    // an import) the snapshots alone change. Nothing when there are no rules or nothing was
    // read (CurrentTrack 0). It reads the shown rules, which belong to the window thread: a
    // reading worker takes Rules().ActivePatterns() on the window thread before it starts and
    // hands them to ApplyPatternsToSource (compiled patterns may be used on any thread).
    bool ApplyRules(bool commit, SourceState& source, SubtitleList& list,
                    EditHistory* history = nullptr) const;

    // Stores the shown rules under the current class and writes section "修改" into the
    // config file, leaving the file's other sections as they are on disk.
    bool SaveRules(std::string_view configPath);

    const IniDocument& Document() const { return document_; }

private:
    bool CanNameClass(std::string_view name) const;

    IniDocument document_;
    std::vector<std::string> classes_;
    int current_ = 0;
    RuleList rules_;
};

// What ApplyRulesFromConfig did.
struct RulesFromConfig {
    bool configRead = false; // the file was there and held settings
    bool classFound = false; // section "修改" holds the class
    int activeRules = 0;     // ticked rules applied
    int changedTracks = 0;
};

// The batch rules without the window (for the command line): applies the ticked rules of
// `className` ("默认" when empty) from section "修改" of a Vorlane config file to the text of
// every line of every track.
RulesFromConfig ApplyRulesFromConfig(TrackStore& store, std::string_view configPath,
                                     std::string_view className = BatchRules::kDefaultClass);

} // namespace vorlane
