/*
 * Keeps hotkeys in memory and logs each request, so that tests can inspect the calls and trigger
 * presses. The active map decides what can be pressed; the logs are separate and may be cleared at
 * any time.
 */
#include "platform/fake/FakeHotkeyPlatform.h"

#include <algorithm>

namespace vorlane {

int FakeHotkeyPlatform::RegisterGlobalHotkey(int modifiers, int keyCode) {
    const std::pair<int, int> combo{modifiers, keyCode};
    const bool held = std::any_of(active_.begin(), active_.end(),
                                  [&](const auto& entry) { return entry.second == combo; });
    int id = 0;
    if (keyCode != 0 && !held && !refused_.contains(combo)) {
        // A refusal uses up no id. Registering 1+65 gives 1, repeating it gives 0, and after
        // unregistering 1 the same combination gets 2.
        id = nextId_++;
        active_[id] = combo;
    }
    registrations_.push_back({modifiers, keyCode, id});
    return id;
}

void FakeHotkeyPlatform::UnregisterGlobalHotkey(int id) {
    unregistrations_.push_back(id);
    active_.erase(id);
}

void FakeHotkeyPlatform::TypeText(WindowHandle window, std::string_view utf8) {
    typed_.push_back({window, std::string(utf8)});
}

bool FakeHotkeyPlatform::Press(int id) {
    if (!active_.contains(id) || !handler_) {
        return false;
    }
    handler_(id);
    return true;
}

bool FakeHotkeyPlatform::PressKeys(int modifiers, int keyCode) {
    for (const auto& [id, combo] : active_) {
        if (combo == std::pair{modifiers, keyCode}) {
            // At most one id holds a combination. Returning at once also means the loop never
            // resumes over a map the handler may have changed.
            return Press(id);
        }
    }
    return false;
}

// Registered hotkeys, refused combinations and the id counter stay as they are.
void FakeHotkeyPlatform::ClearRecords() {
    registrations_.clear();
    unregistrations_.clear();
    typed_.clear();
}

} // namespace vorlane
