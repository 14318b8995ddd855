// Charset conversion through the system's code pages (MultiByteToWideChar), the Windows
// counterpart of the iconv file beside it. Strict: a byte sequence the code page does not
// define fails the whole conversion, nothing is replaced.
#if defined(_WIN32)

#include "support/TextDecoding.h"

#include "support/Gbk.h"

#include <windows.h>

#include <string_view>

namespace vorlane {
namespace {

struct CodePage {
    std::string_view charset; // as the decoder names it (iconv's names)
    UINT page;
};

constexpr CodePage kCodePages[] = {
    {"GB18030", 54936},     {"GBK", 936},           {"CP936", 936},         {"GB2312", 936},
    {"BIG5", 950},          {"BIG5-HKSCS", 950},    {"SHIFT_JIS", 932},     {"EUC-JP", 20932},
    {"EUC-KR", 51949},      {"UHC", 949},           {"ISO-2022-JP", 50220}, {"ISO-2022-KR", 50225},
    {"KOI8-R", 20866},      {"KOI8-U", 21866},      {"IBM866", 866},        {"TIS-620", 874},
    {"WINDOWS-874", 874},   {"WINDOWS-1250", 1250}, {"WINDOWS-1251", 1251}, {"WINDOWS-1252", 1252},
    {"WINDOWS-1253", 1253}, {"WINDOWS-1254", 1254}, {"WINDOWS-1255", 1255}, {"WINDOWS-1256", 1256},
    {"WINDOWS-1257", 1257}, {"WINDOWS-1258", 1258}, {"ISO-8859-1", 28591},  {"ISO-8859-2", 28592},
    {"ISO-8859-3", 28593},  {"ISO-8859-4", 28594},  {"ISO-8859-5", 28595},  {"ISO-8859-6", 28596},
    {"ISO-8859-7", 28597},  {"ISO-8859-8", 28598},  {"ISO-8859-9", 28599},  {"ISO-8859-13", 28603},
    {"ISO-8859-15", 28605},
};

UINT CodePageOf(const std::string& charset) {
    for (const CodePage& known : kCodePages) {
        if (known.charset == charset) {
            return known.page;
        }
    }
    return 0;
}

// The Windows code pages of 874 and 1250-1258 map their undefined bytes to the C1 controls
// instead of refusing them; iconv refuses them, and so does this.
bool LeavesUndefinedBytes(UINT page) {
    return page == 874 || (page >= 1250 && page <= 1258);
}

} // namespace

std::optional<std::string> CharsetToUtf8(std::string_view bytes, const std::string& charset) {
    if (charset == "GB18030" || charset == "GBK" || charset == "CP936" || charset == "GB2312") {
        // GBK through the program's own table, the one the config and the run log use, so a
        // GBK file reads the same on every platform. GB18030's four-byte forms are not in it and
        // are refused.
        std::string text = GbkToText(bytes);
        if (text.find("\xEF\xBF\xBD") != std::string::npos) {
            return std::nullopt;
        }
        return text;
    }
    const UINT page = CodePageOf(charset);
    if (page == 0) {
        return std::nullopt;
    }
    if (bytes.empty()) {
        return std::string();
    }
    if (bytes.size() > 0x3fffffff) {
        return std::nullopt;
    }
    const int inSize = static_cast<int>(bytes.size());
    // The ISO-2022 code pages take no flags; the others are asked to refuse undefined bytes
    // instead of putting a replacement character in their place.
    const DWORD flags = page >= 50220 && page <= 50229 ? 0 : MB_ERR_INVALID_CHARS;
    const int wideSize = ::MultiByteToWideChar(page, flags, bytes.data(), inSize, nullptr, 0);
    if (wideSize <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    if (::MultiByteToWideChar(page, flags, bytes.data(), inSize, wide.data(), wideSize) !=
        wideSize) {
        return std::nullopt;
    }
    // Code pages that cannot refuse bytes mark them with U+FFFD: such a text is no clean read.
    if (flags == 0 && wide.find(L'\uFFFD') != std::wstring::npos) {
        return std::nullopt;
    }
    if (LeavesUndefinedBytes(page)) {
        for (const wchar_t c : wide) {
            if (c >= 0x80 && c <= 0x9F) {
                return std::nullopt;
            }
        }
    }
    const int outSize =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
    if (outSize <= 0) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(outSize), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, out.data(), outSize, nullptr, nullptr);
    return out;
}

} // namespace vorlane

#endif
