#pragma once

#include "platform/HotkeyPlatform.h"
#include "platform/x11/X11Focus.h"
#include "platform/x11/X11Keys.h"

#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vorlane::x11 {

// Types texts through the XTest extension on a connection and a thread of its own, one text
// after the other, into the window each names (X11Focus finds and focuses it).
class X11Typing {
public:
    // True when a grab of ours takes presses of this key code with these modifiers.
    using GrabTest = std::function<bool(KeyCode code, unsigned modifiers)>;

    // Takes over an open connection that has the XTest extension.
    X11Typing(Display* display, GrabTest heldByGrab);
    ~X11Typing();
    X11Typing(const X11Typing&) = delete;
    X11Typing& operator=(const X11Typing&) = delete;

    void Start();
    // Queues the text; returns at once.
    void Type(WindowHandle window, std::string_view utf8);

private:
    void Loop();
    bool WaitUntilNoKeyIsDown();
    void MapKeys(std::vector<std::pair<KeyCode, KeySym>> changes);
    void ClearSpareKeys();
    KeyCode FindKey(const KeyboardMap& map, KeySym keysym, bool capsLock, bool& shift);
    std::vector<KeyCode> SparePool(const KeyboardMap& map);
    void Tap(KeyCode code, bool shift, KeyCode shiftCode);
    void TypeNow(std::string_view text);

    Display* display_;
    GrabTest heldByGrab_;
    X11Focus focus_;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    std::deque<std::pair<WindowHandle, std::string>> pending_;
    // Unused key codes that typing has mapped to characters the keyboard lacks, oldest first.
    // They are put back once typing has been idle for a while.
    std::vector<std::pair<KeyCode, KeySym>> spareInUse_;
};

} // namespace vorlane::x11
