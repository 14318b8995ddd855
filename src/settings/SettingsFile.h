#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace vorlane {

class FileFaults;

// Per-key access to a settings file (Vorlane's "config", and JianYing's globalSetting during a
// migration). Same format as IniDocument: GBK, CR LF, "[section]" and "key=value" lines.

// The value of the key, or the default when the file, the section or the key is missing (or a
// name is empty). A key listed twice gives its last value, as IniDocument reads it. The value
// is returned as stored: a line break written through IniDocument stays "{\r\n}" here, so
// multi-line values are read with IniDocument::ReadValue. A value longer than 10,239 bytes in
// GBK is cut to its first 10,239 bytes without splitting a character.
std::string ReadSetting(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view defaultValue);

// Stores one key. The file and the section are created when missing; an existing key keeps its
// line and only the text after its "=" changes (the last line of a key listed twice); a new key
// goes after the last line of its section; every other line stays byte for byte. CR LF, CR and
// LF inside the value are stored as "{\r\n}" so a value can never add a line. The file is
// replaced atomically, its writes meeting the faults a test injects (support/FileFaults.h).
// False (file untouched) for a section or key IsStorableSection/Key refuses, or when the file
// cannot be read or written.
bool WriteSetting(std::string_view path, std::string_view section, std::string_view key,
                  std::string_view value, FileFaults* faults = nullptr);

// The lock that makes writes to one settings file happen one at a time within the process
// (WriteSetting and IniDocument::SaveSection both hold it while they read, merge and replace).
std::mutex& SettingsFileLock(std::string_view path);

// Check boxes are stored as "真"/"假"; a box is ticked unless its text is exactly "假".
bool IsTicked(std::string_view stored);
std::string BoolText(bool ticked);

} // namespace vorlane
