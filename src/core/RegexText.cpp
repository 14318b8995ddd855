#include "core/RegexText.h"

#include "support/Encoding.h"

#include <algorithm>

namespace vorlane {
namespace {

constexpr UChar32 kByteEscape = 0xDC00;

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when malformed.
std::size_t DecodeOne(std::string_view s, std::size_t i, UChar32& cp) {
    char32_t decoded = 0;
    const std::size_t len = DecodeUtf8Char(s.substr(i), decoded);
    cp = static_cast<UChar32>(decoded);
    return len;
}

} // namespace

void DecodeUtf8(std::string_view text, CodePoints& out, std::vector<std::size_t>* byteOffsets) {
    // At most one code point per byte; grow geometrically, as callers append text after text.
    const std::size_t needed = out.size() + text.size();
    if (needed > out.capacity()) {
        out.reserve(std::max(needed, 2 * out.capacity()));
    }
    std::size_t i = 0;
    while (i < text.size()) {
        UChar32 cp = 0;
        std::size_t len = DecodeOne(text, i, cp);
        if (len == 0) {
            cp = kByteEscape + static_cast<unsigned char>(text[i]);
            len = 1;
        }
        out.push_back(cp);
        if (byteOffsets != nullptr) {
            byteOffsets->push_back(i);
        }
        i += len;
    }
    if (byteOffsets != nullptr) {
        byteOffsets->push_back(text.size());
    }
}

void AppendUtf8(const UChar32* begin, const UChar32* end, std::string& out) {
    for (const UChar32* p = begin; p != end; ++p) {
        auto cp = static_cast<std::uint32_t>(*p);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        if (cp >= kByteEscape + 0x80 && cp <= kByteEscape + 0xFF) {
            out.push_back(static_cast<char>(cp - kByteEscape));
            continue;
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            cp = 0xFFFD; // only a replacement's \x{...} can put these here
        }
        if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::shared_ptr<const boost::u32regex>
CompileRegex(std::string_view pattern, boost::regex_constants::syntax_option_type flags) {
    CodePoints points;
    DecodeUtf8(pattern, points);
    try {
        const UChar32* begin = TextBegin(points);
        return std::make_shared<const boost::u32regex>(
            boost::make_u32regex(begin, begin + points.size(), flags));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace vorlane
