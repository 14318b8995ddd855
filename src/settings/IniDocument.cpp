#include "settings/IniDocument.h"

#include "core/TextCut.h"
#include "settings/SettingsFile.h"
#include "support/Files.h"
#include "support/Gbk.h"

#include <map>
#include <optional>

namespace vorlane {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80"; // U+3000 in UTF-8

// Trims the two blanks the format knows: the ASCII space and the ideographic space. Tabs and
// other white space are part of the text.
std::string_view TrimBlanks(std::string_view text) {
    for (;;) {
        if (text.starts_with(' ')) {
            text.remove_prefix(1);
        } else if (text.starts_with(kIdeographicSpace)) {
            text.remove_prefix(kIdeographicSpace.size());
        } else {
            break;
        }
    }
    for (;;) {
        if (text.ends_with(' ')) {
            text.remove_suffix(1);
        } else if (text.ends_with(kIdeographicSpace)) {
            text.remove_suffix(kIdeographicSpace.size());
        } else {
            break;
        }
    }
    return text;
}

} // namespace

std::vector<std::string_view> SplitIniLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

IniLine ReadIniLine(std::string_view gbkLine) {
    IniLine line;
    const std::string decoded = GbkToText(gbkLine);
    const std::string_view text = TrimBlanks(decoded);
    if (text.empty()) {
        line.kind = IniLine::Kind::Blank;
        return line;
    }
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']', 1);
        if (close != std::string_view::npos) {
            line.kind = IniLine::Kind::Header;
            line.name = text.substr(1, close - 1);
        }
        return line;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    const std::string_view key = TrimBlanks(text.substr(0, equals));
    if (key.empty()) {
        return line;
    }
    line.kind = IniLine::Kind::Entry;
    line.name = key;
    line.value = text.substr(equals + 1);
    return line;
}

bool IsStorableSection(std::string_view section) {
    return !section.empty() && section.find_first_of("]\r\n") == std::string_view::npos;
}

bool IsStorableKey(std::string_view key) {
    const std::string_view trimmed = TrimBlanks(key);
    return !trimmed.empty() && !trimmed.starts_with('[') &&
           key.find_first_of("=\r\n") == std::string_view::npos;
}

bool IniDocument::LoadFile(std::string_view path) {
    const auto bytes = ReadFileBytes(path);
    if (!bytes) {
        return false;
    }
    return ParseText(*bytes);
}

bool IniDocument::ParseText(std::string_view bytes) {
    sections_.clear();
    sectionIndex_.clear();
    bool anyLine = false;
    std::string current;
    for (const std::string_view piece : SplitIniLines(bytes)) {
        IniLine line = ReadIniLine(piece);
        anyLine = anyLine || line.kind != IniLine::Kind::Blank;
        if (line.kind == IniLine::Kind::Header) {
            current = std::move(line.name);
        } else if (line.kind == IniLine::Kind::Entry && IsStorableSection(current) &&
                   IsStorableKey(line.name)) {
            // The value is already in its stored form; a line holds no CR LF to escape.
            StoreEntry(current, line.name, std::move(line.value));
        }
    }
    return anyLine;
}

std::string IniDocument::ReadValue(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    const Section* found = FindSection(section);
    if (section.empty() || key.empty() || found == nullptr) {
        return std::string(defaultValue);
    }
    const auto entry = found->keyIndex.find(std::string(key));
    if (entry == found->keyIndex.end()) {
        return std::string(defaultValue);
    }
    return ReplaceAll(found->entries[entry->second].value, kStoredLineBreak, "\r\n");
}

bool IniDocument::WriteValue(std::string_view section, std::string_view key,
                             std::string_view value) {
    if (!IsStorableSection(section) || !IsStorableKey(key)) {
        return false;
    }
    StoreEntry(section, key, ReplaceAll(value, "\r\n", kStoredLineBreak));
    return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    if (section.empty()) {
        return false;
    }
    const auto index = sectionIndex_.find(std::string(section));
    if (index == sectionIndex_.end()) {
        return true;
    }
    Section& found = sections_[index->second];
    const auto entry = found.keyIndex.find(std::string(key));
    if (entry == found.keyIndex.end()) {
        return true;
    }
    found.entries.erase(found.entries.begin() + static_cast<std::ptrdiff_t>(entry->second));
    found.keyIndex.clear();
    for (std::size_t i = 0; i < found.entries.size(); ++i) {
        found.keyIndex.emplace(found.entries[i].key, i);
    }
    return true;
}

std::vector<std::string> IniDocument::ListKeys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section)) {
        keys.reserve(found->entries.size());
        for (const Entry& entry : found->entries) {
            keys.push_back(entry.key);
        }
    }
    return keys;
}

std::string IniDocument::ToText() const {
    std::string text;
    for (const Section& section : sections_) {
        text += '[';
        text += section.name;
        text += "]\r\n";
        for (const Entry& entry : section.entries) {
            text += entry.key;
            text += '=';
            text += entry.value;
            text += "\r\n";
        }
    }
    return TextToGbk(text);
}

bool IniDocument::SaveSection(std::string_view path, std::string_view section) const {
    if (!IsStorableSection(section)) {
        return false;
    }
    std::lock_guard lock(SettingsFileLock(path));
    std::string bytes;
    if (IsFile(path)) {
        auto read = ReadFileBytes(path);
        if (!read) {
            // The file is there but cannot be read: writing now would drop every other setting.
            return false;
        }
        bytes = std::move(*read);
    }
    // The file is rewritten line by line as its bytes stand: a byte GBK does not know reads as
    // "?", so a file parsed and written back whole would turn two keys that differ only there
    // into the same "?" text. Other sections keep their lines byte for byte; this section's
    // entries become ours, each on the key bytes the file spells it with.
    const std::vector<std::string_view> lines = SplitIniLines(bytes);
    bool endsWithLineBreak = bytes.empty() || bytes.ends_with("\r\n");
    std::vector<bool> inTarget(lines.size(), false);
    std::optional<std::size_t> firstHeader;
    std::map<std::string, std::vector<std::string_view>> fileLines; // by key text, file order
    {
        bool in = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const IniLine line = ReadIniLine(lines[i]);
            if (line.kind == IniLine::Kind::Header) {
                in = line.name == section;
                if (in && !firstHeader) {
                    firstHeader = i;
                }
            }
            inTarget[i] = in;
            if (in && line.kind == IniLine::Kind::Entry) {
                fileLines[line.name].push_back(lines[i]);
            }
        }
    }
    const Section* ours = FindSection(section);
    std::vector<std::string> entries;
    for (const Entry& entry : ours != nullptr ? ours->entries : std::vector<Entry>{}) {
        const auto found = fileLines.find(entry.key);
        if (found == fileLines.end()) {
            entries.push_back(TextToGbk(entry.key) + "=" + TextToGbk(entry.value));
            continue;
        }
        // Distinct key bytes that read as this key: the last one is the one read back and
        // takes our value; the others are different keys of the file and stay as they are.
        std::vector<std::string_view> spellings;
        std::map<std::string_view, std::string_view> lastLine;
        for (const std::string_view raw : found->second) {
            const std::string_view key = raw.substr(0, raw.find('='));
            if (!lastLine.contains(key)) {
                spellings.push_back(key);
            }
            lastLine[key] = raw;
        }
        for (std::size_t k = 0; k + 1 < spellings.size(); ++k) {
            entries.emplace_back(lastLine[spellings[k]]);
        }
        const std::string_view last = lastLine[spellings.back()];
        entries.push_back(ReadIniLine(last).value == entry.value
                              ? std::string(last)
                              : std::string(spellings.back()) + "=" + TextToGbk(entry.value));
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!inTarget[i]) {
            out.emplace_back(lines[i]);
            continue;
        }
        const IniLine::Kind kind = ReadIniLine(lines[i]).kind;
        if (i == *firstHeader) {
            out.emplace_back(lines[i]);
            out.insert(out.end(), entries.begin(), entries.end());
        } else if (kind != IniLine::Kind::Entry && kind != IniLine::Kind::Header) {
            out.emplace_back(lines[i]); // blank and other lines stay where they are
        }
    }
    if (!firstHeader && ours != nullptr) {
        out.push_back("[" + TextToGbk(section) + "]");
        out.insert(out.end(), entries.begin(), entries.end());
        endsWithLineBreak = true;
    }
    std::string text = JoinTexts(out, "\r\n");
    if (endsWithLineBreak && !out.empty()) {
        text += "\r\n";
    }
    return WriteFileAtomic(path, text);
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
    const auto index = sectionIndex_.find(std::string(name));
    return index == sectionIndex_.end() ? nullptr : &sections_[index->second];
}

IniDocument::Section& IniDocument::SectionNamed(std::string_view name) {
    const auto [index, added] = sectionIndex_.emplace(std::string(name), sections_.size());
    if (added) {
        sections_.push_back(Section{std::string(name), {}, {}});
    }
    return sections_[index->second];
}

void IniDocument::StoreEntry(std::string_view section, std::string_view key, std::string value) {
    Section& target = SectionNamed(section);
    const auto [index, added] = target.keyIndex.emplace(std::string(key), target.entries.size());
    if (added) {
        target.entries.push_back(Entry{std::string(key), std::move(value)});
    } else {
        target.entries[index->second].value = std::move(value);
    }
}

void IniDocument::ReplaceSectionEntries(std::string_view section, const Section* source) {
    if (source == nullptr && FindSection(section) == nullptr) {
        return;
    }
    Section& target = SectionNamed(section);
    target.entries.clear();
    target.keyIndex.clear();
    if (source != nullptr) {
        target.entries = source->entries;
        target.keyIndex = source->keyIndex;
    }
}

} // namespace vorlane
