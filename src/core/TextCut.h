#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// The one rule for cutting a text at a separator, used everywhere: the pieces between
// separators in order; two separators in a row give an empty piece; a separator at the very
// end gives no empty last piece; an empty text gives no pieces at all.
std::vector<std::string_view> CutText(std::string_view text, std::string_view separator);

// The same pieces handed to `take` one by one, without a list of them: for cutting whole files.
template <typename Take>
void ForEachPiece(std::string_view text, std::string_view separator, Take take);

// Where `separator` first occurs in `text` from `from` on (npos when it does not): as
// string_view::find, but finding its first byte with memchr.
std::size_t FindText(std::string_view text, std::string_view separator, std::size_t from = 0);

// Same, copying the pieces.
std::vector<std::string> CutTextCopy(std::string_view text, std::string_view separator);

// Joins texts with a separator.
std::string JoinTexts(const std::vector<std::string>& pieces, std::string_view separator);

// Replaces every occurrence of `from` by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

template <typename Take>
void ForEachPiece(std::string_view text, std::string_view separator, Take take) {
    if (text.empty()) {
        return;
    }
    if (separator.empty()) {
        take(text);
        return;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = FindText(text, separator, start);
        if (at == std::string_view::npos) {
            if (start < text.size()) {
                take(text.substr(start));
            }
            return;
        }
        take(text.substr(start, at - start));
        start = at + separator.size();
    }
}

} // namespace vorlane
