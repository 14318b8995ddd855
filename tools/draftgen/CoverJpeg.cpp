/*
 * Draws a small landscape from a seed and encodes RGB pixels as a complete JPEG held in a string.
 * CoverJpeg passes the pixels of CoverPixels to EncodeJpeg, which writes the header segments and
 * then, block by block, splits the pixels into three colour planes, runs each through Transform
 * and hands the result to EncodeBlock. The blocks share one BitWriter and one last DC value per
 * component, so they must be encoded in picture order. The tables put in the headers are the ones
 * used for the data, and a decoder depends on that match.
 */
#include "draftgen/CoverJpeg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vorlane::gen {
namespace {

// Maps a zigzag position to its index in row order, row times 8 plus column: position 2 holds 8,
// the first value of the second row. Transform and PutQuantTable must both use it, since a decoder
// pairs coefficients and divisors by position.
constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The example quantisation tables of the JPEG standard (Annex K), in natural order.
constexpr std::array<int, 64> kLumaQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard Huffman tables: code counts per length 1..16, then the symbols.
struct HuffmanTable {
    // The counts must add up to the number of symbols: BuildCodes takes one symbol for each code
    // counted, and PutHuffmanTable writes both lists as they are.
    std::array<std::uint8_t, 16> counts;
    std::vector<std::uint8_t> symbols;
};

// A DC symbol is the bit size of a difference, from 0 to 11.
const HuffmanTable kDcLuma{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                           {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanTable kDcChroma{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
// An AC symbol holds the run of zeros before a value in its high four bits and the bit size of the
// value in the low four: 0x21 is two zeros and then a one-bit value. 0x00 ends a block and 0xF0
// stands for sixteen zeros.
const HuffmanTable kAcLuma{
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffmanTable kAcChroma{
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

struct Code {
    // The code sits in the low bits. A length of 0 marks a symbol that the table does not hold.
    std::uint16_t bits = 0;
    int length = 0;
};

// Canonical codes of a table, indexed by symbol.
std::array<Code, 256> BuildCodes(const HuffmanTable& table) {
    // Codes of one length count up, and each step to the next length appends a zero bit. In
    // kDcLuma symbol 0 gets the only 2-bit code, 00; the counter is then 1, shifted to 2, so
    // symbols 1 to 5 get 010 to 110, and symbol 6 gets 1110 (7 shifted to 14).
    std::array<Code, 256> codes{};
    std::uint16_t code = 0;
    std::size_t k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.counts[static_cast<std::size_t>(length - 1)]; ++i) {
            codes[table.symbols[k++]] = {code++, length};
        }
        code = static_cast<std::uint16_t>(code << 1);
    }
    return codes;
}

class BitWriter {
public:
    // The writer appends to the caller's string, which must outlive it. Up to seven bits wait in
    // byte_ until more follow or Finish is called.
    explicit BitWriter(std::string& out) : out_(out) {}
    // Writes the low bits of the value, highest first. A length of 0 writes nothing, which
    // EncodeBlock needs for a difference of zero.
    void Put(std::uint32_t bits, int length) {
        for (int i = length - 1; i >= 0; --i) {
            byte_ = static_cast<std::uint8_t>((byte_ << 1) | ((bits >> i) & 1U));
            if (++used_ == 8) {
                Emit();
            }
        }
    }
    // Pads the last byte with one bits, as the standard asks.
    void Finish() {
        // The bit that fills the byte makes Put call Emit, which sets used_ back to 0 and ends the
        // loop. On a byte boundary nothing is added.
        while (used_ != 0) {
            Put(1, 1);
        }
    }

private:
    void Emit() {
        out_ += static_cast<char>(byte_);
        // Without the extra zero a decoder would take the byte for the start of a marker.
        if (byte_ == 0xFF) {
            out_ += '\0'; // a 0xFF in the data is followed by a zero byte
        }
        byte_ = 0;
        used_ = 0;
    }
    std::string& out_;
    std::uint8_t byte_ = 0;
    int used_ = 0;
};

// JPEG stores its 16-bit numbers with the high byte first.
void PutWord(std::string& out, int value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

// Goes straight to the string and not through BitWriter, so that its 0xFF gets no zero byte after
// it.
void PutMarker(std::string& out, std::uint8_t marker) {
    out += '\xFF';
    out += static_cast<char>(marker);
}

// The number of bits of a coefficient's magnitude and its bits as JPEG writes them.
int Category(int value) {
    int magnitude = value < 0 ? -value : value;
    int bits = 0;
    while (magnitude > 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

// Negative values are shifted up so that their first bit is 0, while that of positive ones is 1.
// In category 3 the value 5 is 101, and -5 becomes -5 + 8 - 1 = 2, written as 010.
std::uint32_t ValueBits(int value, int category) {
    return static_cast<std::uint32_t>(value < 0 ? value + (1 << category) - 1 : value);
}

std::array<int, 64> ScaledTable(const std::array<int, 64>& base, int quality) {
    quality = std::clamp(quality, 1, 100);
    // The scale is a percentage: quality 50 leaves the table unchanged, and 85 gives 30, so 16
    // becomes (480 + 50) / 100 = 5. The limits below keep a divisor from being 0, as quality 100
    // gives a scale of 0, and within the one byte that PutQuantTable writes.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<int, 64> table{};
    for (std::size_t i = 0; i < 64; ++i) {
        table[i] = std::clamp((base[i] * scale + 50) / 100, 1, 255);
    }
    return table;
}

// Forward DCT of one level-shifted 8 by 8 block, quantised, in zigzag order.
std::array<int, 64> Transform(const std::array<double, 64>& block, const std::array<int, 64>& q) {
    // Built once, on the first call. Entry x * 8 + u is the weight of sample x for frequency u.
    static const auto cosines = [] {
        std::array<double, 64> c{};
        for (int x = 0; x < 8; ++x) {
            for (int u = 0; u < 8; ++u) {
                c[static_cast<std::size_t>(x * 8 + u)] =
                    std::cos((2 * x + 1) * u * std::numbers::pi / 16);
            }
        }
        return c;
    }();
    std::array<int, 64> out{};
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    sum += block[static_cast<std::size_t>(y * 8 + x)] *
                           cosines[static_cast<std::size_t>(x * 8 + u)] *
                           cosines[static_cast<std::size_t>(y * 8 + v)];
                }
            }
            // Frequency 0 carries an extra factor of 1/sqrt(2) in each direction. A flat block of
            // 127 sums to 8128; times 1/2 and divided by 4 that is 1016, which a divisor of 5
            // turns into 203.
            const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1;
            const double cv = v == 0 ? std::numbers::sqrt2 / 2 : 1;
            const std::size_t natural = static_cast<std::size_t>(v * 8 + u);
            out[natural] = static_cast<int>(std::lround(cu * cv * sum / 4 / q[natural]));
        }
    }
    // The zigzag order puts low frequencies first, so zeros tend to gather at the end, where
    // EncodeBlock drops them with one code.
    std::array<int, 64> zigzag{};
    for (std::size_t i = 0; i < 64; ++i) {
        zigzag[i] = out[static_cast<std::size_t>(kZigzag[i])];
    }
    return zigzag;
}

void EncodeBlock(BitWriter& bits, const std::array<int, 64>& coefficients, int& lastDc,
                 const std::array<Code, 256>& dc, const std::array<Code, 256>& ac) {
    // Only the difference to the previous block of the same component is written. lastDc is
    // updated here, so each component needs a variable of its own that starts at 0.
    const int diff = coefficients[0] - lastDc;
    lastDc = coefficients[0];
    const int dcCategory = Category(diff);
    bits.Put(dc[static_cast<std::size_t>(dcCategory)].bits,
             dc[static_cast<std::size_t>(dcCategory)].length);
    bits.Put(ValueBits(diff, dcCategory), dcCategory);
    int run = 0;
    for (std::size_t i = 1; i < 64; ++i) {
        const int value = coefficients[i];
        if (value == 0) {
            ++run;
            continue;
        }
        // A symbol has room for a run of 15 at most. With 17 zeros before -3, one 0xF0 takes
        // sixteen of them, the rest gives symbol 0x12 (run 1, size 2), and the value bits are 00.
        while (run > 15) {
            bits.Put(ac[0xF0].bits, ac[0xF0].length); // sixteen zeros
            run -= 16;
        }
        const int category = Category(value);
        const std::size_t symbol = static_cast<std::size_t>((run << 4) | category);
        bits.Put(ac[symbol].bits, ac[symbol].length);
        bits.Put(ValueBits(value, category), category);
        run = 0;
    }
    // Zeros at the end, however many, take this one code. When the last coefficient is not zero
    // the block is already full and gets no end code.
    if (run > 0) {
        bits.Put(ac[0].bits, ac[0].length); // end of block
    }
}

void PutQuantTable(std::string& out, int id, const std::array<int, 64>& table) {
    // The high four bits of this byte stay 0, which declares one-byte entries. With the 64
    // divisors a table takes the 65 bytes EncodeJpeg counts for it.
    out += static_cast<char>(id);
    for (std::size_t i = 0; i < 64; ++i) {
        out += static_cast<char>(table[static_cast<std::size_t>(kZigzag[i])]);
    }
}

void PutHuffmanTable(std::string& out, int classAndId, const HuffmanTable& table) {
    // The high four bits are the class, 0 for DC and 1 for AC; the low four are the table id the
    // scan header refers to.
    out += static_cast<char>(classAndId);
    for (std::uint8_t count : table.counts) {
        out += static_cast<char>(count);
    }
    for (std::uint8_t symbol : table.symbols) {
        out += static_cast<char>(symbol);
    }
}

} // namespace

std::string EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgb, int quality) {
    // The sign checks come first so that the casts in the product see positive numbers. The limit
    // of 65535 comes from the 16-bit size fields of the frame header.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        return {};
    }
    const std::array<int, 64> lumaQ = ScaledTable(kLumaQuant, quality);
    const std::array<int, 64> chromaQ = ScaledTable(kChromaQuant, quality);
    std::string out;
    PutMarker(out, 0xD8);
    // The JFIF segment. A segment length counts its own two bytes: 2 + 5 for the name + 2 for the
    // version + 1 for the units + 4 for the density + 2 for the thumbnail size = 16.
    PutMarker(out, 0xE0);
    PutWord(out, 16);
    // The explicit length keeps the zero byte that ends the name; a plain literal would lose it.
    out += std::string("JFIF\0", 5);
    out += "\x01\x01";
    out += '\0';
    PutWord(out, 1);
    PutWord(out, 1);
    out += std::string(2, '\0');

    PutMarker(out, 0xDB);
    PutWord(out, 2 + 2 * 65);
    PutQuantTable(out, 0, lumaQ);
    PutQuantTable(out, 1, chromaQ);

    // The baseline frame header: one byte for the sample depth, height before width, the component
    // count and 3 bytes for each component, so 2 + 1 + 4 + 1 + 9 = 17.
    PutMarker(out, 0xC0);
    PutWord(out, 17);
    out += '\x08';
    PutWord(out, height);
    PutWord(out, width);
    out += '\x03';
    for (int c = 1; c <= 3; ++c) {
        out += static_cast<char>(c);
        out += '\x11';                            // no subsampling
        out += static_cast<char>(c == 1 ? 0 : 1); // quantisation table
    }

    // All four tables share one segment. Each takes a byte for class and id, 16 counts and its
    // symbols, so the length is 2 + 29 + 179 + 29 + 179 = 418.
    PutMarker(out, 0xC4);
    const auto tableLength = [](const HuffmanTable& table) {
        return 17 + static_cast<int>(table.symbols.size());
    };
    PutWord(out, 2 + tableLength(kDcLuma) + tableLength(kAcLuma) + tableLength(kDcChroma) +
                     tableLength(kAcChroma));
    PutHuffmanTable(out, 0x00, kDcLuma);
    PutHuffmanTable(out, 0x10, kAcLuma);
    PutHuffmanTable(out, 0x01, kDcChroma);
    PutHuffmanTable(out, 0x11, kAcChroma);

    // The scan header gives component 1 the tables with id 0 and components 2 and 3 those with id
    // 1. Its last three bytes say that this one scan carries coefficients 0 to 63 in full.
    PutMarker(out, 0xDA);
    PutWord(out, 12);
    out += '\x03';
    out += "\x01";
    out += '\0';
    out += "\x02\x11\x03\x11";
    out += '\0';
    out += '\x3F';
    out += '\0';

    const auto dcLuma = BuildCodes(kDcLuma);
    const auto acLuma = BuildCodes(kAcLuma);
    const auto dcChroma = BuildCodes(kDcChroma);
    const auto acChroma = BuildCodes(kAcChroma);
    BitWriter bits(out);
    int lastDc[3] = {0, 0, 0};
    // Each step writes one block of every component, in the order the scan header names them, from
    // left to right and top to bottom.
    for (int by = 0; by < height; by += 8) {
        for (int bx = 0; bx < width; bx += 8) {
            std::array<double, 64> planes[3];
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // Blocks past the edge repeat the last row and column.
                    const int px = std::min(bx + x, width - 1);
                    const int py = std::min(by + y, height - 1);
                    const std::size_t at =
                        (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(px)) *
                        3;
                    const double r = rgb[at], g = rgb[at + 1], b = rgb[at + 2];
                    const std::size_t k = static_cast<std::size_t>(y * 8 + x);
                    // Luma is shifted down by 128 to centre it on zero. The two colour planes are
                    // centred already: the 128 that their stored form adds would only be taken off
                    // again.
                    planes[0][k] = 0.299 * r + 0.587 * g + 0.114 * b - 128;
                    planes[1][k] = -0.168736 * r - 0.331264 * g + 0.5 * b;
                    planes[2][k] = 0.5 * r - 0.418688 * g - 0.081312 * b;
                }
            }
            EncodeBlock(bits, Transform(planes[0], lumaQ), lastDc[0], dcLuma, acLuma);
            EncodeBlock(bits, Transform(planes[1], chromaQ), lastDc[1], dcChroma, acChroma);
            EncodeBlock(bits, Transform(planes[2], chromaQ), lastDc[2], dcChroma, acChroma);
        }
    }
    // Must come before the end marker, or the last bits would stay behind in the writer.
    bits.Finish();
    PutMarker(out, 0xD9);
    return out;
}

std::vector<std::uint8_t> CoverPixels(int width, int height, std::uint32_t seed) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height) * 3);
    // Colours from the seed: each draft's cover looks different.
    const auto channel = [seed](int shift) { return static_cast<int>((seed >> shift) * 97 % 256); };
    const int skyR = 40 + channel(0) % 120, skyG = 80 + channel(8) % 120,
              skyB = 120 + channel(16) % 135;
    const int groundR = 30 + channel(4) % 100, groundG = 70 + channel(12) % 120,
              groundB = 20 + channel(20) % 60;
    const int horizon = height * 2 / 3;
    // The sun has three places: for a width of 160 its centre is in column 32, 72 or 112.
    const int sunX = width / 5 + static_cast<int>(seed % 3) * width / 4;
    const int sunY = height / 4;
    // For a height of 90 the centre is in row 22 and the radius is 12, so the sun ends at row 34,
    // above the horizon at row 60.
    const int sunRadius = std::max(height / 7, 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            if (y >= horizon) {
                r = groundR;
                g = groundG;
                b = groundB;
            } else {
                const int lift = 60 * y / std::max(horizon, 1); // lighter towards the horizon
                r = skyR + lift;
                g = skyG + lift;
                b = skyB + lift / 2;
                const int dx = x - sunX, dy = y - sunY;
                if (dx * dx + dy * dy <= sunRadius * sunRadius) {
                    r = 255;
                    g = 220;
                    b = 90;
                }
            }
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) *
                                   3;
            rgb[at] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
            rgb[at + 1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
            // Blue can pass the byte range: at most 254 + 29 = 283, which would wrap to 27 without
            // the clamp.
            rgb[at + 2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
        }
    }
    return rgb;
}

std::string CoverJpeg(std::uint32_t seed) {
    constexpr int kWidth = 160, kHeight = 90;
    return EncodeJpeg(kWidth, kHeight, CoverPixels(kWidth, kHeight, seed));
}

} // namespace vorlane::gen
