/*
 * Sets up and tears down the X11 side of hotkeys and typing, and passes each public call on to the
 * part that does the work. The constructor prepares Xlib, opens both connections, watches their
 * errors and only then starts threads. If a step fails it returns early and leaves the parts it
 * did not reach null. The forwarding methods test those pointers, so they answer 0 or do nothing
 * on a platform that is not connected.
 */
#include "platform/x11/X11HotkeyPlatform.h"

#include "platform/x11/X11Errors.h"
#include "platform/x11/X11Grabs.h"
#include "platform/x11/X11Typing.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vorlane {

// Two connections: the grabs' (presses and pointer queries) and the typing's, so typing, which
// waits for keys to be let go and for the focus to settle, never holds the connection the
// presses arrive on.
struct X11HotkeyPlatform::Impl {
    Display* grabDisplay = nullptr;
    Display* typingDisplay = nullptr;
    std::unique_ptr<x11::X11Grabs> grabs;
    std::unique_ptr<x11::X11Typing> typing; // none without XTest

    ~Impl() {
        // The threads end before their connections close.
        typing.reset();
        // The grabs go after typing, because the typing thread calls HeldByGrab through a raw
        // pointer to them.
        grabs.reset();
        for (Display* display : {typingDisplay, grabDisplay}) {
            if (display != nullptr) {
                x11::StopWatchingErrors(display);
                XCloseDisplay(display);
            }
        }
    }
};

void X11HotkeyPlatform::PrepareProcess() {
    x11::PrepareXlib();
}

X11HotkeyPlatform::X11HotkeyPlatform(const char* displayName) : impl_(std::make_unique<Impl>()) {
    x11::PrepareXlib();
    Display* grabDisplay = XOpenDisplay(displayName);
    Display* typingDisplay = grabDisplay != nullptr ? XOpenDisplay(displayName) : nullptr;
    if (typingDisplay == nullptr) {
        if (grabDisplay != nullptr) {
            // Impl does not own this connection yet, so its destructor would not close it.
            XCloseDisplay(grabDisplay);
        }
        return;
    }
    Impl& d = *impl_;
    d.grabDisplay = grabDisplay;
    d.typingDisplay = typingDisplay;
    // Before any thread of ours uses them.
    x11::WatchErrors(d.grabDisplay);
    x11::WatchErrors(d.typingDisplay);
    d.grabs = std::make_unique<x11::X11Grabs>(d.grabDisplay);
    // Without the reading thread no press would be delivered, so the platform counts as not
    // connected. Both connections stay in Impl, whose destructor closes them.
    if (!d.grabs->Start()) {
        d.grabs.reset();
        return;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XTestQueryExtension(d.typingDisplay, &eventBase, &errorBase, &major, &minor)) {
        x11::X11Grabs* grabs = d.grabs.get();
        d.typing = std::make_unique<x11::X11Typing>(d.typingDisplay,
                                                    [grabs](KeyCode code, unsigned modifiers) {
                                                        return grabs->HeldByGrab(code, modifiers);
                                                    });
        d.typing->Start();
    }
}

// Defaulted here, where Impl is complete, as unique_ptr needs to delete it.
X11HotkeyPlatform::~X11HotkeyPlatform() = default;

bool X11HotkeyPlatform::IsConnected() const {
    // Stays true without XTest: hotkeys then work, but TypeText drops its text.
    return impl_->grabs != nullptr;
}

int X11HotkeyPlatform::RegisterGlobalHotkey(int modifiers, int keyCode) {
    return impl_->grabs ? impl_->grabs->Register(modifiers, keyCode) : 0;
}

void X11HotkeyPlatform::UnregisterGlobalHotkey(int id) {
    if (impl_->grabs) {
        impl_->grabs->Unregister(id);
    }
}

void X11HotkeyPlatform::TypeText(WindowHandle window, std::string_view utf8) {
    if (impl_->typing && !utf8.empty()) {
        impl_->typing->Type(window, utf8);
    }
}

WindowHandle X11HotkeyPlatform::WindowUnderPointer() {
    return impl_->grabs ? impl_->grabs->InnermostWindowAtPointer() : 0;
}

void X11HotkeyPlatform::SetPressHandler(PressHandler handler) {
    if (impl_->grabs) {
        impl_->grabs->SetPressHandler(std::move(handler));
    }
}

} // namespace vorlane
