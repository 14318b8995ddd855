#pragma once

#include "platform/HotkeyPlatform.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorlane {

// A HotkeyPlatform that only records what it is asked, for tests: registrations, unregistrations
// and typed texts. Like the real systems it refuses a combination that is already registered,
// and tests can make it refuse others and press registered hotkeys.
class FakeHotkeyPlatform final : public HotkeyPlatform {
public:
    struct Registration {
        int modifiers = 0;
        int keyCode = 0;
        int id = 0; // 0 when refused
    };
    struct Typed {
        WindowHandle window = 0;
        std::string text;
    };

    int RegisterGlobalHotkey(int modifiers, int keyCode) override;
    void UnregisterGlobalHotkey(int id) override;
    void TypeText(WindowHandle window, std::string_view utf8) override;
    WindowHandle WindowUnderPointer() override { return windowUnderPointer_; }
    void SetPressHandler(PressHandler handler) override { handler_ = std::move(handler); }

    // Every registration asked for, refused ones included, in order.
    const std::vector<Registration>& registrations() const { return registrations_; }
    // Every id passed to UnregisterGlobalHotkey, in order (ids not registered included).
    const std::vector<int>& unregistrations() const { return unregistrations_; }
    const std::vector<Typed>& typed() const { return typed_; }

    // Makes the system refuse this combination from now on (another program holds it).
    void Refuse(int modifiers, int keyCode) { refused_.insert({modifiers, keyCode}); }
    void SetWindowUnderPointer(WindowHandle window) { windowUnderPointer_ = window; }

    bool IsRegistered(int id) const { return active_.contains(id); }
    // The combinations registered now.
    std::size_t activeCount() const { return active_.size(); }

    // Presses a hotkey: the handler gets the id when it is registered. True when delivered.
    bool Press(int id);
    // Presses a combination: delivers the id that holds it, if any. True when delivered.
    bool PressKeys(int modifiers, int keyCode);

    void ClearRecords();

private:
    std::vector<Registration> registrations_;
    std::vector<int> unregistrations_;
    std::vector<Typed> typed_;
    std::set<std::pair<int, int>> refused_;
    std::map<int, std::pair<int, int>> active_; // id -> (modifiers, key code)
    WindowHandle windowUnderPointer_ = 0;
    PressHandler handler_;
    int nextId_ = 1;
};

} // namespace vorlane
