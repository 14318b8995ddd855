#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vorlane {

class HotkeyPlatform;

// The system-wide hotkey service the program runs with, and why there is none when the
// session offers none (empty when it works).
struct SystemHotkeys {
    std::unique_ptr<HotkeyPlatform> platform;
    std::string unavailableReason;
};

// Readies the process for the system's hotkey service before anything else talks to the
// display: on X11, Xlib's thread safety, which must come before the toolkit's first Xlib call.
// The program calls it first thing in main().
void PrepareSystemHotkeys();

// X11 key grabs on Linux (also under Wayland when an X server is reachable: JianYing there
// runs as an X client), RegisterHotKey on Windows. A session without either gets a platform
// that refuses every hotkey, with the reason.
SystemHotkeys OpenSystemHotkeys();

// Tests: OpenSystemHotkeys hands out what this makes instead (an empty function restores the
// system's service).
using HotkeyPlatformMaker = std::function<std::unique_ptr<HotkeyPlatform>()>;
void InstallHotkeyPlatformMaker(HotkeyPlatformMaker maker);

} // namespace vorlane
