/*
 * Routes Xlib's process-wide errors: to a matching trap, to nowhere for a watched display, or else
 * to the handler that was there before. Traps install no handler themselves, so WatchErrors must
 * have run first. One mutex guards the shared lists and the traps' results.
 */
#include "platform/x11/X11Errors.h"

#include <algorithm>
#include <vector>

namespace vorlane::x11 {
namespace {

struct Watch {
    std::mutex mutex;
    std::vector<Display*> displays;
    std::vector<ErrorTrap*> traps;
    XErrorHandler previous = nullptr;
};

Watch& Watched() {
    static Watch watch;
    return watch;
}

} // namespace

// Runs inside Xlib with the connection locked: it takes only the watch's own lock and never
// calls Xlib.
int OnXError(Display* display, XErrorEvent* event) {
    Watch& watch = Watched();
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(watch.mutex);
        for (ErrorTrap* trap : watch.traps) {
            // Requests sent before the trap began have lower serials and are not charged to it.
            if (trap->display_ == display && event->serial >= trap->first_) {
                // The first error is kept; later ones are swallowed.
                if (trap->error_ == 0) {
                    trap->error_ = event->error_code;
                }
                return 0;
            }
        }
        if (std::find(watch.displays.begin(), watch.displays.end(), display) !=
            watch.displays.end()) {
            return 0;
        }
        previous = watch.previous;
    }
    // Called after the lock is released, since the earlier handler is foreign code.
    return previous != nullptr ? previous(display, event) : 0;
}

void PrepareXlib() {
    static std::once_flag once;
    std::call_once(once, [] { XInitThreads(); });
}

void WatchErrors(Display* display) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        const XErrorHandler previous = XSetErrorHandler(OnXError);
        std::lock_guard lock(Watched().mutex);
        Watched().previous = previous;
    });
    std::lock_guard lock(Watched().mutex);
    Watched().displays.push_back(display);
}

void StopWatchingErrors(Display* display) {
    Watch& watch = Watched();
    std::lock_guard lock(watch.mutex);
    std::erase(watch.displays, display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), first_(XNextRequest(display)) {
    std::lock_guard lock(Watched().mutex);
    Watched().traps.push_back(this);
}

ErrorTrap::~ErrorTrap() {
    std::lock_guard lock(Watched().mutex);
    std::erase(Watched().traps, this);
}

int ErrorTrap::Sync() {
    // Waits until the server has handled all requests sent so far, so their errors have arrived.
    // It must precede the lock: OnXError can run inside this call and takes the same mutex.
    XSync(display_, False);
    std::lock_guard lock(Watched().mutex);
    return error_;
}

} // namespace vorlane::x11
