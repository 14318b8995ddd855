#include "platform/x11/X11Grabs.h"

#include "platform/x11/X11Errors.h"
#include "platform/x11/X11Keys.h"

#include <X11/keysym.h>

#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <unistd.h>

namespace vorlane::x11 {
namespace {

// Wakes the reading thread when a call on another thread is done with the connection: a round
// trip may have read events into Xlib's queue, where the reading thread, asleep on the socket,
// would not see them.
class WakeAfter {
public:
    explicit WakeAfter(std::function<void()> wake) : wake_(std::move(wake)) {}
    ~WakeAfter() { wake_(); }
    WakeAfter(const WakeAfter&) = delete;
    WakeAfter& operator=(const WakeAfter&) = delete;

private:
    std::function<void()> wake_;
};

} // namespace

X11Grabs::X11Grabs(Display* display) : display_(display) {
    root_ = DefaultRootWindow(display_);
    if (XModifierKeymap* modmap = XGetModifierMapping(display_)) {
        const KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
        for (int mod = 0; mod < 8 && numLock != 0; ++mod) {
            for (int k = 0; k < modmap->max_keypermod; ++k) {
                if (modmap->modifiermap[mod * modmap->max_keypermod + k] == numLock) {
                    numLockMask_ = 1u << mod;
                }
            }
        }
        XFreeModifiermap(modmap);
    }
}

X11Grabs::~X11Grabs() {
    stopping_ = true;
    if (thread_.joinable()) {
        Wake();
        thread_.join();
    }
    // Closing the connection releases its grabs, but say it plainly.
    for (const auto& [id, grab] : grabs_) {
        for (const unsigned lock : LockVariants()) {
            XUngrabKey(display_, grab.keyCode, grab.modifiers | lock, root_);
        }
    }
    if (wakePipe_[0] >= 0) {
        close(wakePipe_[0]);
        close(wakePipe_[1]);
    }
}

bool X11Grabs::Start() {
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe_[0] = wakePipe_[1] = -1;
        return false;
    }
    thread_ = std::thread([this] { EventLoop(); });
    return true;
}

std::vector<unsigned> X11Grabs::LockVariants() const {
    std::vector<unsigned> variants{0, LockMask};
    if (numLockMask_ != 0) {
        variants.push_back(numLockMask_);
        variants.push_back(numLockMask_ | LockMask);
    }
    return variants;
}

void X11Grabs::Wake() {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(wakePipe_[1], &byte, 1);
}

int X11Grabs::Register(int modifiers, int keyCode) {
    std::lock_guard requests(requestMutex_);
    const WakeAfter wake([this] { Wake(); });
    const KeySym keysym = KeysymForVirtualKey(keyCode);
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
    if (code == 0) {
        return 0;
    }
    const Grab wanted{code, XModifiers(modifiers)};
    {
        std::lock_guard lock(grabsMutex_);
        for (const auto& [id, grab] : grabs_) {
            if (grab.keyCode == wanted.keyCode && grab.modifiers == wanted.modifiers) {
                return 0; // held already, as a second RegisterHotKey of one combination fails
            }
        }
    }
    int error = 0;
    {
        ErrorTrap trap(display_);
        for (const unsigned lock : LockVariants()) {
            XGrabKey(display_, code, wanted.modifiers | lock, root_, False, GrabModeAsync,
                     GrabModeAsync);
        }
        error = trap.Sync();
    }
    if (error != 0) {
        // BadAccess: another client holds one of the variants. Drop the ones we got.
        Ungrab(wanted);
        return 0;
    }
    std::lock_guard lock(grabsMutex_);
    const int id = nextId_++;
    grabs_[id] = wanted;
    return id;
}

void X11Grabs::Ungrab(const Grab& grab) {
    {
        ErrorTrap trap(display_); // a variant we never got answers BadAccess: nothing to undo
        for (const unsigned lock : LockVariants()) {
            XUngrabKey(display_, grab.keyCode, grab.modifiers | lock, root_);
        }
        trap.Sync();
    }
}

void X11Grabs::Unregister(int id) {
    std::lock_guard requests(requestMutex_);
    const WakeAfter wake([this] { Wake(); });
    Grab grab;
    {
        std::lock_guard lock(grabsMutex_);
        const auto found = grabs_.find(id);
        if (found == grabs_.end()) {
            return;
        }
        grab = found->second;
        grabs_.erase(found);
    }
    Ungrab(grab);
}

WindowHandle X11Grabs::InnermostWindowAtPointer() {
    std::lock_guard requests(requestMutex_);
    const WakeAfter wake([this] { Wake(); });
    Window rootReturn = 0;
    Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // A window may vanish under us: its BadWindow is caught here, not fatal.
    ErrorTrap trap(display_);
    Window innermost = 0;
    if (XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask)) {
        innermost = root_;
        // A window may vanish while we descend; the last one found is then the answer.
        while (child != 0) {
            innermost = child;
            if (!XQueryPointer(display_, innermost, &rootReturn, &child, &rootX, &rootY, &x, &y,
                               &mask)) {
                break;
            }
        }
    }
    trap.Sync();
    return static_cast<WindowHandle>(innermost);
}

void X11Grabs::SetPressHandler(PressHandler handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

bool X11Grabs::HeldByGrab(KeyCode code, unsigned modifiers) {
    std::lock_guard lock(grabsMutex_);
    for (const auto& [id, grab] : grabs_) {
        if (grab.keyCode == code && grab.modifiers == modifiers) {
            return true;
        }
    }
    return false;
}

void X11Grabs::EventLoop() {
    while (!stopping_) {
        // Only events already on their way are read, so the thread never holds the connection
        // while it waits: the other threads' requests go through meanwhile.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            HandleEvent(event);
        }
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue; // interrupted by a signal
        }
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
    }
}

void X11Grabs::HandleEvent(XEvent& event) {
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    if (event.type != KeyPress) {
        return;
    }
    const KeyCode code = static_cast<KeyCode>(event.xkey.keycode);
    const unsigned modifiers = event.xkey.state & kHotkeyModifiers;
    int id = 0;
    {
        std::lock_guard lock(grabsMutex_);
        for (const auto& [grabId, grab] : grabs_) {
            if (grab.keyCode == code && grab.modifiers == modifiers) {
                id = grabId;
                break;
            }
        }
    }
    PressHandler receiver;
    {
        std::lock_guard lock(handlerMutex_);
        receiver = handler_;
    }
    if (id != 0 && receiver) {
        receiver(id);
    }
}

} // namespace vorlane::x11
