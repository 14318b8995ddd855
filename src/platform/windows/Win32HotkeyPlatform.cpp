/*
 * Connects hotkeys to a hidden message-only window: registration ties an id to that window, the
 * system posts WM_HOTKEY to it, and the window procedure finds the object through the window's
 * user data and calls its handler. Typing and pointer lookup do not use that window. The
 * registered ids are tracked so that they can be skipped, checked and released.
 */
#include "platform/windows/Win32HotkeyPlatform.h"

#include "support/Encoding.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace vorlane {
namespace {

constexpr wchar_t kReceiverClass[] = L"VorlaneHotkeyReceiver";
constexpr int kLastProgramId = 0xBFFF; // higher ids are for shared libraries

// The bits differ between the two codings, so the set cannot be passed through: Ctrl+Alt is 1 + 4
// = 5 here but MOD_CONTROL | MOD_ALT = 3 for Windows.
UINT Win32Modifiers(int modifiers) {
    UINT mask = 0;
    if (modifiers & kModifierCtrl) {
        mask |= MOD_CONTROL;
    }
    if (modifiers & kModifierShift) {
        mask |= MOD_SHIFT;
    }
    if (modifiers & kModifierAlt) {
        mask |= MOD_ALT;
    }
    return mask;
}

HWND AsHwnd(void* window) {
    return static_cast<HWND>(window);
}

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace

// Lives outside the unnamed namespace because the class names it as a friend; this is how the
// window procedure reaches the private handler.
void DeliverWin32Hotkey(Win32HotkeyPlatform& platform, int id) {
    if (platform.handler_) {
        platform.handler_(id);
    }
}

namespace {

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HOTKEY) {
        auto* platform =
            reinterpret_cast<Win32HotkeyPlatform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Null until the constructor has stored the object, which happens only after the window
        // exists.
        if (platform != nullptr) {
            DeliverWin32Hotkey(*platform, static_cast<int>(wParam));
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

Win32HotkeyPlatform::Win32HotkeyPlatform() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW receiverClass{};
    receiverClass.cbSize = sizeof receiverClass;
    receiverClass.lpfnWndProc = ReceiverProc;
    receiverClass.hInstance = instance;
    receiverClass.lpszClassName = kReceiverClass;
    RegisterClassExW(&receiverClass); // fails harmlessly when an earlier object registered it
    const HWND window = CreateWindowExW(0, kReceiverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, instance, nullptr);
    if (window != nullptr) {
        // The window keeps a raw pointer, so the object must stay at its address for as long as
        // the window lives.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        window_ = window;
    }
}

Win32HotkeyPlatform::~Win32HotkeyPlatform() {
    if (window_ == nullptr) {
        return;
    }
    for (const int id : registered_) {
        UnregisterHotKey(AsHwnd(window_), id);
    }
    DestroyWindow(AsHwnd(window_));
}

int Win32HotkeyPlatform::RegisterGlobalHotkey(int modifiers, int keyCode) {
    // The size check leaves at least one id free, without which the search below would never end.
    if (window_ == nullptr || keyCode <= 0 || keyCode > 0xFE ||
        registered_.size() >= static_cast<std::size_t>(kLastProgramId)) {
        return 0;
    }
    while (registered_.contains(nextId_)) {
        nextId_ = nextId_ == kLastProgramId ? 1 : nextId_ + 1;
    }
    const int id = nextId_;
    // Moves on even if the registration then fails, so a refused attempt skips an id. After 0xBFFF
    // comes 1.
    nextId_ = nextId_ == kLastProgramId ? 1 : nextId_ + 1;
    if (!RegisterHotKey(AsHwnd(window_), id, Win32Modifiers(modifiers),
                        static_cast<UINT>(keyCode))) {
        return 0; // held by another program, or by another hotkey of ours
    }
    registered_.insert(id);
    return id;
}

void Win32HotkeyPlatform::UnregisterGlobalHotkey(int id) {
    // Only ids held here reach the system, so 0 or a second release does nothing.
    if (registered_.erase(id) > 0) {
        UnregisterHotKey(AsHwnd(window_), id);
    }
}

void Win32HotkeyPlatform::TypeText(WindowHandle window, std::string_view utf8) {
    const HWND target = reinterpret_cast<HWND>(window);
    if (target == nullptr) {
        return;
    }
    // A character beyond U+FFFF goes out as two messages, one for each surrogate.
    for (const char16_t unit : TextToWide(utf8)) {
        // Key data: repeat count 1, and in bits 16 to 23 the scan code the system maps for the
        // code unit read as a virtual-key code.
        const UINT scanCode = MapVirtualKeyW(unit, MAPVK_VK_TO_VSC) & 0xFF;
        // Scan code 0x1E, for example, gives 0x1E0001.
        const LPARAM keyData = 1 | static_cast<LPARAM>(scanCode << 16);
        PostMessageW(target, WM_CHAR, static_cast<WPARAM>(unit), keyData);
    }
}

WindowHandle Win32HotkeyPlatform::WindowUnderPointer() {
    POINT point{};
    if (!GetCursorPos(&point)) {
        return 0;
    }
    return reinterpret_cast<WindowHandle>(WindowFromPoint(point));
}

} // namespace vorlane
