#pragma once

#include "platform/HotkeyPlatform.h"

#include <memory>

namespace vorlane {

// HotkeyPlatform for X11: hotkeys are key grabs on the root window (X11Grabs), presses arrive
// on a thread of this object, and text is typed through the XTest extension on another
// (X11Typing) into the window X11Focus gives the focus. Xlib stays inside the x11 sources (its
// macros would clash with everything that includes this header).
class X11HotkeyPlatform final : public HotkeyPlatform {
public:
    // Makes Xlib safe for several threads. Xlib wants this before any other of its calls in
    // the process, so the program calls it before the toolkit connects to the display; the
    // constructor calls it too, for programs that do not.
    static void PrepareProcess();

    // Connects to the display named (nullptr: $DISPLAY). When that fails the object refuses
    // every hotkey, types nothing and names no window; IsConnected says so.
    explicit X11HotkeyPlatform(const char* displayName = nullptr);
    ~X11HotkeyPlatform() override;
    X11HotkeyPlatform(const X11HotkeyPlatform&) = delete;
    X11HotkeyPlatform& operator=(const X11HotkeyPlatform&) = delete;

    bool IsConnected() const;

    // Grabs the key on the root window with and without Caps Lock and Num Lock, so the hotkey
    // works whatever their state. 0 when another client holds any of those grabs (X answers
    // BadAccess), when this object holds the combination already, or the key has no X key.
    int RegisterGlobalHotkey(int modifiers, int keyCode) override;
    void UnregisterGlobalHotkey(int id) override;

    // Typing happens on a thread of this object: it waits (up to a few seconds) until the
    // user has let go of every key, so the modifiers of the hotkey just pressed do not change
    // the characters, and drops the text when keys stay held. X sends typed keys to the window
    // with the keyboard focus, so the focus goes to the window's client window first; the text
    // is dropped when that window is gone, is the bare desktop or cannot take the focus.
    // Characters the keyboard lacks are typed with unused key codes mapped to them for the
    // while, and given back once typing has been idle for a moment.
    void TypeText(WindowHandle window, std::string_view utf8) override;

    // The innermost mapped window under the pointer (the root window over the bare desktop).
    // Asked on the calling thread: it waits for the X server's answers, never for a thread of
    // this object. So does RegisterGlobalHotkey, which must hear whether X refused the grab.
    WindowHandle WindowUnderPointer() override;

    // The handler is called on this object's event thread.
    void SetPressHandler(PressHandler handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorlane
