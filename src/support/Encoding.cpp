#include "support/Encoding.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

namespace vorlane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::size_t Utf8SequenceLength(std::string_view s) {
    char32_t ignored = 0;
    return DecodeUtf8Char(s, ignored);
}

// One iconv descriptor per thread and direction: opening one costs far more than a short
// conversion, and VisibleCharCount converts every row.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd_);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    iconv_t get() const { return cd_; }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

private:
    iconv_t cd_;
};

// Converts as much of `in` as iconv can. Returns the number of input bytes consumed; stops at
// the first sequence it cannot convert or at the end.
std::size_t ConvertChunk(iconv_t cd, std::string_view in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            break;
        }
    }
    return in.size() - inLeft;
}

} // namespace

std::size_t DecodeUtf8Char(std::string_view text, char32_t& cp) {
    if (text.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        lo = b0 == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        hi = b0 == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < len) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[k]);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

std::string Utf8ToText(std::string_view bytes) {
    const auto nul = bytes.find('\0');
    if (nul != std::string_view::npos) {
        bytes = bytes.substr(0, nul);
    }
    // Fast path: most documents are well-formed, so only scan.
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t len = Utf8SequenceLength(bytes.substr(i));
        if (len == 0) {
            out.append(kReplacement);
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

namespace {

// Walks the bytes as UTF-8; with noZero, a zero byte fails the walk too.
template <bool NoZero> bool WalkUtf8(std::string_view bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        // Skip runs of ASCII eight bytes at a time: JianYing documents are mostly ASCII and a
        // 100 MB draft is checked on every read.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & kHighs) != 0 || (NoZero && ((word - kOnes) & ~word & kHighs) != 0)) {
                break;
            }
            i += 8;
        }
        while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) {
            if (NoZero && bytes[i] == '\0') {
                return false;
            }
            ++i;
        }
        if (i == n) {
            break;
        }
        const std::size_t len = Utf8SequenceLength(bytes.substr(i));
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    return WalkUtf8<false>(bytes);
}

bool IsCleanUtf8(std::string_view bytes) {
    return WalkUtf8<true>(bytes);
}

namespace {

// The GBK form of the characters of the Basic Multilingual Plane, each asked of iconv the
// first time it is met: a conversion is then a table look-up per character. Character counts
// convert every row and the run log every line, and iconv costs about a hundred
// instructions a byte. An entry holds the GBK bytes (first byte high) with bit 16 set for a
// single-byte form and bit 17 for "known"; an entry of only bit 17 is a character GBK lacks.
// Entries are filled by whichever thread meets the character first; a race writes the same
// value twice.
class GbkTable {
public:
    static GbkTable& Get() {
        static GbkTable table;
        return table;
    }

    // The entry of a character (0 when GBK lacks it or it lies beyond the plane).
    std::uint32_t Lookup(char32_t cp) {
        if (cp >= kPlane) {
            return 0;
        }
        std::uint32_t entry = entries_[cp].load(std::memory_order_relaxed);
        if ((entry & kKnown) == 0) {
            entry = Convert(cp) | kKnown;
            entries_[cp].store(entry, std::memory_order_relaxed);
        }
        return entry & ~kKnown;
    }

    static constexpr std::uint32_t kSingle = 0x10000;

private:
    static constexpr char32_t kPlane = 0x10000;
    static constexpr std::uint32_t kKnown = 0x20000;

    GbkTable() : entries_(std::make_unique<std::atomic<std::uint32_t>[]>(kPlane)) {}

    static std::uint32_t Convert(char32_t cp) {
        thread_local IconvHandle cd("GBK", "UTF-8");
        if (!cd.ok() || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return 0;
        }
        std::string utf8;
        if (cp < 0x800) {
            utf8 += static_cast<char>(0xC0 | (cp >> 6));
        } else {
            utf8 += static_cast<char>(0xE0 | (cp >> 12));
            utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        std::string gbk;
        if (ConvertChunk(cd.get(), utf8, gbk) != utf8.size()) {
            return 0;
        }
        const auto b0 = static_cast<unsigned char>(gbk[0]);
        if (gbk.size() == 1) {
            return kSingle | b0;
        }
        return gbk.size() == 2 ? (b0 << 8) | static_cast<unsigned char>(gbk[1]) : 0;
    }

    std::unique_ptr<std::atomic<std::uint32_t>[]> entries_;
};

} // namespace

std::string TextToGbk(std::string_view text) {
    GbkTable& table = GbkTable::Get();
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[pos]);
        if (b0 < 0x80) {
            out.push_back(static_cast<char>(b0));
            ++pos;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8Char(text.substr(pos), cp);
        // A character GBK lacks (or a malformed byte) is written as "?" and skipped whole.
        const std::uint32_t gbk = len == 0 ? 0 : table.Lookup(cp);
        if (gbk == 0) {
            out.push_back('?');
        } else if (gbk & GbkTable::kSingle) {
            out.push_back(static_cast<char>(gbk & 0xFF));
        } else {
            out.push_back(static_cast<char>(gbk >> 8));
            out.push_back(static_cast<char>(gbk & 0xFF));
        }
        pos += len == 0 ? 1 : len;
    }
    return out;
}

std::string GbkToText(std::string_view bytes) {
    thread_local IconvHandle cd("UTF-8", "GBK");
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    if (!cd.ok()) {
        return std::string(bytes);
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        pos += ConvertChunk(cd.get(), bytes.substr(pos), out);
        if (pos < bytes.size()) {
            out.append(kReplacement);
            ++pos;
        }
    }
    return out;
}

namespace {
bool IsName(std::string_view name, std::string_view wanted) {
    if (name.size() != wanted.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != wanted[i]) {
            return false;
        }
    }
    return true;
}
} // namespace

std::string ConvertEncoding(std::string_view bytes, std::string_view from, std::string_view to) {
    const bool fromGbk = IsName(from, "GBK");
    const bool toGbk = IsName(to, "GBK");
    const bool fromUtf8 = IsName(from, "UTF-8");
    const bool toUtf8 = IsName(to, "UTF-8");
    if (fromGbk && toUtf8) {
        return GbkToText(bytes);
    }
    if (fromUtf8 && toGbk) {
        return TextToGbk(bytes);
    }
    return std::string(bytes);
}

std::u32string CodePointsOf(std::string_view text, MalformedByte malformed) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8Char(text.substr(i), cp);
        if (len == 0) {
            cp = malformed == MalformedByte::Keep ? static_cast<unsigned char>(text[i]) : U'\xFFFD';
            len = 1;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::u16string TextToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8Char(text.substr(i), cp);
        if (len == 0) {
            out.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string WideToText(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t cp = wide[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) {
            units += b >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

} // namespace vorlane
