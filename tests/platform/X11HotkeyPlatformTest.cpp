/*
 * Tests the X11 hotkey platform against a live X server through two connections: the platform's
 * own and user_, which fakes key presses, holds competing grabs and owns the windows that receive
 * typed text. Hotkey presses reach the test through a handler that runs on another thread and
 * fills presses_ under mutex_, where WaitForPresses() picks them up. Typed text arrives as
 * ordinary key events on user_ and is collected by ReadTyped(). Since the server handles each
 * connection's requests separately, the helpers call XSync() so that their effect is in place
 * before the platform acts.
 */
#include "platform/x11/X11HotkeyPlatform.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

using namespace std::chrono_literals;

// Modifier bits and a key code in the numbering that RegisterGlobalHotkey() takes. Letters are
// passed as their capital, such as 'S'.
constexpr int kCtrl = 1;
constexpr int kShift = 2;
constexpr int kF5 = 116;

// Each case runs against the display in $DISPLAY, a private Xvfb server under CTest. A second
// connection plays the user and the other programs: it presses keys, holds grabs and owns
// windows.
class X11HotkeyPlatformTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, but TearDown() still does, so it has to cope
    // with a display that was never opened.
    void SetUp() override {
        user_ = XOpenDisplay(nullptr);
        if (user_ == nullptr) {
            const char* name = std::getenv("DISPLAY");
            GTEST_SKIP() << "no X display can be opened (DISPLAY=" << (name ? name : "unset")
                         << "); CTest runs these tests under xvfb-run";
        }
        // The query requires these outputs; just its yes or no is of interest.
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(user_, &event, &error, &major, &minor)) {
            GTEST_SKIP() << "the X server lacks the XTest extension";
        }
        root_ = DefaultRootWindow(user_);
        platform_ = std::make_unique<X11HotkeyPlatform>();
        ASSERT_TRUE(platform_->IsConnected());
        // Called from the thread that delivers presses, not from the test's own, hence the lock.
        platform_->SetPressHandler([this](int id) {
            std::lock_guard lock(mutex_);
            presses_.push_back(id);
            pressed_.notify_all();
        });
    }

    void TearDown() override {
        // The platform must go first and explicitly. It is declared before mutex_ and presses_, so
        // left to the destructor it would outlive the members its handler uses.
        platform_.reset();
        if (user_ != nullptr) {
            XCloseDisplay(user_);
        }
    }

    // Looks in Xlib's local copy of the keyboard map and returns 0 when no key carries the symbol.
    // The copy changes only after XRefreshKeyboardMapping().
    KeyCode Code(KeySym keysym) { return XKeysymToKeycode(user_, keysym); }

    void Key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(user_, Code(keysym), down ? True : False, CurrentTime);
        // Returns once the server has processed the fake key, so keys sent by one test keep their
        // order relative to what the platform is asked next.
        XSync(user_, False);
    }

    // Presses the keys in order and lets them go in reverse order.
    void Chord(std::initializer_list<KeySym> keys) {
        for (const KeySym k : keys) {
            Key(k, true);
        }
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) {
            Key(*k, false);
        }
    }

    // Waits until `count` presses have arrived; returns them.
    std::vector<int> WaitForPresses(std::size_t count) {
        // Returns a copy of all presses since the test began, not just the new ones. After three
        // seconds it gives back what there is, so a missing press shows up as a failed comparison
        // and not as a hang.
        std::unique_lock lock(mutex_);
        pressed_.wait_for(lock, 3s, [&] { return presses_.size() >= count; });
        return presses_;
    }

    Window MakeWindow(Window parent, int x, int y, int size) {
        const Window window = XCreateSimpleWindow(user_, parent, x, y, size, size, 0, 0, 0);
        // Key presses are selected before the window is mapped, so none can be missed. The sync
        // makes sure the window exists on the server before its id is handed to the platform's
        // connection.
        XSelectInput(user_, window, KeyPressMask);
        XMapWindow(user_, window);
        XSync(user_, False);
        return window;
    }

    void MovePointer(int x, int y) {
        // With the root window as destination the coordinates are absolute screen positions, not
        // offsets from where the pointer was.
        XWarpPointer(user_, 0, root_, 0, 0, 0, 0, x, y);
        XSync(user_, False);
    }

    struct Typed {
        KeySym keysym;
        unsigned state;
    };

    // The character of a key event as the server maps its key code now, with Shift taken into
    // account. (Typing keeps the key codes it maps for characters until it has been idle a
    // while, while a client's own copy of the map may lag behind under load.)
    KeySym ServerKeysym(const XKeyEvent& key) {
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(user_, static_cast<KeyCode>(key.keycode), 1, &perCode);
        if (syms == nullptr) {
            return NoSymbol;
        }
        // The server lists the plain symbol first and the shifted one second. Both are copied out
        // before the list is freed.
        const KeySym base = perCode > 0 ? syms[0] : NoSymbol;
        KeySym shifted = perCode > 1 ? syms[1] : NoSymbol;
        XFree(syms);
        if ((key.state & ShiftMask) == 0) {
            return base;
        }
        // A key may list a single symbol. Shift then means its capital form, so a key that lists
        // just a gives A.
        if (shifted == NoSymbol) {
            KeySym lower = NoSymbol;
            XConvertCase(base, &lower, &shifted);
        }
        return shifted;
    }

    // The keys other than modifiers that `window` receives, until `count` have come or a few
    // seconds have passed.
    std::vector<Typed> ReadTyped(Window window, std::size_t count,
                                 std::chrono::milliseconds timeout = 5000ms) {
        std::vector<Typed> typed;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (typed.size() < count && std::chrono::steady_clock::now() < deadline) {
            // XNextEvent() blocks when nothing is queued and would overrun the deadline, so the
            // queue is polled first.
            if (XPending(user_) == 0) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            XEvent event;
            XNextEvent(user_, &event);
            // Typing characters that have no key changes the server's map. The refresh keeps later
            // Code() lookups in step with it.
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
            } else if (event.type == KeyPress) {
                const KeySym keysym = ServerKeysym(event.xkey);
                // Characters such as Z involve a press of Shift, which is not a typed character
                // and must not count towards the total.
                if (IsModifierKey(keysym)) {
                    continue;
                }
                if (event.xkey.window == window) {
                    typed.push_back({keysym, event.xkey.state});
                } else {
                    // Kept and not dropped, so that a test can prove no other window received
                    // keys.
                    strayKeys_.push_back(event.xkey.window);
                }
            }
        }
        return typed;
    }

    // A window with the keyboard focus and the pointer in it, as the target of typing.
    Window FocusedWindow() {
        // The window covers 10 to 210 in both directions, so the pointer at 50, 50 lies inside.
        // The sync in MovePointer() also carries out the focus change.
        const Window window = MakeWindow(root_, 10, 10, 200);
        XSetInputFocus(user_, window, RevertToParent, CurrentTime);
        MovePointer(50, 50);
        return window;
    }

    Display* user_ = nullptr;
    Window root_ = 0;
    std::unique_ptr<X11HotkeyPlatform> platform_;
    std::mutex mutex_;
    std::condition_variable pressed_;
    // Shared with the delivering thread, so read and written under mutex_.
    std::vector<int> presses_;
    std::vector<Window> strayKeys_; // windows other than the one read that got keys
};

// Needs no server and therefore no fixture. Registering reports failure as id 0, and the other
// calls have to return without a connection to work on.
TEST(X11HotkeyPlatform, WithoutADisplayRefusesEverythingQuietly) {
    X11HotkeyPlatform platform(":4711"); // no server answers there
    EXPECT_FALSE(platform.IsConnected());
    EXPECT_EQ(platform.RegisterGlobalHotkey(kCtrl, 'S'), 0);
    platform.UnregisterGlobalHotkey(1);
    platform.TypeText(0, "text");
    EXPECT_EQ(platform.WindowUnderPointer(), 0u);
}

TEST_F(X11HotkeyPlatformTest, RegistersDistinctIdsAndRefusesWhatItHoldsOrCannotMap) {
    const int ctrlS = platform_->RegisterGlobalHotkey(kCtrl, 'S');
    const int ctrlShiftS = platform_->RegisterGlobalHotkey(kCtrl | kShift, 'S');
    EXPECT_NE(ctrlS, 0);
    EXPECT_NE(ctrlShiftS, 0);
    EXPECT_NE(ctrlS, ctrlShiftS);
    EXPECT_EQ(platform_->RegisterGlobalHotkey(kCtrl, 'S'), 0) << "held already";
    EXPECT_EQ(platform_->RegisterGlobalHotkey(kCtrl, 0), 0) << "no key";
    EXPECT_EQ(platform_->RegisterGlobalHotkey(0, 255), 0) << "no X key for this code";

    platform_->UnregisterGlobalHotkey(ctrlS);
    platform_->UnregisterGlobalHotkey(ctrlS); // twice: ignored
    platform_->UnregisterGlobalHotkey(12345); // never registered: ignored
    const int again = platform_->RegisterGlobalHotkey(kCtrl, 'S');
    EXPECT_NE(again, 0);
    // A new registration of the same chord gets a new id, so a late use of the old id cannot hit
    // it.
    EXPECT_NE(again, ctrlS);
    EXPECT_NE(again, ctrlShiftS);
}

TEST_F(X11HotkeyPlatformTest, RefusesAKeyAnotherProgramHasGrabbed) {
    const KeyCode s = Code(XK_s);
    // Grabs just the Caps Lock variant of Ctrl+S. The plain chord is still free, so the refusal
    // shows that the platform claims the lock variants too and gives up the whole registration
    // when one of them is taken.
    XGrabKey(user_, s, ControlMask | LockMask, root_, False, GrabModeAsync, GrabModeAsync);
    XSync(user_, False);
    EXPECT_EQ(platform_->RegisterGlobalHotkey(kCtrl, 'S'), 0);

    XUngrabKey(user_, s, ControlMask | LockMask, root_);
    XSync(user_, False);
    EXPECT_NE(platform_->RegisterGlobalHotkey(kCtrl, 'S'), 0)
        << "the refused attempt must not have kept part of its grabs";
}

TEST_F(X11HotkeyPlatformTest, DeliversPressesWithTheirIdWhateverTheLockKeys) {
    const int ctrlS = platform_->RegisterGlobalHotkey(kCtrl, 'S');
    const int f5 = platform_->RegisterGlobalHotkey(0, kF5);
    ASSERT_NE(ctrlS, 0);
    ASSERT_NE(f5, 0);

    Chord({XK_Control_L, XK_s});
    EXPECT_EQ(WaitForPresses(1), std::vector<int>{ctrlS});

    Chord({XK_F5});
    Chord({XK_Shift_L, XK_s}); // not registered
    // Pressing and releasing Caps Lock switches it on, so the next chord arrives with the lock bit
    // set. The second pair switches it off again, so the lock does not carry over to later tests.
    Key(XK_Caps_Lock, true);
    Key(XK_Caps_Lock, false);
    Chord({XK_Control_L, XK_s});
    Key(XK_Caps_Lock, true);
    Key(XK_Caps_Lock, false);
    EXPECT_EQ(WaitForPresses(3), (std::vector<int>{ctrlS, f5, ctrlS}));

    platform_->UnregisterGlobalHotkey(f5);
    // F5 is sent before Ctrl+S on purpose: if it were still delivered, it would come in as the
    // fourth press and the comparison would fail.
    Chord({XK_F5});
    Chord({XK_Control_L, XK_s});
    EXPECT_EQ(WaitForPresses(4), (std::vector<int>{ctrlS, f5, ctrlS, ctrlS}));
}

TEST_F(X11HotkeyPlatformTest, NamesTheInnermostWindowUnderThePointer) {
    const Window outer = MakeWindow(root_, 100, 100, 200);
    const Window inner = MakeWindow(outer, 50, 50, 40);

    // The outer window covers 100 to 300. The inner one sits 50 into it and is 40 wide, so it
    // covers 150 to 190 on the screen. Thus 110 is in the outer window alone, 160 in both, and 5
    // on the bare root.
    MovePointer(110, 110);
    EXPECT_EQ(platform_->WindowUnderPointer(), static_cast<WindowHandle>(outer));
    MovePointer(160, 160);
    EXPECT_EQ(platform_->WindowUnderPointer(), static_cast<WindowHandle>(inner));
    MovePointer(5, 5);
    EXPECT_EQ(platform_->WindowUnderPointer(), static_cast<WindowHandle>(root_));
}

// The window thread registers hotkeys and asks for the window under the pointer while a
// press may be on its way to it: neither may wait for the thread that delivers presses.
TEST_F(X11HotkeyPlatformTest, ABusyPressHandlerHoldsUpNeitherRegisteringNorThePointerQuery) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    // The handler holds its own share of the release: it may still be returning from the wait
    // when this test's locals are gone.
    platform_->SetPressHandler([&entered, &first, released](int) {
        // A promise can be fulfilled once and a second set_value() would throw, so just the first
        // press signals.
        if (first.exchange(false)) {
            entered.set_value();
        }
        released.wait();
    });
    const int f5 = platform_->RegisterGlobalHotkey(0, kF5);
    ASSERT_NE(f5, 0);
    MovePointer(5, 5);
    Chord({XK_F5});
    // From here the delivering thread is known to be stuck in the handler. Should this fail, the
    // test returns and `release` is destroyed unfulfilled, which also makes the shared future
    // ready and lets a waiting handler go.
    ASSERT_EQ(entered.get_future().wait_for(3s), std::future_status::ready);

    auto registered =
        std::async(std::launch::async, [&] { return platform_->RegisterGlobalHotkey(kCtrl, 'S'); });
    auto pointer = std::async(std::launch::async, [&] { return platform_->WindowUnderPointer(); });
    // The answers are noted while the handler is still blocked, and it is released before anything
    // is judged. The futures from std::async wait for their calls when destroyed, so a call held
    // up by the handler would otherwise hang the test.
    const bool registerAnswered = registered.wait_for(2s) == std::future_status::ready;
    const bool pointerAnswered = pointer.wait_for(2s) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(registerAnswered);
    EXPECT_TRUE(pointerAnswered);
    EXPECT_NE(registered.get(), 0);
    EXPECT_EQ(pointer.get(), static_cast<WindowHandle>(root_));
}

TEST_F(X11HotkeyPlatformTest, TypesEveryCharacterIncludingOnesWithoutAKey) {
    const Window window = FocusedWindow();
    platform_->TypeText(static_cast<WindowHandle>(window), "aZ（hh）中\n");

    // Eight characters: a, Z, the two wide brackets around two h, 中 and the line break.
    const std::vector<Typed> typed = ReadTyped(window, 8);
    // X writes a character without a symbol of its own as 0x1000000 plus its Unicode value: （ is
    // U+FF08, so 0x100FF08, and 中 is U+4E2D, so 0x1004E2D. The line break is typed as Return.
    const std::vector<KeySym> expected{XK_a, XK_Z,      0x100FF08, XK_h,
                                       XK_h, 0x100FF09, 0x1004E2D, XK_Return};
    std::vector<KeySym> got;
    for (const Typed& t : typed) {
        got.push_back(t.keysym);
    }
    EXPECT_EQ(got, expected);
}

TEST_F(X11HotkeyPlatformTest, TypingWaitsForTheHotkeysModifiersToBeReleased) {
    const Window window = FocusedWindow();
    Key(XK_Control_L, true);
    // The call must return although Ctrl is down, since this same thread lets go of Ctrl further
    // on. The typing itself happens later.
    platform_->TypeText(static_cast<WindowHandle>(window), "x");
    EXPECT_TRUE(ReadTyped(window, 1, 300ms).empty()) << "typed while Ctrl was down";

    Key(XK_Control_L, false);
    const std::vector<Typed> typed = ReadTyped(window, 1);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].keysym, static_cast<KeySym>(XK_x));
    EXPECT_EQ(typed[0].state & ControlMask, 0u);
}

TEST_F(X11HotkeyPlatformTest, TypingKeepsClearOfItsOwnHotkeys) {
    const Window window = FocusedWindow();
    // Registered without modifiers, this hotkey would catch each plain a, including those the
    // platform types itself.
    ASSERT_NE(platform_->RegisterGlobalHotkey(0, 'A'), 0);
    platform_->TypeText(static_cast<WindowHandle>(window), "aa");

    const std::vector<Typed> typed = ReadTyped(window, 2);
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0].keysym, static_cast<KeySym>(XK_a));
    EXPECT_EQ(typed[1].keysym, static_cast<KeySym>(XK_a));
    std::lock_guard lock(mutex_);
    EXPECT_TRUE(presses_.empty()) << "the typed a was taken by the hotkey";
}

TEST_F(X11HotkeyPlatformTest, TypesIntoTheWindowUnderThePointerNotTheFocusedOne) {
    // The focused window covers 300 to 400 across and the target 10 to 210, so the pointer at 50
    // is over the target while the focus is elsewhere.
    const Window focused = MakeWindow(root_, 300, 10, 100);
    const Window target = MakeWindow(root_, 10, 10, 200);
    XSetInputFocus(user_, focused, RevertToParent, CurrentTime);
    MovePointer(50, 50);
    platform_->TypeText(platform_->WindowUnderPointer(), "a中");

    const std::vector<Typed> typed = ReadTyped(target, 2);
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0].keysym, static_cast<KeySym>(XK_a));
    EXPECT_EQ(typed[1].keysym, static_cast<KeySym>(0x1004E2D));
    EXPECT_TRUE(strayKeys_.empty()) << "keys went to the focused window";
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(user_, &focus, &revert);
    // The target has the focus after typing; the earlier focus is not restored.
    EXPECT_EQ(focus, target);
}

TEST_F(X11HotkeyPlatformTest, NothingIsTypedOverTheBareDesktop) {
    const Window focused = FocusedWindow();
    MovePointer(700, 700); // outside every window
    // Over bare desktop the handle is the root window's, which must not be taken as a reason to
    // type into whatever has the focus.
    platform_->TypeText(platform_->WindowUnderPointer(), "x");
    EXPECT_TRUE(ReadTyped(focused, 1, 500ms).empty());
    EXPECT_TRUE(strayKeys_.empty());
}

TEST_F(X11HotkeyPlatformTest, KeyCodesBorrowedForCharactersAreGivenBack) {
    const Window window = FocusedWindow();
    platform_->TypeText(static_cast<WindowHandle>(window), "（中）");
    // Waits for all three characters first, otherwise the loop below could look before the key
    // codes had been borrowed.
    ASSERT_EQ(ReadTyped(window, 3).size(), 3u);
    // Once typing has been idle for a moment, no key code types those characters any more.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Starts non-zero so that the loop looks at the map at least once.
    KeyCode still = 1;
    while (still != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        XEvent event;
        // Code() reads Xlib's local map, so the pending change notices have to be worked off
        // before each look; otherwise it would keep reporting the borrowed codes.
        while (XPending(user_) > 0) {
            XNextEvent(user_, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
            }
        }
        // The OR is zero only when none of the three characters has a key code left.
        still = static_cast<KeyCode>(Code(0x1004E2D) | Code(0x100FF08) | Code(0x100FF09));
    }
    EXPECT_EQ(still, 0);
}

} // namespace
} // namespace vorlane
