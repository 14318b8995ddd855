/*
 * Picks the hotkey platform the program runs with: an installed maker's product first, then the
 * system's own service, then one that refuses everything. OpenSystemHotkeys builds the real
 * service, asks whether it came up, and pairs a failure with its reason. It needs the toolkit's
 * platform name unless a maker is installed.
 */
#include "hotkeys/ui/SystemHotkeys.h"

#include <QGuiApplication>

#include "platform/UnavailableHotkeyPlatform.h"

#if defined(_WIN32)
#include "platform/windows/Win32HotkeyPlatform.h"
#elif defined(VORLANE_HAVE_X11_HOOKS)
#include "platform/x11/X11HotkeyPlatform.h"
#endif

namespace vorlane {
namespace {

// Built on first use, so it can be filled even while other static objects are being set up. It
// starts empty, which selects the system's service.
HotkeyPlatformMaker& InstalledMaker() {
    static HotkeyPlatformMaker maker;
    return maker;
}

} // namespace

void InstallHotkeyPlatformMaker(HotkeyPlatformMaker maker) {
    InstalledMaker() = std::move(maker);
}

void PrepareSystemHotkeys() {
#if !defined(_WIN32) && defined(VORLANE_HAVE_X11_HOOKS)
    X11HotkeyPlatform::PrepareProcess();
#endif
}

SystemHotkeys OpenSystemHotkeys() {
    SystemHotkeys hotkeys;
    if (InstalledMaker()) {
        hotkeys.platform = InstalledMaker()();
        return hotkeys;
    }
    // Windows drawn off screen belong to no desktop whose keys could be taken.
    const QString qpa = QGuiApplication::platformName();
    const bool offscreen = qpa == QLatin1String("offscreen") || qpa == QLatin1String("minimal");
#if defined(_WIN32)
    if (!offscreen) {
        auto win32 = std::make_unique<Win32HotkeyPlatform>();
        // A platform that did not come up is destroyed with this block, and control falls through
        // to the refusing one.
        if (win32->IsReady()) {
            hotkeys.platform = std::move(win32);
            return hotkeys;
        }
    }
    hotkeys.unavailableReason = "快捷键：  未能创建接收热键的窗口，热键未注册！";
#else
#if defined(VORLANE_HAVE_X11_HOOKS)
    if (!offscreen) {
        auto x11 = std::make_unique<X11HotkeyPlatform>();
        if (x11->IsConnected()) {
            hotkeys.platform = std::move(x11);
            return hotkeys;
        }
    }
#endif
    hotkeys.unavailableReason = "快捷键：  全局热键需要X11会话（未能连接X显示服务），热键未注册！";
#endif
    hotkeys.platform = std::make_unique<UnavailableHotkeyPlatform>();
    return hotkeys;
}

} // namespace vorlane
