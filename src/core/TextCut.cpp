/*
 * Cuts, joins and replaces texts as plain bytes. Cutting goes through ForEachPiece, which asks
 * FindText for each next separator, so the rules on empty pieces live in one place. The views from
 * CutText point into the caller's text and are valid only while it lives; CutTextCopy gives
 * strings with bytes of their own.
 */
#include "core/TextCut.h"

#include <cstring>

namespace vorlane {

std::size_t FindText(std::string_view text, std::string_view separator, std::size_t from) {
    if (separator.empty()) {
        return from <= text.size() ? from : std::string_view::npos;
    }
    while (from + separator.size() <= text.size()) {
        const void* hit = std::memchr(text.data() + from, separator.front(), text.size() - from);
        if (hit == nullptr) {
            break;
        }
        const std::size_t at = static_cast<const char*>(hit) - text.data();
        // Near the end substr comes out shorter than the separator and cannot match. For "||" in
        // "a|b||c", the byte at 1 fails, the search resumes at 2 and the result is 3.
        if (text.substr(at, separator.size()) == separator) {
            return at;
        }
        from = at + 1;
    }
    return std::string_view::npos;
}

std::vector<std::string_view> CutText(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    ForEachPiece(text, separator, [&](std::string_view piece) { pieces.push_back(piece); });
    return pieces;
}

std::vector<std::string> CutTextCopy(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    for (const auto piece : CutText(text, separator)) {
        out.emplace_back(piece);
    }
    return out;
}

std::string JoinTexts(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            out.append(separator);
        }
        out.append(pieces[i]);
    }
    return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would be found again at the same place forever.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(from, start);
        if (at == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, at - start));
        out.append(to);
        // Going on behind the match leaves inserted text unsearched: "aaa" with "aa" replaced by
        // "a" gives "aa".
        start = at + from.size();
    }
}

} // namespace vorlane
