#pragma once

#include <string_view>

namespace vorlane {

// The line-break marker stored inside subtitle texts (full-width parentheses around "hh").
inline constexpr std::string_view kLineBreakMarker = "（hh）";

// Number of characters of a subtitle text with its line-break markers left out, counted by the
// GBK walk (CharCount).
int VisibleCharCount(std::string_view text);

} // namespace vorlane
