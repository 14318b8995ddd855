#include "platform/x11/X11Typing.h"

#include "support/Encoding.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace vorlane::x11 {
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

} // namespace

X11Typing::X11Typing(Display* display, GrabTest heldByGrab)
    : display_(display), heldByGrab_(std::move(heldByGrab)), focus_(display) {}

X11Typing::~X11Typing() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void X11Typing::Start() {
    thread_ = std::thread([this] { Loop(); });
}

void X11Typing::Type(WindowHandle window, std::string_view utf8) {
    {
        std::lock_guard lock(mutex_);
        pending_.emplace_back(window, std::string(utf8));
    }
    wake_.notify_one();
}

void X11Typing::Loop() {
    for (;;) {
        std::pair<WindowHandle, std::string> request;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [&] { return stopping_ || !pending_.empty(); };
            if (spareInUse_.empty()) {
                wake_.wait(lock, ready);
            } else if (!wake_.wait_for(lock, kSpareRestoreDelay, ready)) {
                lock.unlock();
                ClearSpareKeys();
                continue;
            }
            if (stopping_) {
                break;
            }
            request = std::move(pending_.front());
            pending_.pop_front();
        }
        if (WaitUntilNoKeyIsDown() && focus_.Focus(static_cast<Window>(request.first))) {
            TypeNow(request.second);
        }
    }
    ClearSpareKeys();
}

// While a key of the hotkey is down, typed keys would combine with its modifiers (and the
// grab that the press activated would take them), so typing waits for the keyboard to be
// let go. False when keys stay down, or on stop.
bool X11Typing::WaitUntilNoKeyIsDown() {
    const auto deadline = Clock::now() + kKeyReleaseWait;
    for (;;) {
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        if (std::all_of(std::begin(keys), std::end(keys), [](char c) { return c == 0; })) {
            return true;
        }
        if (stopping_ || Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kKeyReleasePoll);
    }
}

// Gives key codes their keysyms (both levels; NoSymbol clears them), one request per run of
// consecutive codes: every request makes every client reload its key map.
void X11Typing::MapKeys(std::vector<std::pair<KeyCode, KeySym>> changes) {
    std::sort(changes.begin(), changes.end());
    for (std::size_t first = 0; first < changes.size();) {
        std::size_t last = first;
        while (last + 1 < changes.size() && changes[last + 1].first == changes[last].first + 1) {
            ++last;
        }
        std::vector<KeySym> syms;
        for (std::size_t i = first; i <= last; ++i) {
            syms.push_back(changes[i].second);
            syms.push_back(changes[i].second);
        }
        XChangeKeyboardMapping(display_, changes[first].first, 2, syms.data(),
                               static_cast<int>(last - first + 1));
        first = last + 1;
    }
    XSync(display_, False);
}

// Puts back the spare key codes typing mapped, unless the keyboard has given them to real keys
// since (a layout switch).
void X11Typing::ClearSpareKeys() {
    KeyboardMap map;
    if (map.Read(display_)) {
        std::vector<std::pair<KeyCode, KeySym>> clear;
        for (const auto& [code, keysym] : spareInUse_) {
            if (map.Sym(code, 0) == keysym) {
                clear.emplace_back(code, NoSymbol);
            }
        }
        MapKeys(std::move(clear));
    }
    spareInUse_.clear();
}

// A key code that types the keysym with or without Shift (taking Caps Lock into account),
// never one whose press a hotkey of ours would take. 0 when the keyboard has none.
KeyCode X11Typing::FindKey(const KeyboardMap& map, KeySym keysym, bool capsLock, bool& shift) {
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
            if (sym != keysym || heldByGrab_(static_cast<KeyCode>(c), needShift ? ShiftMask : 0)) {
                continue;
            }
            shift = needShift;
            return static_cast<KeyCode>(c);
        }
    }
    return 0;
}

// The key codes typing may give characters the keyboard lacks, in the order to take them:
// unused ones, the highest first (new devices take the low unused codes), then those it holds
// already, the oldest first (keys typed with them may still be unread).
std::vector<KeyCode> X11Typing::SparePool(const KeyboardMap& map) {
    std::vector<KeyCode> pool;
    for (int c = map.maxCode; c >= map.minCode; --c) {
        if (pool.size() + spareInUse_.size() >= kMaxSpareKeys) {
            break;
        }
        if (map.Unused(c)) {
            pool.push_back(static_cast<KeyCode>(c));
        }
    }
    for (const auto& entry : spareInUse_) {
        pool.push_back(entry.first);
    }
    return pool;
}

void X11Typing::Tap(KeyCode code, bool shift, KeyCode shiftCode) {
    if (shift) {
        XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shift) {
        XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
    }
    XFlush(display_);
}

// Types the keysyms in order. Characters the keyboard lacks get spare key codes. A client
// looks a key's character up in the key map it holds when it reads the key, so a code is never
// given another character while keys typed with it may be unread: the text goes in chunks that
// need each spare once at most, the spares of a chunk are mapped in one go before it is typed,
// and clients get time to catch up before the next chunk maps them anew.
void X11Typing::TypeNow(std::string_view text) {
    KeyboardMap map;
    if (!map.Read(display_)) {
        return;
    }
    // Forget spares the keyboard has given to real keys since.
    std::erase_if(spareInUse_,
                  [&](const auto& entry) { return map.Sym(entry.first, 0) != entry.second; });
    const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
    Window rootReturn = 0;
    Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned state = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &rootReturn, &child, &rootX, &rootY, &x,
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
    while (next < keysyms.size() && !stopping_) {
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
            std::erase_if(spareInUse_, [&](const auto& entry) { return entry.first == code; });
            spareInUse_.emplace_back(code, change.second);
        }
        MapKeys(changes);
        map = planned;
        for (const Stroke& stroke : strokes) {
            Tap(stroke.code, stroke.shift && shiftCode != 0, shiftCode);
        }
        XSync(display_, False);
        if (next < keysyms.size()) {
            std::this_thread::sleep_for(kChunkSettle);
        }
    }
}

} // namespace vorlane::x11
