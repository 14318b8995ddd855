#include "platform/x11/X11Focus.h"

#include "platform/x11/X11Errors.h"

#include <chrono>
#include <thread>
#include <vector>

namespace vorlane::x11 {
namespace {

// How long typing waits for the target window to have the keyboard focus.
constexpr auto kFocusWait = std::chrono::milliseconds(500);
constexpr auto kFocusPoll = std::chrono::milliseconds(10);
// Windows searched below a top-level window for the client window a window manager framed.
constexpr int kClientSearchDepth = 4;

} // namespace

// Errors of the queries below (a window vanishing while it is looked at) are dropped by the
// error handler of our connections: a query that fails answers "no window".

bool X11Focus::Focus(Window target) {
    const Window root = DefaultRootWindow(display_);
    if (target == 0 || target == root) {
        return false;
    }
    const Window top = TopLevelOf(target, root);
    if (top == 0) {
        return false;
    }
    Window client = FindClient(top, kClientSearchDepth);
    if (client == 0) {
        client = top;
    }
    if (HasFocusWithin(client, root)) {
        return true;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, client, &attributes) ||
        attributes.map_state != IsViewable) {
        return false;
    }
    {
        ErrorTrap trap(display_);
        XSetInputFocus(display_, client, RevertToParent, CurrentTime);
        if (trap.Sync() != 0) {
            return false;
        }
    }
    // A window manager may answer the change; give it a moment to settle on the window.
    const auto deadline = std::chrono::steady_clock::now() + kFocusWait;
    while (!HasFocusWithin(client, root)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kFocusPoll);
    }
    return true;
}

// The child of the root window that holds `window`; 0 when the window is gone.
Window X11Focus::TopLevelOf(Window window, Window root) {
    for (;;) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) {
            return 0;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            return window;
        }
        window = parent;
    }
}

bool X11Focus::HasWmState(Window window) {
    if (wmState_ == None) {
        wmState_ = XInternAtom(display_, "WM_STATE", False);
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, wmState_, 0, 0, False, AnyPropertyType,
                                          &type, &format, &items, &after, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return status == Success && type != None;
}

// The window marked with WM_STATE at or below `window`, breadth first; 0 when none.
Window X11Focus::FindClient(Window window, int depth) {
    if (HasWmState(window)) {
        return window;
    }
    std::vector<Window> level{window};
    for (int d = 0; d < depth && !level.empty(); ++d) {
        std::vector<Window> next;
        for (const Window w : level) {
            Window rootReturn = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, w, &rootReturn, &parent, &children, &count)) {
                continue;
            }
            for (unsigned i = 0; i < count; ++i) {
                if (HasWmState(children[i])) {
                    const Window found = children[i];
                    XFree(children);
                    return found;
                }
                next.push_back(children[i]);
            }
            if (children != nullptr) {
                XFree(children);
            }
        }
        level = std::move(next);
    }
    return 0;
}

// True when the focus is on `window` or on one of its descendants.
bool X11Focus::HasFocusWithin(Window window, Window root) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    while (focus != 0 && focus != PointerRoot && focus != root) {
        if (focus == window) {
            return true;
        }
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, focus, &rootReturn, &parent, &children, &count)) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        focus = parent;
    }
    return false;
}

} // namespace vorlane::x11
