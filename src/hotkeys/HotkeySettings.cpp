/*
 * Holds the hotkey slots, text rows and options, and moves them between three places: the boxes
 * being edited, the platform's registrations and the settings file. Editing a name, registering it
 * and storing it are separate steps, so a box can show a key that is neither registered nor saved.
 * The link to the platform is the id in each slot or row, where 0 means none; an id has to be
 * freed before it is overwritten or its row is dropped. Loading replaces names and rows, and
 * closing always ends with a save.
 */
#include "hotkeys/HotkeySettings.h"

#include "core/TextCut.h"
#include "hotkeys/SnippetEscaping.h"
#include "platform/HotkeyPlatform.h"
#include "settings/SettingsFile.h"

#include <algorithm>
#include <charconv>

namespace vorlane {
namespace {

constexpr std::string_view kSlotKeysKey = "其他";
constexpr std::string_view kTextRowsKey = "文本";
constexpr std::string_view kNoPromptKey = "无提示窗口";
constexpr std::string_view kRegisterOnStartKey = "打开后注册";
constexpr std::string_view kRowSeparator = "(/*)";
constexpr std::string_view kFieldSeparator = "||";
constexpr std::string_view kSlotSeparator = "|";
constexpr int kReferenceSlots = 7; // the preset leaves the two track slots alone

// Indexed by slot - 1. The last two entries are reached only through ReferenceKey, since
// ChoosePreset stops at kReferenceSlots.
constexpr std::array<std::string_view, HotkeySettings::kSlotCount> kReferenceKeys{
    "Ctrl+ Space",  "Ctrl+ Shift+ Space", "Delete", "Ctrl+ S",  "Ctrl+ Shift+ S",
    "Ctrl+ Alt+ X", "Ctrl+ Alt+ K",       "PageUp", "PageDown",
};

// The check field of a stored row: a number, ticked unless it is 0 (or not a number).
bool ReadCheckField(std::string_view field) {
    // from_chars leaves the 0 in place when it finds no number or one too large for int; "2" gives
    // 2 and so ticked.
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value != 0;
}

} // namespace

std::string_view HotkeySettings::ReferenceKey(int slot) {
    return slot >= 1 && slot <= kSlotCount ? kReferenceKeys[static_cast<std::size_t>(slot - 1)]
                                           : std::string_view{};
}

HotkeySettings::HotkeySettings(HotkeyPlatform& platform, std::string configPath)
    : platform_(platform), configPath_(std::move(configPath)) {}

void HotkeySettings::Initialize() {
    // The options differ when their key is absent: this one falls back to ticked, the next to off,
    // and the next is on only for exactly "真".
    noPromptOnClose_ = IsTicked(ReadSetting(configPath_, kSection, kNoPromptKey, "真"));
    registerOnStart_ = ReadSetting(configPath_, kSection, kRegisterOnStartKey, "假") == "真";
    // Has to come before the registrations below, which work from the boxes and rows it fills.
    LoadHotkeySettings();
    if (registerOnStart_) {
        RegisterAllSlots();
        RegisterTextHotkeys();
    }
}

const HotkeySlot& HotkeySettings::Slot(int slot) const {
    // One shared empty slot lets an out-of-range number return a valid reference whose
    // registeredId is 0.
    static const HotkeySlot none;
    return slot >= 1 && slot <= kSlotCount ? slots_[static_cast<std::size_t>(slot - 1)] : none;
}

HotkeySlot* HotkeySettings::SlotAt(int slot) {
    return slot >= 1 && slot <= kSlotCount ? &slots_[static_cast<std::size_t>(slot - 1)] : nullptr;
}

int HotkeySettings::Register(const KeyCombo& combo) {
    // A modifier alone or a name outside the key table has no key to wait for; refuse it here
    // rather than leave it to each system's idea of key 0.
    return combo.keyCode == 0 ? 0 : platform_.RegisterGlobalHotkey(combo.modifiers, combo.keyCode);
}

// Takes the id by reference and zeroes it, so a second call on the same slot or row does nothing.
void HotkeySettings::Unregister(int& id) {
    if (id != 0) {
        platform_.UnregisterGlobalHotkey(id);
        id = 0;
    }
}

bool HotkeySettings::RegisterSlot(int slot) {
    HotkeySlot* s = SlotAt(slot);
    if (s == nullptr) {
        return false;
    }
    // Overwrites the id without freeing the old one, so callers run Unregister first.
    s->registeredId = Register(ParseKeyName(s->boxText));
    s->ticked = s->registeredId != 0;
    if (s->ticked) {
        // Set only on success: a refused key leaves the earlier name, which OnSlotKey still
        // compares against.
        s->registeredName = s->boxText;
    }
    return s->ticked;
}

void HotkeySettings::OnSlotKey(int slot, int keyCode, int modifierState) {
    HotkeySlot* s = SlotAt(slot);
    if (s == nullptr) {
        return;
    }
    // Any key clears the tick, and only a successful RegisterSlot below sets it again.
    s->ticked = false;
    if (keyCode == kKeyEnter) {
        Unregister(s->registeredId);
        if (s->boxText != kNoHotkeyName) {
            RegisterSlot(slot);
        }
        return;
    }
    s->boxText = KeyName(keyCode, modifierState);
    // An empty name means the slot has never been registered, so there is nothing to free.
    // Example: with "Ctrl+ S" registered, pressing Delete frees it and leaves "Delete"
    // unregistered in the box; pressing Ctrl+S again then registers it without Enter.
    if (!s->registeredName.empty()) {
        Unregister(s->registeredId);
        if (s->boxText == s->registeredName) {
            RegisterSlot(slot);
        }
    }
    // Enter returned earlier, so registering a reference key does not turn the preset to Custom.
    preset_ = KeyPreset::Custom;
}

void HotkeySettings::RegisterAllSlots() {
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        // "无" frees the slot's registration too: forgetting only the id would leave the key
        // held system-wide with nothing left that could free it.
        Unregister(SlotAt(slot)->registeredId);
        if (SlotAt(slot)->boxText != kNoHotkeyName) {
            RegisterSlot(slot);
        }
    }
}

void HotkeySettings::ChoosePreset(KeyPreset preset) {
    preset_ = preset;
    if (preset == KeyPreset::Reference) {
        for (int slot = 1; slot <= kReferenceSlots; ++slot) {
            // Only the box changes. The slot's old key stays registered, and keeps firing, until
            // the slot is registered again or freed.
            SlotAt(slot)->boxText = ReferenceKey(slot);
        }
    }
}

void HotkeySettings::OnTextKeyBoxKey(int keyCode, int modifierState) {
    textKeyBox_ = KeyName(keyCode, modifierState);
}

bool HotkeySettings::AddTextHotkey(std::string_view snippet) {
    // Duplicates are judged by key name alone, so the same snippet may sit under several keys.
    if (snippet.empty() || std::any_of(rows_.begin(), rows_.end(), [&](const TextHotkeyRow& row) {
            return row.keyName == textKeyBox_;
        })) {
        return false;
    }
    TextHotkeyRow row;
    row.keyName = textKeyBox_;
    row.snippet = snippet;
    row.combo = ParseKeyName(textKeyBox_);
    rows_.push_back(std::move(row));
    return true;
}

void HotkeySettings::RegisterTextHotkeys() {
    for (TextHotkeyRow& row : rows_) {
        // An unchecked row is passed over entirely: a registration it already holds stays in
        // force.
        if (!row.checked) {
            continue;
        }
        Unregister(row.id);
        row.id = Register(row.combo);
        row.status = row.id != 0 ? kStatusRegistered : kStatusRefused;
    }
}

void HotkeySettings::RevokeTextHotkeys() {
    for (TextHotkeyRow& row : rows_) {
        // Rows without an id keep their status, so a refused row still reads as refused after
        // revoking.
        if (row.checked && row.id != 0) {
            Unregister(row.id);
            row.status = kStatusRevoked;
        }
    }
}

void HotkeySettings::SetRowChecked(std::size_t row, bool checked) {
    if (row < rows_.size()) {
        rows_[row].checked = checked;
    }
}

void HotkeySettings::ToggleRowChecked(std::size_t row) {
    if (row < rows_.size()) {
        rows_[row].checked = !rows_[row].checked;
    }
}

bool HotkeySettings::AllRowsChecked() const {
    // all_of is true for an empty list, hence the separate test.
    return !rows_.empty() &&
           std::all_of(rows_.begin(), rows_.end(), [](const auto& row) { return row.checked; });
}

void HotkeySettings::RemoveTextRow(std::size_t row) {
    if (row < rows_.size()) {
        // The id lives in the row, so it must be freed before erase destroys it.
        Unregister(rows_[row].id);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
    }
}

void HotkeySettings::ClearTextRows() {
    for (TextHotkeyRow& row : rows_) {
        Unregister(row.id);
    }
    rows_.clear();
}

void HotkeySettings::SetNoPromptOnClose(bool on) {
    noPromptOnClose_ = on;
    WriteSetting(configPath_, kSection, kNoPromptKey, BoolText(on));
}

void HotkeySettings::SetRegisterOnStart(bool on) {
    registerOnStart_ = on;
    WriteSetting(configPath_, kSection, kRegisterOnStartKey, BoolText(on));
}

void HotkeySettings::LoadHotkeySettings() {
    const std::vector<std::string> keys = CutTextCopy(
        ReadSetting(configPath_, kSection, kSlotKeysKey, kDefaultSlotKeys), kSlotSeparator);
    // Runs over the slots, not the names, so surplus names are ignored. Only boxText changes;
    // registeredId and the tick stay.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        // A hand-edited value may hold fewer names (or empty ones): those slots get no hotkey.
        const bool have = i < keys.size() && !keys[i].empty();
        slots_[i].boxText = have ? keys[i] : std::string(kNoHotkeyName);
    }

    // The rows read from the file show no registration; free those of the rows they replace,
    // whose ids nothing could match or free any more.
    ClearTextRows();
    // The pieces and fields below are views, so the text needs a named variable that outlives the
    // loop.
    const std::string stored = ReadSetting(configPath_, kSection, kTextRowsKey, kDefaultTextRows);
    for (const std::string_view piece : CutText(stored, kRowSeparator)) {
        const std::vector<std::string_view> fields = CutText(piece, kFieldSeparator);
        TextHotkeyRow row;
        // The default "1||Ctrl+ H||（hh）" yields a ticked row, key name "Ctrl+ H" and snippet
        // "（hh）". Missing fields become unticked or empty, and the row is still added.
        row.checked = !fields.empty() && ReadCheckField(fields[0]);
        row.keyName = fields.size() > 1 ? fields[1] : std::string_view{};
        row.snippet = fields.size() > 2 ? SnippetFromStored(fields[2]) : std::string{};
        row.combo = ParseKeyName(row.keyName);
        rows_.push_back(std::move(row));
    }
}

std::string HotkeySettings::SlotKeysText() const {
    std::vector<std::string> keys;
    for (const HotkeySlot& slot : slots_) {
        keys.push_back(slot.boxText);
    }
    return JoinTexts(keys, kSlotSeparator);
}

std::string HotkeySettings::TextRowsText() const {
    std::vector<std::string> rows;
    for (const TextHotkeyRow& row : rows_) {
        // The inverse of the loading loop: the order check, key name, snippet must match the field
        // indexes there.
        rows.push_back((row.checked ? "1" : "0") + std::string(kFieldSeparator) + row.keyName +
                       std::string(kFieldSeparator) + StoredSnippet(row.snippet));
    }
    return JoinTexts(rows, kRowSeparator);
}

bool HotkeySettings::SaveHotkeySettings() const {
    // Both writes run before the results are combined, so a failure of the first does not skip the
    // second.
    const bool keysWritten = WriteSetting(configPath_, kSection, kSlotKeysKey, SlotKeysText());
    const bool rowsWritten = WriteSetting(configPath_, kSection, kTextRowsKey, TextRowsText());
    return keysWritten && rowsWritten;
}

bool HotkeySettings::DiffersFromStored() const {
    // Compares stored text, not meaning: a check field of "2" loads as ticked but is written as
    // "1", which counts as a difference.
    return SlotKeysText() != ReadSetting(configPath_, kSection, kSlotKeysKey, kDefaultSlotKeys) ||
           TextRowsText() != ReadSetting(configPath_, kSection, kTextRowsKey, kDefaultTextRows);
}

void HotkeySettings::ReleaseAll() {
    for (HotkeySlot& slot : slots_) {
        Unregister(slot.registeredId);
        slot.ticked = false;
    }
    for (TextHotkeyRow& row : rows_) {
        // Unlike revoking, this ignores the check box, so unticked rows that are still registered
        // are freed too.
        if (row.id != 0) {
            Unregister(row.id);
            row.status.clear();
        }
    }
}

bool HotkeySettings::OnCloseRequest(bool keepChanges) {
    if (!keepChanges) {
        // Dropping changes also frees the registrations of all current text rows, because loading
        // replaces them.
        LoadHotkeySettings();
    }
    return SaveHotkeySettings();
}

} // namespace vorlane
