#pragma once

#include <X11/Xlib.h>

namespace vorlane::x11 {

// Finds the window typed text goes to and gives it the keyboard focus, on the typing
// connection (used by the typing thread only).
//
// X types into the window with the keyboard focus, so the window under the pointer gets it
// first: the text never lands in another program. The client window of the top-level window
// there takes it (the one a window manager marks with WM_STATE; without a window manager, the
// top-level window itself).
class X11Focus {
public:
    explicit X11Focus(Display* display) : display_(display) {}

    // False, and nothing is to be typed, when there is no such window or it cannot take the
    // focus (gone, the bare desktop, not viewable, or the window manager keeps it elsewhere).
    bool Focus(Window target);

private:
    Window TopLevelOf(Window window, Window root);
    bool HasWmState(Window window);
    Window FindClient(Window window, int depth);
    bool HasFocusWithin(Window window, Window root);

    Display* display_;
    Atom wmState_ = None;
};

} // namespace vorlane::x11
