#include "settings/SettingsFile.h"

#include "core/TextCut.h"
#include "settings/IniDocument.h"
#include "support/Files.h"
#include "support/Gbk.h"

#include <map>
#include <optional>
#include <vector>

namespace vorlane {
namespace {

// Longest value ReadSetting hands back, in GBK bytes.
constexpr int kMaxValueBytes = 10239;

// A name as it reads back from the file: a character GBK lacks is stored as "?", so compare
// with what the file can hold, else such a key would never be found and be appended again.
std::string AsStored(std::string_view name) {
    return GbkToText(TextToGbk(name));
}

// Where a key sits in a file, by line index.
struct KeyPlace {
    std::optional<std::size_t> keyLine;       // last line holding the key in the section
    std::optional<std::size_t> lastInSection; // last non-blank line of the section
};

template <typename Lines>
KeyPlace FindKey(const Lines& lines, const std::string& section, const std::string& key) {
    KeyPlace place;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const IniLine line = ReadIniLine(lines[i]);
        if (line.kind == IniLine::Kind::Header) {
            inSection = line.name == section;
        }
        if (!inSection || line.kind == IniLine::Kind::Blank) {
            continue;
        }
        place.lastInSection = i;
        if (line.kind == IniLine::Kind::Entry && line.name == key) {
            place.keyLine = i;
        }
    }
    return place;
}

} // namespace

std::string ReadSetting(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view defaultValue) {
    if (section.empty() || key.empty()) {
        return std::string(defaultValue);
    }
    const auto bytes = ReadFileBytes(path);
    if (!bytes) {
        return std::string(defaultValue);
    }
    const std::vector<std::string_view> lines = SplitIniLines(*bytes);
    const KeyPlace place = FindKey(lines, AsStored(section), AsStored(key));
    if (!place.keyLine) {
        return std::string(defaultValue);
    }
    std::string value = ReadIniLine(lines[*place.keyLine]).value;
    if (GbkLength(value) > static_cast<std::size_t>(kMaxValueBytes)) {
        value = CutToGbkBytes(value, kMaxValueBytes);
    }
    return value;
}

bool WriteSetting(std::string_view path, std::string_view section, std::string_view key,
                  std::string_view value, FileFaults* faults) {
    if (!IsStorableSection(section) || !IsStorableKey(key)) {
        return false;
    }
    // A line break of any kind would end the line on disk for some reader: store it escaped.
    std::string stored = ReplaceAll(value, "\r\n", kStoredLineBreak);
    stored = ReplaceAll(stored, "\r", kStoredLineBreak);
    stored = ReplaceAll(stored, "\n", kStoredLineBreak);
    const std::string gbkValue = TextToGbk(stored);

    std::lock_guard lock(SettingsFileLock(path));
    std::string bytes;
    if (IsFile(path)) {
        auto read = ReadFileBytes(path);
        if (!read) {
            return false; // replacing an unreadable file would lose everything else in it
        }
        bytes = std::move(*read);
    }
    std::vector<std::string> lines;
    for (const std::string_view piece : SplitIniLines(bytes)) {
        lines.emplace_back(piece);
    }
    // A last line without CR LF stays so unless a line is added after it.
    bool endsWithLineBreak = bytes.empty() || bytes.ends_with("\r\n");

    const KeyPlace place = FindKey(lines, AsStored(section), AsStored(key));
    if (place.keyLine) {
        // '=' is below the range of GBK trail bytes, so the first '=' byte is the separator.
        std::string& line = lines[*place.keyLine];
        line.resize(line.find('=') + 1);
        line += gbkValue;
    } else {
        std::vector<std::string> added;
        if (!place.lastInSection) {
            added.push_back("[" + TextToGbk(section) + "]");
        }
        added.push_back(TextToGbk(key) + "=" + gbkValue);
        const std::size_t at = place.lastInSection ? *place.lastInSection + 1 : lines.size();
        if (at == lines.size()) {
            endsWithLineBreak = true;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    }
    std::string text = JoinTexts(lines, "\r\n");
    if (endsWithLineBreak) {
        text += "\r\n";
    }
    return WriteFileAtomic(path, text, faults);
}

std::mutex& SettingsFileLock(std::string_view path) {
    static std::mutex mapMutex;
    static std::map<std::string, std::mutex> locks; // nodes never move, so references stay valid
    // One file under two spellings ("./x.ini", "a/../x.ini", an absolute path) shares one lock.
    const std::string key = CanonicalPath(path);
    std::lock_guard guard(mapMutex);
    return locks[key];
}

bool IsTicked(std::string_view stored) {
    return stored != "假";
}

std::string BoolText(bool ticked) {
    return ticked ? "真" : "假";
}

} // namespace vorlane
