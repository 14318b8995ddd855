#include "support/TextDecoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "support/Encoding.h"

#if defined(VORLANE_HAVE_UCHARDET)
#include <uchardet.h>
#endif

namespace vorlane {
namespace {

enum class Utf : std::uint8_t { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

struct ByteOrderMark {
    std::string_view bytes;
    Utf form;
    const char* name;
};

// UTF-32 LE before UTF-16 LE: its mark begins with the other's.
constexpr std::array<ByteOrderMark, 5> kMarks{{
    {std::string_view("\xEF\xBB\xBF", 3), Utf::Utf8, "UTF-8"},
    {std::string_view("\xFF\xFE\x00\x00", 4), Utf::Utf32Le, "UTF-32LE"},
    {std::string_view("\x00\x00\xFE\xFF", 4), Utf::Utf32Be, "UTF-32BE"},
    {std::string_view("\xFF\xFE", 2), Utf::Utf16Le, "UTF-16LE"},
    {std::string_view("\xFE\xFF", 2), Utf::Utf16Be, "UTF-16BE"},
}};

std::uint32_t Unit(std::string_view bytes, std::size_t at, std::size_t width, bool bigEndian) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const auto b = static_cast<unsigned char>(bytes[at + (bigEndian ? k : width - 1 - k)]);
        value = (value << 8) | b;
    }
    return value;
}

// Strict UTF-16: a cut-off unit or an unpaired surrogate fails the whole text.
std::optional<std::string> DecodeUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t cp = Unit(bytes, i, 2, bigEndian);
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 4 > bytes.size()) {
                return std::nullopt;
            }
            const char32_t low = Unit(bytes, i + 2, 2, bigEndian);
            if (low < 0xDC00 || low > 0xDFFF) {
                return std::nullopt;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        AppendUtf8(cp, out);
    }
    return out;
}

std::optional<std::string> DecodeUtf32(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const char32_t cp = Unit(bytes, i, 4, bigEndian);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        AppendUtf8(cp, out);
    }
    return out;
}

std::optional<std::string> DecodeUtf(std::string_view bytes, Utf form) {
    switch (form) {
    case Utf::Utf8:
        if (!IsValidUtf8(bytes)) {
            return std::nullopt;
        }
        return std::string(bytes);
    case Utf::Utf16Le:
    case Utf::Utf16Be:
        return DecodeUtf16(bytes, form == Utf::Utf16Be);
    case Utf::Utf32Le:
    case Utf::Utf32Be:
        return DecodeUtf32(bytes, form == Utf::Utf32Be);
    }
    return std::nullopt;
}

// UTF-16 without a mark: text files are mostly ASCII (times, digits, line ends), whose UTF-16
// units have one zero byte, always on the same side.
std::optional<Utf> Utf16WithoutMark(std::string_view bytes) {
    if (bytes.size() < 4 || bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::size_t zeroEven = 0;
    std::size_t zeroOdd = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            ++(i % 2 == 0 ? zeroEven : zeroOdd);
        }
    }
    const std::size_t units = bytes.size() / 2;
    if (zeroOdd * 4 >= units && zeroEven * 10 <= zeroOdd) {
        return Utf::Utf16Le;
    }
    if (zeroEven * 4 >= units && zeroOdd * 10 <= zeroEven) {
        return Utf::Utf16Be;
    }
    return std::nullopt;
}

// A zero character is never text; some tools pad files with them.
std::string WithoutZeros(std::string text) {
    std::erase(text, '\0');
    return text;
}

// True when a decoded text holds a control character other than tab, line feed and carriage
// return (C0 and C1): what a wrong single-byte code page makes of bytes it should not see.
bool HasControlCharacters(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8Char(text.substr(i), cp);
        if (len == 0) {
            return true;
        }
        if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r' && cp != 0) ||
            (cp >= 0x7F && cp <= 0x9F)) {
            return true;
        }
        i += len;
    }
    return false;
}

// True when every non-ASCII byte pairs into a GB2312 character (punctuation, full-width forms,
// or a hanzi of either level): how Chinese subtitle text looks in GBK, and how Western text in
// a single-byte code page almost never looks, since its accented letters stand between ASCII
// letters.
bool LooksLikeGb2312Text(std::string_view bytes) {
    bool any = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            continue;
        }
        if (i + 1 >= bytes.size()) {
            return false;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        const bool leadOk = (lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7);
        if (!leadOk || trail < 0xA1 || trail > 0xFE) {
            return false;
        }
        any = true;
        ++i;
    }
    return any;
}

// The detector's names for the same decoding; Latin-1 is read as Windows-1252, its superset
// for every printable character (as web browsers do).
std::string DecodingCharset(std::string detected) {
    for (char& c : detected) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (detected == "GB2312" || detected == "GBK" || detected == "CP936") {
        return "GB18030";
    }
    if (detected == "ISO-8859-1" || detected == "ASCII") {
        return "WINDOWS-1252";
    }
    return detected;
}

bool IsOtherCjkCharset(const std::string& charset) {
    static const char* const kOthers[] = {"BIG5",        "EUC-TW",    "SHIFT_JIS",   "EUC-JP",
                                          "EUC-KR",      "UHC",       "ISO-2022-JP", "ISO-2022-KR",
                                          "ISO-2022-CN", "BIG5-HKSCS"};
    for (const char* other : kOthers) {
        if (charset == other) {
            return true;
        }
    }
    return false;
}

// The detector's guesses worth a try: the code pages subtitle files are written in. Others
// (VISCII, Mac code pages, ...) define every byte, and the detector names them for noise too.
bool IsTrustedCharset(const std::string& charset) {
    static const char* const kTrusted[] = {"GB18030", "KOI8-R",  "KOI8-U",
                                           "IBM866",  "TIS-620", "WINDOWS-874"};
    for (const char* trusted : kTrusted) {
        if (charset == trusted) {
            return true;
        }
    }
    return IsOtherCjkCharset(charset) || charset.starts_with("WINDOWS-125") ||
           charset.starts_with("ISO-8859-");
}

// The name the user reads.
std::string ShownName(const std::string& charset) {
    if (charset == "GB18030") {
        return "GBK";
    }
    if (charset == "BIG5") {
        return "Big5";
    }
    if (charset == "SHIFT_JIS") {
        return "Shift_JIS";
    }
    if (charset.starts_with("WINDOWS-")) {
        return "Windows-" + charset.substr(8);
    }
    return charset;
}

DecodedText Decoded(std::string text, std::string encoding) {
    DecodedText decoded;
    decoded.ok = true;
    decoded.text = WithoutZeros(std::move(text));
    decoded.encoding = std::move(encoding);
    return decoded;
}

} // namespace

DecodedText DecodeSubtitleText(std::string_view bytes) {
    for (const ByteOrderMark& mark : kMarks) {
        if (bytes.starts_with(mark.bytes)) {
            auto text = DecodeUtf(bytes.substr(mark.bytes.size()), mark.form);
            if (!text) {
                return {};
            }
            return Decoded(std::move(*text), mark.name);
        }
    }
    if (bytes.find('\0') != std::string_view::npos) {
        if (const auto form = Utf16WithoutMark(bytes)) {
            if (auto text = DecodeUtf(bytes, *form)) {
                return Decoded(std::move(*text), *form == Utf::Utf16Le ? "UTF-16LE" : "UTF-16BE");
            }
        }
    }
    if (IsValidUtf8(bytes)) {
        return Decoded(std::string(bytes), "UTF-8");
    }

    const std::string detected = DecodingCharset(DetectCharset(bytes));
    std::vector<std::string> candidates;
    if (!IsOtherCjkCharset(detected) && LooksLikeGb2312Text(bytes)) {
        candidates.push_back("GB18030");
    }
    if (IsTrustedCharset(detected)) {
        candidates.push_back(detected);
    }
    candidates.push_back("GB18030");
    candidates.push_back("WINDOWS-1252");
    std::vector<std::string> tried;
    for (const std::string& charset : candidates) {
        if (std::find(tried.begin(), tried.end(), charset) != tried.end()) {
            continue;
        }
        tried.push_back(charset);
        auto text = CharsetToUtf8(bytes, charset);
        if (text && !HasControlCharacters(*text)) {
            return Decoded(std::move(*text), ShownName(charset));
        }
    }
    return {};
}

std::string DetectCharset([[maybe_unused]] std::string_view bytes) {
#if defined(VORLANE_HAVE_UCHARDET)
    uchardet_t detector = uchardet_new();
    if (detector == nullptr) {
        return {};
    }
    std::string charset;
    if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
        uchardet_data_end(detector);
        const char* name = uchardet_get_charset(detector);
        charset = name != nullptr ? name : "";
    }
    uchardet_delete(detector);
    return charset;
#else
    return {};
#endif
}

} // namespace vorlane
