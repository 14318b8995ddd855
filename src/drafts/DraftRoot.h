#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// The systems JianYing keeps its draft root on, each in its own place.
enum class DraftRootSystem { Windows, MacOS, Linux };

// JianYing's default draft root for a user. On Windows `home` is the path of the user's
// desktop folder: the user name is the text between its first "\Users\" and the next "\"
// (empty when either is missing), and the root is that user's
// "AppData\Local\JianyingPro\User Data\Projects\com.lveditor.draft" under "C:\Users". On macOS and
// Linux `home` is the home folder, and the root lies under "Movies" or ".local/share" respectively.
std::string DefaultDraftRootFor(DraftRootSystem system, std::string_view home);

// The default draft root of the current user on the running system. On Windows it lies under
// the system's folder for local application data (SHGetKnownFolderPath), which is
// C:\Users\<name>\AppData\Local unless the user moved it.
std::string DefaultDraftRoot();

// Settings of the draft root: section "读取" of the config file.
inline constexpr std::string_view kReadSection = "读取";
inline constexpr std::string_view kRootLockKey = "锁定";

// The key a change of the root text is stored under: "路径S" while the root is locked to
// the default (that key is written, never read, so the user's own "路径" survives the lock),
// "路径" while it is free.
std::string_view DraftRootKey(bool locked);

// Stores the root text under the key of the lock state; false when the file cannot be written.
bool StoreDraftRootText(std::string_view configPath, bool locked, std::string_view text);

// Stores the lock state ("真"/"假").
bool StoreDraftRootLock(std::string_view configPath, bool locked);

// The warning shown over the path box when the user unlocks the root with the check box.
inline constexpr std::string_view kUnlockWarning =
    "若能正常读取草稿，则无需修改，否则会导致部分功能失效！";
inline constexpr int kUnlockWarningMs = 2000;

// What the path box does when the lock changes.
struct RootLockChange {
    bool setText = false;     // the box gets `text` (locking)
    std::string text;         // the default root, when setText
    bool enabled = true;      // the box is editable
    bool showWarning = false; // show kUnlockWarning for kUnlockWarningMs first
};

// The effect of ticking or clearing the lock. `byCheckBox` is false when the label beside
// the box toggled it (the label unlocks without the warning).
RootLockChange ChangeRootLock(bool nowLocked, bool byCheckBox, std::string_view defaultRoot);

// The folder dialog's test: the chosen path contains "com.lveditor.draft", case ignored.
bool AcceptsChosenRootFolder(std::string_view path);

// The drop target's test: the dropped path ends in "com.lveditor.draft", case ignored.
bool AcceptsDroppedRootFolder(std::string_view path);

// Title and question of the folder dialog and of its refusal box.
inline constexpr std::string_view kRootDialogTitle = "请选择‘com.lveditor.draft’文件夹";
inline constexpr std::string_view kRootRefusedQuestion =
    "路径下无‘com.lveditor.draft’，请重新设置！";

} // namespace vorlane
