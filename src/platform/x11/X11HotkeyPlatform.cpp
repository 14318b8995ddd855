#include "platform/x11/X11HotkeyPlatform.h"

#include "support/Encoding.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorlane {
namespace {

using Clock = std::chrono::steady_clock;

// How long typing waits for the user to let go of the keys of the hotkey.
constexpr auto kKeyReleaseWait = std::chrono::seconds(3);
constexpr auto kKeyReleasePoll = std::chrono::milliseconds(10);
// Time clients get to read the keys typed with spare key codes before those codes are given
// other characters (clients look the character up when they read the key).
constexpr auto kChunkSettle = std::chrono::milliseconds(500);
// At most this many unused key codes are given characters at a time.
constexpr std::size_t kMaxSpareKeys = 64;
// Spare key codes go back to the keyboard once typing has been idle this long: a client busy
// when the text came must still find the characters when it reads the keys.
constexpr auto kSpareRestoreDelay = std::chrono::seconds(2);
// How long typing waits for the target window to have the keyboard focus.
constexpr auto kFocusWait = std::chrono::milliseconds(500);
// Windows searched below a top-level window for the client window a window manager framed.
constexpr int kClientSearchDepth = 4;

// ---- X errors ----
// Xlib reports errors through one process-wide handler. Errors on one of our connections are
// noted for the thread that uses it (each connection is used by one thread only); any other
// error goes to the handler that was there before, as if we were not there.
thread_local Display* t_ownDisplay = nullptr;
thread_local int t_lastError = 0;
std::atomic<XErrorHandler> g_previousErrorHandler{nullptr};

int OnXError(Display* display, XErrorEvent* event) {
    if (display == t_ownDisplay) {
        if (t_lastError == 0) {
            t_lastError = event->error_code;
        }
        return 0;
    }
    const XErrorHandler previous = g_previousErrorHandler.load();
    return previous != nullptr ? previous(display, event) : 0;
}

// Installs OnXError, again if someone replaced it since (a toolkit opening its own display).
void EnsureErrorHandler() {
    const XErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError) {
        g_previousErrorHandler = previous;
    }
}

// ---- Keys ----
KeySym KeysymForVirtualKey(int vk) {
    if (vk >= '0' && vk <= '9') {
        return XK_0 + static_cast<KeySym>(vk - '0');
    }
    if (vk >= 'A' && vk <= 'Z') {
        return XK_a + static_cast<KeySym>(vk - 'A');
    }
    if (vk >= 96 && vk <= 105) {
        return XK_KP_0 + static_cast<KeySym>(vk - 96);
    }
    if (vk >= 112 && vk <= 135) {
        return XK_F1 + static_cast<KeySym>(vk - 112);
    }
    static const std::map<int, KeySym> kOthers{
        {8, XK_BackSpace},     {9, XK_Tab},         {13, XK_Return},        {19, XK_Pause},
        {27, XK_Escape},       {32, XK_space},      {33, XK_Prior},         {34, XK_Next},
        {35, XK_End},          {36, XK_Home},       {37, XK_Left},          {38, XK_Up},
        {39, XK_Right},        {40, XK_Down},       {45, XK_Insert},        {46, XK_Delete},
        {106, XK_KP_Multiply}, {107, XK_KP_Add},    {109, XK_KP_Subtract},  {110, XK_KP_Decimal},
        {111, XK_KP_Divide},   {186, XK_semicolon}, {187, XK_equal},        {188, XK_comma},
        {189, XK_minus},       {190, XK_period},    {191, XK_slash},        {192, XK_grave},
        {219, XK_bracketleft}, {220, XK_backslash}, {221, XK_bracketright}, {222, XK_apostrophe},
    };
    const auto found = kOthers.find(vk);
    return found == kOthers.end() ? NoSymbol : found->second;
}

unsigned XModifiers(int modifiers) {
    unsigned mask = 0;
    mask |= (modifiers & kModifierCtrl) ? ControlMask : 0;
    mask |= (modifiers & kModifierShift) ? ShiftMask : 0;
    mask |= (modifiers & kModifierAlt) ? Mod1Mask : 0;
    return mask;
}

constexpr unsigned kHotkeyModifiers = ControlMask | ShiftMask | Mod1Mask;

// The keysym that types a character; NoSymbol for control characters without a key.
KeySym KeysymForCharacter(char32_t c) {
    if (c == U'\n' || c == U'\r') {
        return XK_Return;
    }
    if (c == U'\t') {
        return XK_Tab;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return NoSymbol;
    }
    // Latin-1 keysyms equal their code points; every other character has a Unicode keysym.
    return c <= 0xFF ? static_cast<KeySym>(c) : static_cast<KeySym>(0x01000000 | c);
}

// A held key grab: the key code and the hotkey modifiers (without the lock variants).
struct Grab {
    KeyCode keyCode = 0;
    unsigned modifiers = 0;
};

// The keyboard's key code to keysym table, as the core protocol gives it.
struct KeyboardMap {
    int minCode = 0;
    int maxCode = 0;
    int perCode = 0;
    std::vector<KeySym> syms;

    bool Read(Display* display) {
        XDisplayKeycodes(display, &minCode, &maxCode);
        KeySym* table = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode),
                                            maxCode - minCode + 1, &perCode);
        if (table == nullptr || perCode <= 0) {
            return false;
        }
        syms.assign(table, table + static_cast<std::ptrdiff_t>(maxCode - minCode + 1) * perCode);
        XFree(table);
        return true;
    }
    KeySym Sym(int code, int level) const {
        if (code < minCode || code > maxCode || level >= perCode) {
            return NoSymbol;
        }
        return syms[static_cast<std::size_t>((code - minCode) * perCode + level)];
    }
    bool Unused(int code) const {
        for (int level = 0; level < perCode; ++level) {
            if (Sym(code, level) != NoSymbol) {
                return false;
            }
        }
        return true;
    }
    void Set(int code, KeySym keysym) {
        for (int level = 0; level < perCode; ++level) {
            syms[static_cast<std::size_t>((code - minCode) * perCode + level)] =
                level < 2 ? keysym : NoSymbol;
        }
    }
};

} // namespace

struct X11HotkeyPlatform::Impl {
    // Grabs, presses and pointer queries: used on the event thread only.
    Display* events = nullptr;
    // XTest typing and key map changes: used on the typing thread only.
    Display* typing = nullptr;
    Window root = 0;
    unsigned numLockMask = 0;
    bool haveXTest = false;

    int wakePipe[2] = {-1, -1};
    std::thread eventThread;
    std::atomic<bool> stopping{false};
    std::mutex requestsMutex;
    std::deque<std::function<void()>> requests;

    std::mutex grabsMutex; // the typing thread reads the grabs to keep clear of them
    std::map<int, Grab> grabs;
    int nextId = 1;

    std::mutex handlerMutex;
    PressHandler handler;

    std::thread typingThread;
    std::mutex typingMutex;
    std::condition_variable typingWake;
    std::deque<std::pair<WindowHandle, std::string>> pendingTexts;
    // Unused key codes that typing has mapped to characters the keyboard lacks, oldest first.
    // They are put back once the text is typed.
    std::vector<std::pair<KeyCode, KeySym>> spareInUse;
    Atom wmState = None;

    // ---- event thread ----
    std::vector<unsigned> LockVariants() const {
        std::vector<unsigned> variants{0, LockMask};
        if (numLockMask != 0) {
            variants.push_back(numLockMask);
            variants.push_back(numLockMask | LockMask);
        }
        return variants;
    }

    void Wake() {
        const char byte = 1;
        [[maybe_unused]] const auto written = write(wakePipe[1], &byte, 1);
    }

    template <typename Result>
    Result RunOnEventThread(std::function<Result()> task, Result fallback) {
        if (events == nullptr || stopping) {
            return fallback;
        }
        if (std::this_thread::get_id() == eventThread.get_id()) {
            return task();
        }
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        {
            std::lock_guard lock(requestsMutex);
            requests.push_back([packaged] { (*packaged)(); });
        }
        Wake();
        return result.get();
    }

    void RunRequests() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(requestsMutex);
            batch.swap(requests);
        }
        for (auto& request : batch) {
            request();
        }
    }

    void EventLoop() {
        t_ownDisplay = events;
        EnsureErrorHandler();
        while (!stopping) {
            RunRequests();
            while (XPending(events) > 0) {
                XEvent event;
                XNextEvent(events, &event);
                HandleEvent(event);
            }
            pollfd fds[2] = {{ConnectionNumber(events), POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                continue; // interrupted by a signal
            }
            if (fds[1].revents & POLLIN) {
                char drain[64];
                while (read(wakePipe[0], drain, sizeof drain) > 0) {
                }
            }
        }
        // Requests that raced with the stop still get their answer.
        RunRequests();
    }

    void HandleEvent(XEvent& event) {
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            return;
        }
        if (event.type != KeyPress) {
            return;
        }
        const Grab pressed{static_cast<KeyCode>(event.xkey.keycode),
                           event.xkey.state & kHotkeyModifiers};
        int id = 0;
        {
            std::lock_guard lock(grabsMutex);
            for (const auto& [grabId, grab] : grabs) {
                if (grab.keyCode == pressed.keyCode && grab.modifiers == pressed.modifiers) {
                    id = grabId;
                    break;
                }
            }
        }
        PressHandler receiver;
        {
            std::lock_guard lock(handlerMutex);
            receiver = handler;
        }
        if (id != 0 && receiver) {
            receiver(id);
        }
    }

    int Register(int modifiers, int keyCode) {
        const KeySym keysym = KeysymForVirtualKey(keyCode);
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(events, keysym);
        if (code == 0) {
            return 0;
        }
        const Grab wanted{code, XModifiers(modifiers)};
        std::lock_guard lock(grabsMutex);
        for (const auto& [id, grab] : grabs) {
            if (grab.keyCode == wanted.keyCode && grab.modifiers == wanted.modifiers) {
                return 0; // held already, as a second RegisterHotKey of one combination fails
            }
        }
        EnsureErrorHandler();
        t_lastError = 0;
        for (const unsigned lock : LockVariants()) {
            XGrabKey(events, code, wanted.modifiers | lock, root, False, GrabModeAsync,
                     GrabModeAsync);
        }
        XSync(events, False);
        if (t_lastError != 0) {
            // BadAccess: another client holds one of the variants. Drop the ones we got.
            Ungrab(wanted);
            t_lastError = 0;
            return 0;
        }
        const int id = nextId++;
        grabs[id] = wanted;
        return id;
    }

    void Ungrab(const Grab& grab) {
        for (const unsigned lock : LockVariants()) {
            XUngrabKey(events, grab.keyCode, grab.modifiers | lock, root);
        }
        XSync(events, False);
    }

    bool Unregister(int id) {
        Grab grab;
        {
            std::lock_guard lock(grabsMutex);
            const auto found = grabs.find(id);
            if (found == grabs.end()) {
                return false;
            }
            grab = found->second;
            grabs.erase(found);
        }
        Ungrab(grab);
        return true;
    }

    WindowHandle InnermostWindowAtPointer() {
        Window rootReturn = 0;
        Window child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        EnsureErrorHandler(); // a window may vanish under us: BadWindow must not end the program
        t_lastError = 0;
        if (!XQueryPointer(events, root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask)) {
            return 0; // the pointer is on another screen
        }
        Window innermost = root;
        // A window may vanish while we descend; the last one found is then the answer.
        while (child != 0) {
            innermost = child;
            if (!XQueryPointer(events, innermost, &rootReturn, &child, &rootX, &rootY, &x, &y,
                               &mask)) {
                break;
            }
        }
        XSync(events, False);
        t_lastError = 0;
        return static_cast<WindowHandle>(innermost);
    }

    // ---- typing thread ----
    void TypingLoop() {
        t_ownDisplay = typing;
        EnsureErrorHandler();
        for (;;) {
            std::pair<WindowHandle, std::string> request;
            {
                std::unique_lock lock(typingMutex);
                const auto ready = [&] { return stopping || !pendingTexts.empty(); };
                if (spareInUse.empty()) {
                    typingWake.wait(lock, ready);
                } else if (!typingWake.wait_for(lock, kSpareRestoreDelay, ready)) {
                    lock.unlock();
                    ClearSpareKeys();
                    continue;
                }
                if (stopping) {
                    break;
                }
                request = std::move(pendingTexts.front());
                pendingTexts.pop_front();
            }
            if (WaitUntilNoKeyIsDown() && Focus(static_cast<Window>(request.first))) {
                Type(request.second);
            }
        }
        ClearSpareKeys();
    }

    // ---- focus ----
    // X types into the window with the keyboard focus, so the window under the pointer gets
    // it first: the text never lands in another program. The client window of the top-level
    // window there takes it (the one a window manager marks with WM_STATE; without a window
    // manager, the top-level window itself). False, and nothing is typed, when there is no
    // such window or it cannot take the focus.
    bool Focus(Window target) {
        const Window root = DefaultRootWindow(typing);
        if (target == 0 || target == root) {
            return false;
        }
        t_lastError = 0;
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
        if (!XGetWindowAttributes(typing, client, &attributes) ||
            attributes.map_state != IsViewable) {
            t_lastError = 0;
            return false;
        }
        XSetInputFocus(typing, client, RevertToParent, CurrentTime);
        XSync(typing, False);
        if (t_lastError != 0) {
            t_lastError = 0;
            return false;
        }
        // A window manager may answer the change; give it a moment to settle on the window.
        const auto deadline = Clock::now() + kFocusWait;
        while (!HasFocusWithin(client, root)) {
            if (Clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(kKeyReleasePoll);
        }
        return true;
    }

    // The child of the root window that holds `window`; 0 when the window is gone.
    Window TopLevelOf(Window window, Window root) {
        for (;;) {
            Window rootReturn = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(typing, window, &rootReturn, &parent, &children, &count)) {
                t_lastError = 0;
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

    bool HasWmState(Window window) {
        if (wmState == None) {
            wmState = XInternAtom(typing, "WM_STATE", False);
        }
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(typing, window, wmState, 0, 0, False, AnyPropertyType,
                                              &type, &format, &items, &after, &data);
        if (data != nullptr) {
            XFree(data);
        }
        t_lastError = 0;
        return status == Success && type != None;
    }

    // The window marked with WM_STATE at or below `window`, breadth first; 0 when none.
    Window FindClient(Window window, int depth) {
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
                if (!XQueryTree(typing, w, &rootReturn, &parent, &children, &count)) {
                    t_lastError = 0;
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
    bool HasFocusWithin(Window window, Window root) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(typing, &focus, &revert);
        while (focus != 0 && focus != PointerRoot && focus != root) {
            if (focus == window) {
                return true;
            }
            Window rootReturn = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(typing, focus, &rootReturn, &parent, &children, &count)) {
                t_lastError = 0;
                return false;
            }
            if (children != nullptr) {
                XFree(children);
            }
            focus = parent;
        }
        return false;
    }

    // While a key of the hotkey is down, typed keys would combine with its modifiers (and the
    // grab that the press activated would take them), so typing waits for the keyboard to be
    // let go. False when keys stay down, or on stop.
    bool WaitUntilNoKeyIsDown() {
        const auto deadline = Clock::now() + kKeyReleaseWait;
        for (;;) {
            char keys[32] = {};
            XQueryKeymap(typing, keys);
            if (std::all_of(std::begin(keys), std::end(keys), [](char c) { return c == 0; })) {
                return true;
            }
            if (stopping || Clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(kKeyReleasePoll);
        }
    }

    // Gives key codes their keysyms (both levels; NoSymbol clears them), one request per run
    // of consecutive codes: every request makes every client reload its key map.
    void MapKeys(std::vector<std::pair<KeyCode, KeySym>> changes) {
        std::sort(changes.begin(), changes.end());
        for (std::size_t first = 0; first < changes.size();) {
            std::size_t last = first;
            while (last + 1 < changes.size() &&
                   changes[last + 1].first == changes[last].first + 1) {
                ++last;
            }
            std::vector<KeySym> syms;
            for (std::size_t i = first; i <= last; ++i) {
                syms.push_back(changes[i].second);
                syms.push_back(changes[i].second);
            }
            XChangeKeyboardMapping(typing, changes[first].first, 2, syms.data(),
                                   static_cast<int>(last - first + 1));
            first = last + 1;
        }
        XSync(typing, False);
    }

    // Puts back the spare key codes typing mapped, unless the keyboard has given them to real
    // keys since (a layout switch).
    void ClearSpareKeys() {
        KeyboardMap map;
        if (map.Read(typing)) {
            std::vector<std::pair<KeyCode, KeySym>> clear;
            for (const auto& [code, keysym] : spareInUse) {
                if (map.Sym(code, 0) == keysym) {
                    clear.emplace_back(code, NoSymbol);
                }
            }
            MapKeys(std::move(clear));
        }
        spareInUse.clear();
    }

    bool HeldByGrab(KeyCode code, unsigned state) {
        std::lock_guard lock(grabsMutex);
        return std::any_of(grabs.begin(), grabs.end(), [&](const auto& entry) {
            return entry.second.keyCode == code && entry.second.modifiers == state;
        });
    }

    // A key code that types the keysym with or without Shift (taking Caps Lock into account),
    // never one whose press a hotkey of ours would take. 0 when the keyboard has none.
    KeyCode FindKey(const KeyboardMap& map, KeySym keysym, bool capsLock, bool& shift) {
        for (int level = 0; level < std::min(map.perCode, 2); ++level) {
            for (int c = map.minCode; c <= map.maxCode; ++c) {
                KeySym lower = NoSymbol;
                KeySym upper = NoSymbol;
                XConvertCase(map.Sym(c, 0), &lower, &upper);
                const bool letter = lower != upper;
                // A letter key listing only its small form gives the capital with Shift.
                const KeySym sym =
                    (level == 1 && letter && map.Sym(c, 1) == NoSymbol) ? upper : map.Sym(c, level);
                const bool needShift = (level == 1) != (capsLock && letter);
                if (sym != keysym ||
                    HeldByGrab(static_cast<KeyCode>(c), needShift ? ShiftMask : 0)) {
                    continue;
                }
                shift = needShift;
                return static_cast<KeyCode>(c);
            }
        }
        return 0;
    }

    // The key codes typing may give characters the keyboard lacks, in the order to take them:
    // unused ones, the highest first (new devices take the low unused codes), then those it
    // holds already, the oldest first (keys typed with them may still be unread).
    std::vector<KeyCode> SparePool(const KeyboardMap& map) {
        std::vector<KeyCode> pool;
        for (int c = map.maxCode; c >= map.minCode; --c) {
            if (pool.size() + spareInUse.size() >= kMaxSpareKeys) {
                break;
            }
            if (map.Unused(c)) {
                pool.push_back(static_cast<KeyCode>(c));
            }
        }
        for (const auto& entry : spareInUse) {
            pool.push_back(entry.first);
        }
        return pool;
    }

    void Tap(KeyCode code, bool shift, KeyCode shiftCode) {
        if (shift) {
            XTestFakeKeyEvent(typing, shiftCode, True, CurrentTime);
        }
        XTestFakeKeyEvent(typing, code, True, CurrentTime);
        XTestFakeKeyEvent(typing, code, False, CurrentTime);
        if (shift) {
            XTestFakeKeyEvent(typing, shiftCode, False, CurrentTime);
        }
        XFlush(typing);
    }

    // Types the keysyms in order. Characters the keyboard lacks get spare key codes. A client
    // looks a key's character up in the key map it holds when it reads the key, so a code is
    // never given another character while keys typed with it may be unread: the text goes in
    // chunks that need each spare once at most, the spares of a chunk are mapped in one go
    // before it is typed, and clients get time to catch up before the next chunk maps them
    // anew.
    void Type(std::string_view text) {
        EnsureErrorHandler();
        KeyboardMap map;
        if (!map.Read(typing)) {
            return;
        }
        // Forget spares the keyboard has given to real keys since.
        std::erase_if(spareInUse,
                      [&](const auto& entry) { return map.Sym(entry.first, 0) != entry.second; });
        const KeyCode shiftCode = XKeysymToKeycode(typing, XK_Shift_L);
        Window rootReturn = 0;
        Window child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned state = 0;
        XQueryPointer(typing, DefaultRootWindow(typing), &rootReturn, &child, &rootX, &rootY, &x,
                      &y, &state);
        const bool capsLock = (state & LockMask) != 0;

        std::vector<KeySym> keysyms;
        const std::u32string chars = CodePointsOf(text, MalformedByte::Replace);
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (chars[i] == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') {
                continue; // CR LF is one line break
            }
            const KeySym keysym = KeysymForCharacter(chars[i]);
            if (keysym != NoSymbol) {
                keysyms.push_back(keysym);
            }
        }

        struct Stroke {
            KeyCode code;
            bool shift;
        };
        std::size_t next = 0;
        while (next < keysyms.size() && !stopping) {
            // Plan the chunk on a copy of the map that already holds its new spares.
            KeyboardMap planned = map;
            std::vector<KeyCode> pool = SparePool(map);
            std::set<KeyCode> pinned; // codes the chunk types with: they keep their character
            std::vector<std::pair<KeyCode, KeySym>> changes;
            std::vector<Stroke> strokes;
            for (; next < keysyms.size(); ++next) {
                bool shift = false;
                KeyCode code = FindKey(planned, keysyms[next], capsLock, shift);
                if (code == 0) {
                    const auto free = std::find_if(pool.begin(), pool.end(),
                                                   [&](KeyCode c) { return !pinned.contains(c); });
                    if (free == pool.end()) {
                        break; // the spares are spent: the rest is the next chunk's
                    }
                    code = *free;
                    shift = false;
                    planned.Set(code, keysyms[next]);
                    changes.emplace_back(code, keysyms[next]);
                }
                pinned.insert(code);
                strokes.push_back({code, shift});
            }
            if (strokes.empty()) {
                // Not one spare: the keyboard has no unused key code for this character.
                ++next;
                continue;
            }
            for (const auto& change : changes) {
                // A plain copy: clang 14 cannot capture a structured binding in a lambda.
                const auto code = change.first;
                std::erase_if(spareInUse, [&](const auto& entry) { return entry.first == code; });
                spareInUse.emplace_back(code, change.second);
            }
            MapKeys(changes);
            map = planned;
            for (const Stroke& stroke : strokes) {
                Tap(stroke.code, stroke.shift && shiftCode != 0, shiftCode);
            }
            XSync(typing, False);
            if (next < keysyms.size()) {
                std::this_thread::sleep_for(kChunkSettle);
            }
        }
    }
};

X11HotkeyPlatform::X11HotkeyPlatform(const char* displayName) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.events = XOpenDisplay(displayName);
    d.typing = d.events != nullptr ? XOpenDisplay(displayName) : nullptr;
    if (d.events == nullptr || d.typing == nullptr ||
        pipe2(d.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (d.events != nullptr) {
            XCloseDisplay(d.events);
        }
        if (d.typing != nullptr) {
            XCloseDisplay(d.typing);
        }
        d.events = nullptr;
        d.typing = nullptr;
        return;
    }
    d.root = DefaultRootWindow(d.events);

    if (XModifierKeymap* modmap = XGetModifierMapping(d.events)) {
        const KeyCode numLock = XKeysymToKeycode(d.events, XK_Num_Lock);
        for (int mod = 0; mod < 8 && numLock != 0; ++mod) {
            for (int k = 0; k < modmap->max_keypermod; ++k) {
                if (modmap->modifiermap[mod * modmap->max_keypermod + k] == numLock) {
                    d.numLockMask = 1u << mod;
                }
            }
        }
        XFreeModifiermap(modmap);
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    d.haveXTest = XTestQueryExtension(d.typing, &eventBase, &errorBase, &major, &minor);

    d.eventThread = std::thread([&d] { d.EventLoop(); });
    if (d.haveXTest) {
        d.typingThread = std::thread([&d] { d.TypingLoop(); });
    }
}

X11HotkeyPlatform::~X11HotkeyPlatform() {
    Impl& d = *impl_;
    if (d.events == nullptr) {
        return;
    }
    {
        std::lock_guard lock(d.typingMutex);
        d.stopping = true;
    }
    d.typingWake.notify_all();
    d.Wake();
    if (d.typingThread.joinable()) {
        d.typingThread.join();
    }
    d.eventThread.join();
    // The threads are gone; their connections are ours to use and close. Closing a connection
    // releases its grabs, but say it plainly.
    for (const auto& [id, grab] : d.grabs) {
        for (const unsigned lock : d.LockVariants()) {
            XUngrabKey(d.events, grab.keyCode, grab.modifiers | lock, d.root);
        }
    }
    XCloseDisplay(d.events);
    XCloseDisplay(d.typing);
    close(d.wakePipe[0]);
    close(d.wakePipe[1]);
}

bool X11HotkeyPlatform::IsConnected() const {
    return impl_->events != nullptr;
}

int X11HotkeyPlatform::RegisterGlobalHotkey(int modifiers, int keyCode) {
    return impl_->RunOnEventThread<int>(
        [this, modifiers, keyCode] { return impl_->Register(modifiers, keyCode); }, 0);
}

void X11HotkeyPlatform::UnregisterGlobalHotkey(int id) {
    impl_->RunOnEventThread<bool>([this, id] { return impl_->Unregister(id); }, false);
}

void X11HotkeyPlatform::TypeText(WindowHandle window, std::string_view utf8) {
    Impl& d = *impl_;
    if (!d.haveXTest || utf8.empty()) {
        return;
    }
    {
        std::lock_guard lock(d.typingMutex);
        d.pendingTexts.emplace_back(window, std::string(utf8));
    }
    d.typingWake.notify_one();
}

WindowHandle X11HotkeyPlatform::WindowUnderPointer() {
    return impl_->RunOnEventThread<WindowHandle>(
        [this] { return impl_->InnermostWindowAtPointer(); }, 0);
}

void X11HotkeyPlatform::SetPressHandler(PressHandler handler) {
    std::lock_guard lock(impl_->handlerMutex);
    impl_->handler = std::move(handler);
}

} // namespace vorlane
