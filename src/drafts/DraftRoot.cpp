/*
 * Works out where the draft root lies by default, stores the root text and its lock in the config
 * file, and judges the folders a user picks or drops. DefaultDraftRoot chooses its platform branch
 * at compile time and hands a home path to DefaultDraftRootFor, which takes the system as a value
 * and so can build each of the three paths on one machine. ChangeRootLock only describes what the
 * path box is to do and writes nothing; the two Store functions are separate calls.
 */
#include "drafts/DraftRoot.h"

#include <algorithm>
#include <cctype>

#include "settings/SettingsFile.h"
#include "support/System.h"

namespace vorlane {
namespace {

constexpr std::string_view kRootFolderName = "com.lveditor.draft";

char LowerAscii(char c) {
    // tolower is undefined for negative values other than EOF, and a byte of UTF-8 text can be
    // negative as a plain char, hence the cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// The user name inside a Windows desktop path such as "C:\Users\ann\Desktop".
std::string_view WindowsUserName(std::string_view desktop) {
    constexpr std::string_view kUsers = "\\Users\\";
    const std::size_t at = desktop.find(kUsers);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::size_t start = at + kUsers.size();
    // The name counts only when a separator closes it. In "C:\Users\ann\Desktop" `at` is 2,
    // `start` 9 and `end` 12, which gives "ann"; "C:\Users\ann" alone gives an empty name.
    const std::size_t end = desktop.find('\\', start);
    return end == std::string_view::npos ? std::string_view{} : desktop.substr(start, end - start);
}

} // namespace

std::string DefaultDraftRootFor(DraftRootSystem system, std::string_view home) {
    switch (system) {
    case DraftRootSystem::Windows:
        return "C:\\Users\\" + std::string(WindowsUserName(home)) +
               "\\AppData\\Local\\JianyingPro\\User Data\\Projects\\com.lveditor.draft";
    case DraftRootSystem::MacOS:
        return std::string(home) + "/Movies/JianyingPro/User Data/Projects/com.lveditor.draft";
    case DraftRootSystem::Linux:
        break;
    }
    return std::string(home) + "/.local/share/JianyingPro/User Data/Projects/com.lveditor.draft";
}

std::string DefaultDraftRoot() {
#if defined(_WIN32)
    // JianYing keeps its drafts under the user's local application data, which the system
    // names (it may lie elsewhere than C:\Users\<name>\AppData\Local).
    const std::string localAppData = sys::LocalAppDataFolder();
    if (!localAppData.empty()) {
        return localAppData + "\\JianyingPro\\User Data\\Projects\\com.lveditor.draft";
    }
    // The added folder supplies the separator that WindowsUserName needs after the user name.
    return DefaultDraftRootFor(DraftRootSystem::Windows, sys::HomeFolder() + "\\Desktop");
#elif defined(__APPLE__)
    return DefaultDraftRootFor(DraftRootSystem::MacOS, sys::HomeFolder());
#else
    return DefaultDraftRootFor(DraftRootSystem::Linux, sys::HomeFolder());
#endif
}

std::string_view DraftRootKey(bool locked) {
    return locked ? "路径S" : "路径";
}

bool StoreDraftRootText(std::string_view configPath, bool locked, std::string_view text) {
    return WriteSetting(configPath, kReadSection, DraftRootKey(locked), text);
}

bool StoreDraftRootLock(std::string_view configPath, bool locked) {
    return WriteSetting(configPath, kReadSection, kRootLockKey, BoolText(locked));
}

RootLockChange ChangeRootLock(bool nowLocked, bool byCheckBox, std::string_view defaultRoot) {
    // The defaults already describe a free root: an editable box whose text is left alone.
    // Unlocking therefore has only the warning to decide.
    RootLockChange change;
    if (nowLocked) {
        change.setText = true;
        change.text = std::string(defaultRoot);
        change.enabled = false;
    } else {
        change.showWarning = byCheckBox;
    }
    return change;
}

bool AcceptsChosenRootFolder(std::string_view path) {
    if (path.size() < kRootFolderName.size()) {
        return false;
    }
    // Tries each start that leaves room for the 18 bytes: 0, 1 and 2 in a path of 20. The match
    // may lie anywhere, so a folder below the root passes too.
    for (std::size_t i = 0; i + kRootFolderName.size() <= path.size(); ++i) {
        if (EqualsIgnoringCase(path.substr(i, kRootFolderName.size()), kRootFolderName)) {
            return true;
        }
    }
    return false;
}

bool AcceptsDroppedRootFolder(std::string_view path) {
    // The name is ASCII, so its 18 characters are the last 18 bytes whenever they match.
    return path.size() >= kRootFolderName.size() &&
           EqualsIgnoringCase(path.substr(path.size() - kRootFolderName.size()), kRootFolderName);
}

} // namespace vorlane
