// The Win32 hooks against a real message loop (under wine in CI, with a display from xvfb-run):
// a registered combination pressed through SendInput reaches the press handler, a refused one
// gets id 0, and typed text lands in an edit control whole, Chinese and all.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/windows/Win32HotkeyPlatform.h"

namespace vorlane {
namespace {

// Runs the thread's message loop until `done` or the time is up.
template <typename Done> bool PumpUntil(Done done, int milliseconds = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (done()) {
            return true;
        }
        ::Sleep(10);
    }
    return done();
}

void PressKeys(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *it;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

TEST(Win32Hotkeys, APressedCombinationReachesTheHandler) {
    Win32HotkeyPlatform platform;
    ASSERT_TRUE(platform.IsReady());
    std::vector<int> pressed;
    platform.SetPressHandler([&](int id) { pressed.push_back(id); });
    const int id = platform.RegisterGlobalHotkey(kModifierCtrl | kModifierAlt, VK_F9);
    ASSERT_NE(id, 0);
    // The same combination twice is refused by the system.
    EXPECT_EQ(platform.RegisterGlobalHotkey(kModifierCtrl | kModifierAlt, VK_F9), 0);

    PressKeys({VK_CONTROL, VK_MENU, VK_F9});
    EXPECT_TRUE(PumpUntil([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<int>{id});

    platform.UnregisterGlobalHotkey(id);
    pressed.clear();
    PressKeys({VK_CONTROL, VK_MENU, VK_F9});
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(pressed.empty());
    // Free again: a new registration takes it, with an id not used before.
    const int again = platform.RegisterGlobalHotkey(kModifierCtrl | kModifierAlt, VK_F9);
    EXPECT_NE(again, 0);
    EXPECT_NE(again, id);
    platform.UnregisterGlobalHotkey(again);
}

TEST(Win32Hotkeys, TypedTextLandsInAnEditControl) {
    Win32HotkeyPlatform platform;
    const HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | ES_MULTILINE, 0, 0,
                                        300, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr) << "no edit control could be made (error " << ::GetLastError()
                             << "); under wine a window needs a display and a wine server started "
                                "with it";
    const std::wstring expected = L"\u5b57\u5e55\uff08hh\uff09ok";
    platform.TypeText(reinterpret_cast<WindowHandle>(edit), "字幕（hh）ok");
    std::wstring text;
    PumpUntil([&] {
        wchar_t buffer[64] = {};
        ::GetWindowTextW(edit, buffer, 64);
        text = buffer;
        return text == expected;
    });
    EXPECT_TRUE(text == expected);
    ::DestroyWindow(edit);
}

} // namespace
} // namespace vorlane
