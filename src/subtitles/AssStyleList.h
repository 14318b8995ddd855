#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// One ASS style: its name and the fields after the name (Fontname through Encoding).
struct AssStyle {
    std::string name;
    std::string fields;
    bool operator==(const AssStyle&) const = default;
};

// The stored form used when the config has no style list: "Default" (bottom centre) and
// "Default-Head" (top centre).
inline constexpr std::string_view kDefaultAssStyles =
    "Default||微软雅黑,54,&H00FFFFFF,&H00FFFFFF,&H19533B3B,&H910E0807,0,0,0,0,100.0,100.0,0.0,0.0,"
    "1,3.1,1.2,2,135,135,25,1(/*)Default-Head||微软雅黑,54,&H00FFFFFF,&H00FFFFFF,&H19533B3B,"
    "&H910E0807,0,0,0,0,100.0,100.0,0.0,0.0,1,3.1,1.2,8,135,135,25,1";

// The ordered ASS style list the ASS settings window edits and the ASS writer reads: style j
// goes with track j. Stored in the config as name "||" fields rows joined by "(/*)".
class AssStyleList {
public:
    AssStyleList() = default;
    explicit AssStyleList(std::vector<AssStyle> styles) : styles_(std::move(styles)) {}

    // The list of a stored text: rows cut at "(/*)", each cut at "||" into name and fields.
    static AssStyleList FromStored(std::string_view stored);
    static AssStyleList Defaults() { return FromStored(kDefaultAssStyles); }
    std::string ToStored() const;

    int Count() const { return static_cast<int>(styles_.size()); }
    const std::vector<AssStyle>& Styles() const { return styles_; }
    // The name of row `row` (0-based); empty when there is no such row.
    std::string_view NameAt(int row) const;

    // True when a clipboard text may be pasted into the edit box: it begins with exactly
    // "Style: ".
    static bool IsPastable(std::string_view clipboardText);

    // Imports the edit box's text: its first seven characters ("Style: ") are dropped, the
    // name runs to the first comma and the fields follow it. A row of that exact name gets the
    // fields; else the style is appended. Only the first line counts, as a one-line box holds
    // it. Nothing happens for an empty text. True when the list changed.
    bool Import(std::string_view editText);

    // Row menu commands on a 0-based row; false (and no change) when there is nothing to do.
    bool MoveUp(int row);
    bool MoveDown(int row);
    bool Delete(int row);

    bool operator==(const AssStyleList&) const = default;

private:
    std::vector<AssStyle> styles_;
};

// The style list in the config file (section "ASS", key "样式"), the defaults when the key is
// missing; an empty stored text is an empty list.
AssStyleList LoadAssStyles(std::string_view configPath);
bool StoreAssStyles(std::string_view configPath, const AssStyleList& styles);

// A fade box's text as the box keeps it: empty or negative becomes "0", anything else its
// whole number of milliseconds.
std::string NormalizeFadeText(std::string_view text);

// The fade box of a key ("淡入" or "浅出") filled from the config, default "120".
std::string LoadFadeText(std::string_view configPath, std::string_view key);

} // namespace vorlane
