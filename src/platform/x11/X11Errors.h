#pragma once

#include <X11/Xlib.h>

#include <mutex>

namespace vorlane::x11 {

// Makes Xlib safe to use from several threads (XInitThreads). Xlib asks for it before any other
// of its calls in the process: the program calls it first thing (PrepareSystemHotkeys), and
// every connection of ours is opened after it.
void PrepareXlib();

// Xlib reports errors through one process-wide handler. Ours is installed once, by the first
// connection watched (after the toolkit set its own, which still gets every error on
// connections that are not ours). An error on a watched connection goes to the ErrorTrap open
// on it, if any, and is otherwise dropped: a window that vanishes under a query must not end
// the program.
void WatchErrors(Display* display);
void StopWatchingErrors(Display* display);

// Catches the errors of the requests made on one connection while it is open, by their serial
// numbers, whichever thread Xlib happens to read them on. Only one trap may be open on a
// connection at a time: its users hold a lock of their own around it.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the server has answered every request made since the trap opened (XSync)
    // and returns the code of the first error among them; 0 when there was none.
    int Sync();

private:
    friend int OnXError(Display* display, XErrorEvent* event);
    Display* display_;
    unsigned long first_; // the serial of the first request made under the trap
    int error_ = 0;
};

} // namespace vorlane::x11
