#include "support/Gbk.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <memory>

#include "support/Encoding.h"

namespace vorlane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One iconv descriptor per thread and direction: opening one costs far more than a short
// conversion.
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

// One step of the conversion at `pos`: an ASCII byte, a whole character or a malformed byte.
struct GbkStep {
    std::size_t utf8Bytes; // bytes of the text the step takes
    std::uint32_t gbk;     // GbkTable entry; 0 writes "?"
};

GbkStep StepAt(GbkTable& table, std::string_view text, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        return {1, GbkTable::kSingle | b0};
    }
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8Char(text.substr(pos), cp);
    // A character GBK lacks (or a malformed byte) is written as "?" and skipped whole.
    return {len == 0 ? 1 : len, len == 0 ? 0 : table.Lookup(cp)};
}

std::size_t GbkBytesOf(const GbkStep& step) {
    return step.gbk == 0 || (step.gbk & GbkTable::kSingle) ? 1 : 2;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Number of characters the GBK walk counts in the given GBK bytes.
int WalkCount(std::string_view gbk) {
    int count = 0;
    std::size_t i = 0;
    while (i < gbk.size()) {
        i += static_cast<unsigned char>(gbk[i]) < 0xA1 ? 1 : 2;
        ++count;
    }
    return count;
}

// GBK bytes taken by the first n walk characters, or -1 when the text is too short.
int WalkBytes(std::string_view gbk, int n) {
    if (n < 0 || static_cast<std::size_t>(n) > gbk.size()) {
        return -1;
    }
    std::size_t i = 0;
    for (int k = 0; k < n && i < gbk.size(); ++k) {
        i += static_cast<unsigned char>(gbk[i]) < 0xA1 ? 1 : 2;
    }
    return static_cast<int>(i);
}

// The byte offset of the text's longest run of whole characters whose GBK form takes at most
// `bytes` bytes.
std::size_t Utf8OffsetOfGbkBytes(std::string_view text, std::size_t bytes, bool stopBefore) {
    GbkTable& table = GbkTable::Get();
    std::size_t utf8 = 0;
    std::size_t gbkPos = 0;
    while (utf8 < text.size() && (stopBefore || gbkPos < bytes)) {
        const GbkStep step = StepAt(table, text, utf8);
        const std::size_t stepBytes = GbkBytesOf(step);
        if (stopBefore && gbkPos + stepBytes > bytes) {
            break;
        }
        gbkPos += stepBytes;
        utf8 += step.utf8Bytes;
    }
    return utf8;
}

} // namespace

std::string TextToGbk(std::string_view text) {
    GbkTable& table = GbkTable::Get();
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const GbkStep step = StepAt(table, text, pos);
        if (step.gbk == 0) {
            out.push_back('?');
        } else if (step.gbk & GbkTable::kSingle) {
            out.push_back(static_cast<char>(step.gbk & 0xFF));
        } else {
            out.push_back(static_cast<char>(step.gbk >> 8));
            out.push_back(static_cast<char>(step.gbk & 0xFF));
        }
        pos += step.utf8Bytes;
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

std::size_t GbkLength(std::string_view text) {
    GbkTable& table = GbkTable::Get();
    std::size_t length = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const GbkStep step = StepAt(table, text, pos);
        length += GbkBytesOf(step);
        pos += step.utf8Bytes;
    }
    return length;
}

int CharCount(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (IsAscii(text)) {
        return static_cast<int>(text.size());
    }
    return WalkCount(TextToGbk(text));
}

int CharsToBytes(std::string_view text, int n) {
    if (n == 0) {
        return 0;
    }
    return WalkBytes(TextToGbk(text), n);
}

std::size_t CharsToUtf8Offset(std::string_view text, int n) {
    if (n <= 0) {
        return 0;
    }
    const std::string gbk = TextToGbk(text);
    int bytes = WalkBytes(gbk, n);
    if (bytes < 0) {
        bytes = static_cast<int>(gbk.size());
    }
    // Whole characters until their GBK forms reach the cut (the last may go past it).
    return Utf8OffsetOfGbkBytes(text, static_cast<std::size_t>(bytes), false);
}

std::string LeftChars(std::string_view text, int n) {
    return std::string(text.substr(0, CharsToUtf8Offset(text, n)));
}

std::string RightChars(std::string_view text, int n) {
    return std::string(text.substr(CharsToUtf8Offset(text, n)));
}

std::string CutToGbkBytes(std::string_view text, int maxBytes) {
    if (maxBytes <= 0) {
        return {};
    }
    return std::string(
        text.substr(0, Utf8OffsetOfGbkBytes(text, static_cast<std::size_t>(maxBytes), true)));
}

} // namespace vorlane
