#pragma once

namespace vorlane {

class HotkeyCommands;
class HotkeyPlatform;
class HotkeySettings;

// Turns the id of a pressed hotkey into its action: a slot command, or typing a text-input
// row's snippet into the window under the mouse pointer.
class HotkeyDispatcher {
public:
    HotkeyDispatcher(const HotkeySettings& settings, HotkeyCommands& commands,
                     HotkeyPlatform& platform);

    // Slots are matched first, in order 1 to 9, then the first row registered with the id.
    // Returns false when nothing holds the id (it is then ignored). Runs on the window thread.
    bool OnHotkey(int id);

private:
    const HotkeySettings& settings_;
    HotkeyCommands& commands_;
    HotkeyPlatform& platform_;
};

} // namespace vorlane
