#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// The one rule for cutting a text at a separator, used everywhere: the pieces between
// separators in order; two separators in a row give an empty piece; a separator at the very
// end gives no empty last piece; an empty text gives no pieces at all.
std::vector<std::string_view> CutText(std::string_view text, std::string_view separator);

// Same, copying the pieces.
std::vector<std::string> CutTextCopy(std::string_view text, std::string_view separator);

// Joins texts with a separator.
std::string JoinTexts(const std::vector<std::string>& pieces, std::string_view separator);

// Replaces every occurrence of `from` by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace vorlane
