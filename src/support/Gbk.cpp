#include "support/Gbk.h"

#include <cstdint>
#include <memory>

#include "support/Encoding.h"

namespace vorlane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The GBK table, generated from glibc's converter by tools/unicode/gen_gbk_table.cpp, so that
// every platform converts, counts and cuts alike.
#include "support/GbkTable.inc"

// The GBK form of every character of the Basic Multilingual Plane, built once from the
// decoding table: a conversion is then a table look-up per character. An entry holds the GBK
// bytes (first byte high) with bit 16 set for a single-byte form; 0 is a character GBK lacks.
class GbkTable {
public:
    static const GbkTable& Get() {
        static const GbkTable table;
        return table;
    }

    // The entry of a character (0 when GBK lacks it or it lies beyond the plane).
    std::uint32_t Lookup(char32_t cp) const { return cp < kPlane ? entries_[cp] : 0; }

    static constexpr std::uint32_t kSingle = 0x10000;

private:
    static constexpr char32_t kPlane = 0x10000;

    GbkTable() : entries_(std::make_unique<std::uint32_t[]>(kPlane)) {
        for (std::uint32_t b = 0; b < 0x80; ++b) {
            entries_[b] = kSingle | b;
        }
        // Where several forms decode to one character, the first in byte order encodes it.
        for (std::uint32_t b = 0x80; b <= 0xFF; ++b) {
            const char32_t cp = kGbkDecodeSingle[b - 0x80];
            if (cp != 0 && entries_[cp] == 0) {
                entries_[cp] = kSingle | b;
            }
        }
        for (std::uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
            for (std::uint32_t trail = 0x40; trail <= 0xFE; ++trail) {
                const char32_t cp = kGbkDecode[(lead - 0x81) * 191 + (trail - 0x40)];
                if (cp != 0 && entries_[cp] == 0) {
                    entries_[cp] = (lead << 8) | trail;
                }
            }
        }
        for (const auto& exception : kGbkEncodeExceptions) {
            if (exception[0] != 0) {
                entries_[exception[0]] = exception[1];
            }
        }
    }

    std::unique_ptr<std::uint32_t[]> entries_;
};

// The character a GBK form at bytes[pos] decodes to, with the form's length; 0 bytes when no
// character begins there.
std::size_t DecodeGbkAt(std::string_view bytes, std::size_t pos, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    cp = kGbkDecodeSingle[b0 - 0x80];
    if (cp != 0) {
        return 1;
    }
    if (b0 < 0x81 || b0 > 0xFE || pos + 1 >= bytes.size()) {
        return 0;
    }
    const auto b1 = static_cast<unsigned char>(bytes[pos + 1]);
    if (b1 < 0x40 || b1 > 0xFE) {
        return 0;
    }
    cp = kGbkDecode[(b0 - 0x81) * 191 + (b1 - 0x40)];
    return cp != 0 ? 2 : 0;
}

// One step of the conversion at `pos`: an ASCII byte, a whole character or a malformed byte.
struct GbkStep {
    std::size_t utf8Bytes; // bytes of the text the step takes
    std::uint32_t gbk;     // GbkTable entry; 0 writes "?"
};

GbkStep StepAt(const GbkTable& table, std::string_view text, std::size_t pos) {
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
    const GbkTable& table = GbkTable::Get();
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
    const GbkTable& table = GbkTable::Get();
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
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeGbkAt(bytes, pos, cp);
        if (len == 0) {
            // A byte that begins no GBK form: a replacement character, and on at the next byte.
            out.append(kReplacement);
            ++pos;
            continue;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        pos += len;
    }
    return out;
}

std::size_t GbkLength(std::string_view text) {
    const GbkTable& table = GbkTable::Get();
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
