#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorlane {

// The settings file format shared by IniDocument and per-key access (ReadSetting/WriteSetting):
// GBK, lines ended by CR LF (a lone CR or LF is part of a line), "[name]" headers and
// "key=value" entries. These helpers read it the same way on both paths.

// How one line of a settings file reads.
struct IniLine {
    enum class Kind { Blank, Ignored, Header, Entry };
    Kind kind = Kind::Ignored;
    std::string name;  // the section of a header, the key of an entry
    std::string value; // the value of an entry, exactly as stored
};

// The pieces of a file between CR LF pairs, in order; the empty piece after a final CR LF is
// left out, so an empty file has no pieces.
std::vector<std::string_view> SplitIniLines(std::string_view bytes);

// Reads one line (GBK bytes, without its CR LF): trimmed of ASCII spaces and U+3000 at both
// ends; Blank when nothing is left; a header when it begins with "[" and a "]" follows; else an
// entry when it holds "=", the key trimmed the same way and the value untrimmed. Any other
// line, an empty key or a "[" without "]" included, is Ignored.
IniLine ReadIniLine(std::string_view gbkLine);

// True when a name can be written without changing the structure of the file: a section may
// not be empty nor hold "]", CR or LF; a key may not be empty nor hold "=", CR or LF, nor
// begin with "[" once trimmed (it would read back as a header or not at all).
bool IsStorableSection(std::string_view section);
bool IsStorableKey(std::string_view key);

// The "{\r\n}" form in which a line break is stored inside a value.
inline constexpr std::string_view kStoredLineBreak = "{\\r\\n}";

// An in-memory copy of a whole settings file, parsed in one pass and written back whole. Not
// thread-safe: one owner uses it; writes to the file itself are serialised per path.
class IniDocument {
public:
    // Replaces the content with the file's; a missing or unreadable file leaves it as it was.
    // True when the file was read and held at least one non-empty line.
    bool LoadFile(std::string_view path);
    // Replaces the content with the parsed bytes; true when there was a non-empty line.
    bool ParseText(std::string_view bytes);

    // The value with each "{\r\n}" turned back into CR LF; the default when the section or key
    // is missing or an empty name was given.
    std::string ReadValue(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;
    // Stores the value with each CR LF held as "{\r\n}"; a new section goes at the end of the
    // document, a new key at the end of its section. False for a name IsStorable* refuses.
    bool WriteValue(std::string_view section, std::string_view key, std::string_view value);
    // True also when there was nothing to remove; false only for an empty section name.
    bool DeleteKey(std::string_view section, std::string_view key);
    std::vector<std::string> ListKeys(std::string_view section) const;

    // The whole document as GBK bytes, every line (the last too) ended by CR LF.
    std::string ToText() const;

    // Writes this document's entries of one section into the file as it is on disk now: the
    // file is read afresh, that section's entries are replaced by ours (a key we no longer
    // hold disappears), every other section keeps what the file holds, and the result replaces
    // the file atomically. False when the file cannot be read or written (it is left as it was).
    bool SaveSection(std::string_view path, std::string_view section) const;

private:
    struct Entry {
        std::string key;
        std::string value; // stored form
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, std::size_t> keyIndex;
    };

    const Section* FindSection(std::string_view name) const;
    Section& SectionNamed(std::string_view name);
    void StoreEntry(std::string_view section, std::string_view key, std::string value);
    void ReplaceSectionEntries(std::string_view section, const Section* source);

    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;
};

} // namespace vorlane
