#pragma once

#include "hotkeys/KeyNames.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

class HotkeyPlatform;

// One of the nine command hotkeys (slot 1 merge down ... slot 9 previous track).
struct HotkeySlot {
    std::string boxText = std::string(kNoHotkeyName); // the key name in the slot's key box
    int registeredId = 0;                             // 0 when not registered
    std::string registeredName; // key name of the last successful registration; kept after
                                // unregistering, so pressing that key again re-registers it
    bool ticked = false;        // the status box: the last registration succeeded
};

// One text-input hotkey: a key name that types a snippet.
struct TextHotkeyRow {
    bool checked = false; // takes part in RegisterTextHotkeys and RevokeTextHotkeys
    std::string keyName;
    std::string snippet;
    std::string status; // kStatusRegistered, kStatusRefused, kStatusRevoked or empty
    KeyCombo combo;     // ParseKeyName(keyName)
    int id = 0;         // registered id, 0 when none
};

// The two choices of the key preset box: the reference keys, or the user's own.
enum class KeyPreset { Reference = 0, Custom = 1 };

// Everything the hotkey window shows and edits: the nine command slots, the text-input rows
// and the two options, with their registration through a HotkeyPlatform and their storage in
// section "快捷" of the settings file. The window displays this model and forwards its events.
class HotkeySettings {
public:
    static constexpr int kSlotCount = 9;
    static constexpr std::string_view kSection = "快捷";
    static constexpr std::string_view kStatusRegistered = "注册成功";
    static constexpr std::string_view kStatusRefused = "注册失败";
    static constexpr std::string_view kStatusRevoked = "撤销成功";
    static constexpr std::string_view kDefaultSlotKeys =
        "Ctrl+ Space|Ctrl+ Shift+ Space|Delete|Ctrl+ S|Ctrl+ Shift+ S|Ctrl+ Alt+ X|Ctrl+ Alt+ K|"
        "PageUp|PageDown";
    static constexpr std::string_view kDefaultTextRows = "1||Ctrl+ H||（hh）";

    // The reference key of a slot (1 to 9).
    static std::string_view ReferenceKey(int slot);

    HotkeySettings(HotkeyPlatform& platform, std::string configPath);

    // What the window does once when it is created: reads the options and the stored keys, and
    // registers every hotkey when "register after start" is set.
    void Initialize();

    // ---- Command slots (numbered 1 to 9; other numbers are ignored) ----
    const HotkeySlot& Slot(int slot) const;
    // A key pressed in the slot's key box: Enter registers the box's key (for "无" it only
    // frees the slot's registration); any other key writes its name into the box and unregisters,
    // unless it is the key registered last, which is registered again at once.
    void OnSlotKey(int slot, int keyCode, int modifierState);
    // Registers the box's key; true when the system took it.
    bool RegisterSlot(int slot);
    // "一键注册": every slot whose box is not "无", freeing its old registration first.
    void RegisterAllSlots();
    KeyPreset preset() const { return preset_; }
    // The preset box: Reference writes the reference keys into slots 1 to 7 (8 and 9 keep
    // theirs) without registering; Custom changes nothing.
    void ChoosePreset(KeyPreset preset);

    // ---- Text-input hotkeys ----
    const std::vector<TextHotkeyRow>& TextRows() const { return rows_; }
    const std::string& TextKeyBox() const { return textKeyBox_; }
    // A key pressed in the text-input key box writes its name (Enter included, no special role).
    void OnTextKeyBoxKey(int keyCode, int modifierState);
    // "添加": appends an unchecked, unregistered row for the key box's name and the snippet.
    // False (nothing added) for an empty snippet or a key name already in the list.
    bool AddTextHotkey(std::string_view snippet);
    // "注册": registers every checked row in order, freeing its old registration first.
    void RegisterTextHotkeys();
    // "撤销": frees every checked, registered row.
    void RevokeTextHotkeys();
    void SetRowChecked(std::size_t row, bool checked);
    void ToggleRowChecked(std::size_t row);
    // The "select all" box: true when there are rows and every one is checked.
    bool AllRowsChecked() const;
    // "删除" and "清空": free the registrations, then drop the rows.
    void RemoveTextRow(std::size_t row);
    void ClearTextRows();

    // ---- Options and storage ----
    bool noPromptOnClose() const { return noPromptOnClose_; }
    bool registerOnStart() const { return registerOnStart_; }
    // Each option box writes its key the moment it changes.
    void SetNoPromptOnClose(bool on);
    void SetRegisterOnStart(bool on);
    // Replaces the slot boxes and the rows with the stored ones. The slots keep their
    // registrations; the rows read show none, and those of the rows they replace are freed.
    void LoadHotkeySettings();
    // Writes the nine box texts and the rows; true when both keys were written.
    bool SaveHotkeySettings() const;
    // True when the boxes or the rows are not what the config file holds (changes a close
    // would save or drop).
    bool DiffersFromStored() const;
    // The program ends: every slot and row registration is freed (the ticks and statuses go;
    // the key names and rows stay as they are).
    void ReleaseAll();

    // Close request: without keepChanges the stored settings come back first; then the
    // current ones are stored.
    bool OnCloseRequest(bool keepChanges);

private:
    HotkeySlot* SlotAt(int slot);
    // The stored forms of the nine box texts and of the rows.
    std::string SlotKeysText() const;
    std::string TextRowsText() const;
    // Asks the platform, except for a combination without a key, which no system can hold.
    int Register(const KeyCombo& combo);
    void Unregister(int& id);

    HotkeyPlatform& platform_;
    std::string configPath_;
    std::array<HotkeySlot, kSlotCount> slots_{};
    std::vector<TextHotkeyRow> rows_;
    std::string textKeyBox_;
    KeyPreset preset_ = KeyPreset::Reference;
    bool noPromptOnClose_ = true;
    bool registerOnStart_ = false;
};

} // namespace vorlane
