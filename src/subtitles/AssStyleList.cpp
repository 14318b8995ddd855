/*
 * Keeps an ordered list of ASS styles and converts it to and from the single text that holds it in
 * the settings file. FromStored and ToStored must agree on the two separators, and LoadAssStyles
 * and StoreAssStyles on the section and key. Import, MoveUp, MoveDown and Delete change the list
 * in memory only and return whether it changed, so an edit lasts only once the list is stored.
 */
#include "subtitles/AssStyleList.h"

#include <utility>

#include "core/TextCut.h"
#include "core/TimeText.h"
#include "settings/SettingsFile.h"

namespace vorlane {
namespace {

constexpr std::string_view kRowSeparator = "(/*)";
constexpr std::string_view kFieldSeparator = "||";
constexpr std::string_view kStylePrefix = "Style: ";

// The text after the first n UTF-8 characters.
std::string_view DropCharacters(std::string_view text, int n) {
    // Each step takes one lead byte and the continuation bytes (10xxxxxx) after it, so no
    // character is split. A text of n characters or fewer gives an empty view.
    std::size_t at = 0;
    for (int i = 0; i < n && at < text.size(); ++i) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return text.substr(at);
}

} // namespace

AssStyleList AssStyleList::FromStored(std::string_view stored) {
    std::vector<AssStyle> styles;
    for (const auto row : CutText(stored, kRowSeparator)) {
        const auto pieces = CutText(row, kFieldSeparator);
        AssStyle style;
        // A row without "||" becomes a style with no fields; pieces past the second are ignored.
        if (!pieces.empty()) {
            style.name = pieces[0];
        }
        if (pieces.size() > 1) {
            style.fields = pieces[1];
        }
        styles.push_back(std::move(style));
    }
    return AssStyleList(std::move(styles));
}

std::string AssStyleList::ToStored() const {
    std::string stored;
    for (std::size_t i = 0; i < styles_.size(); ++i) {
        if (i > 0) {
            stored.append(kRowSeparator);
        }
        stored.append(styles_[i].name).append(kFieldSeparator).append(styles_[i].fields);
    }
    return stored;
}

std::string_view AssStyleList::NameAt(int row) const {
    if (row < 0 || row >= Count()) {
        return {};
    }
    return styles_[static_cast<std::size_t>(row)].name;
}

bool AssStyleList::IsPastable(std::string_view clipboardText) {
    return clipboardText.starts_with(kStylePrefix);
}

bool AssStyleList::Import(std::string_view editText) {
    if (editText.empty()) {
        return false;
    }
    // A line break would go into the stored list and split the style line in the ASS file.
    editText = editText.substr(0, editText.find_first_of("\r\n"));
    // The prefix is dropped by length and not compared here; IsPastable is the separate test for
    // it.
    const std::string_view style = DropCharacters(editText, 7);
    const std::size_t comma = style.find(',');
    // "Style: Top,Arial,54" gives the name "Top" and the fields "Arial,54". Without a comma the
    // whole remainder is the name, and a row already holding that name has its fields emptied.
    const std::string_view name = style.substr(0, comma);
    const std::string_view fields =
        comma == std::string_view::npos ? std::string_view() : style.substr(comma + 1);
    for (AssStyle& existing : styles_) {
        // The match is exact, case and spaces included, and only the first row of that name is
        // updated.
        if (existing.name == name) {
            if (existing.fields == fields) {
                return false;
            }
            existing.fields = fields;
            return true;
        }
    }
    styles_.push_back(AssStyle{std::string(name), std::string(fields)});
    return true;
}

bool AssStyleList::MoveUp(int row) {
    if (row < 1 || row >= Count()) {
        return false;
    }
    std::swap(styles_[static_cast<std::size_t>(row)], styles_[static_cast<std::size_t>(row - 1)]);
    return true;
}

bool AssStyleList::MoveDown(int row) {
    if (row < 0 || row + 1 >= Count()) {
        return false;
    }
    std::swap(styles_[static_cast<std::size_t>(row)], styles_[static_cast<std::size_t>(row + 1)]);
    return true;
}

bool AssStyleList::Delete(int row) {
    if (row < 0 || row >= Count()) {
        return false;
    }
    // Later rows each move up one index, so row numbers a caller holds for them no longer fit.
    styles_.erase(styles_.begin() + row);
    return true;
}

// The defaults stand in only for a missing value: a key stored with an empty text is parsed as it
// is, so a list the user emptied does not bring them back.
AssStyleList LoadAssStyles(std::string_view configPath) {
    return AssStyleList::FromStored(ReadSetting(configPath, "ASS", "样式", kDefaultAssStyles));
}

bool StoreAssStyles(std::string_view configPath, const AssStyleList& styles) {
    return WriteSetting(configPath, "ASS", "样式", styles.ToStored());
}

std::string NormalizeFadeText(std::string_view text) {
    if (text.empty()) {
        return "0";
    }
    const bool digitsOnly = text.find_first_not_of("0123456789") == std::string_view::npos;
    // Plain digits are kept as typed, leading zeros included: "0120" stays "0120".
    if (digitsOnly) {
        return std::string(text);
    }
    const std::int64_t value = LeadingInteger(text);
    return value < 0 ? "0" : std::to_string(value);
}

// A missing key gives "120" but a key stored empty gives "0", because the default is applied
// before normalising.
std::string LoadFadeText(std::string_view configPath, std::string_view key) {
    return NormalizeFadeText(ReadSetting(configPath, "ASS", key, "120"));
}

} // namespace vorlane
