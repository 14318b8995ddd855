#pragma once

#include "platform/HotkeyPlatform.h"

#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vorlane::x11 {

// The hotkeys as key grabs on the root window, on a connection of their own, and the window
// under the pointer, asked on the same connection. A thread of this object reads the presses;
// the grabs themselves and the pointer queries are made on the caller's thread (Xlib is made
// thread-safe for it, PrepareXlib), so no call waits for that thread: only for the X server's
// answer, which a refused grab needs.
class X11Grabs {
public:
    using PressHandler = HotkeyPlatform::PressHandler;

    // Takes over an open connection; Start begins reading its events.
    explicit X11Grabs(Display* display);
    ~X11Grabs();
    X11Grabs(const X11Grabs&) = delete;
    X11Grabs& operator=(const X11Grabs&) = delete;

    // False when the wake-up pipe of the reading thread could not be made.
    bool Start();

    // Grabs the key with and without Caps Lock and Num Lock; 0 when another client holds any
    // of those grabs (BadAccess), this object holds the combination already, or the key has no
    // X key code.
    int Register(int modifiers, int keyCode);
    void Unregister(int id);

    // The innermost mapped window under the pointer (the root window over the bare desktop);
    // 0 when the pointer is on another screen.
    WindowHandle InnermostWindowAtPointer();

    // Called on the reading thread.
    void SetPressHandler(PressHandler handler);

    // True when a grab of ours takes presses of this key code with exactly these modifiers:
    // typing keeps clear of them.
    bool HeldByGrab(KeyCode code, unsigned modifiers);

private:
    struct Grab {
        KeyCode keyCode = 0;
        unsigned modifiers = 0; // the hotkey modifiers, without the lock variants
    };

    std::vector<unsigned> LockVariants() const;
    void Ungrab(const Grab& grab);
    void Wake();
    void EventLoop();
    void HandleEvent(XEvent& event);

    Display* display_;
    Window root_ = 0;
    unsigned numLockMask_ = 0;

    // Held around every request made outside the reading thread: one ErrorTrap at a time on
    // the connection, and the grabs as the server holds them.
    std::mutex requestMutex_;
    std::mutex grabsMutex_; // the grabs as the reading and typing threads see them
    std::map<int, Grab> grabs_;
    int nextId_ = 1;

    std::mutex handlerMutex_;
    PressHandler handler_;

    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace vorlane::x11
