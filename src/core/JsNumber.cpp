#include "core/JsNumber.h"

#include "core/JsonDoc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vorlane {
namespace {

// Length of the JavaScript white space or line terminator starting at text[i], 0 if none.
std::size_t JsSpaceAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
    };
    const unsigned b0 = byte(i);
    if (b0 == 0x20 || (b0 >= 0x09 && b0 <= 0x0D)) {
        return 1;
    }
    const unsigned b1 = byte(i + 1);
    const unsigned b2 = byte(i + 2);
    if (b0 == 0xC2 && b1 == 0xA0) { // U+00A0
        return 2;
    }
    const bool space3 = (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) ||                 // U+1680
                        (b0 == 0xE2 && b1 == 0x80 && b2 >= 0x80 && b2 <= 0x8A) ||   // U+2000-200A
                        (b0 == 0xE2 && b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9)) || // U+2028/9
                        (b0 == 0xE2 && b1 == 0x80 && b2 == 0xAF) ||                 // U+202F
                        (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) ||                 // U+205F
                        (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) ||                 // U+3000
                        (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF);                   // U+FEFF
    return space3 ? 3 : 0;
}

std::string_view TrimJsSpace(std::string_view text) {
    std::size_t n = 0;
    while ((n = JsSpaceAt(text, 0)) != 0) {
        text.remove_prefix(n);
    }
    // Every JavaScript space is one or three bytes long but U+00A0, so try the lengths in turn.
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::size_t len : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
            if (text.size() >= len && JsSpaceAt(text, text.size() - len) == len) {
                text.remove_suffix(len);
                trimmed = true;
                break;
            }
        }
    }
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void AppendJsNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (value < 0) {
        out += '-';
        value = -value;
    }
    if (std::isinf(value)) {
        out += "Infinity";
        return;
    }
    if (value == 0) {
        out += '0'; // -0 too; its sign was not written either, since -0 < 0 is false
        return;
    }
    // The scientific form of the shortest round-trip text gives the digits d1..dk and the
    // exponent; n below is JavaScript's exponent, value = 0.d1..dk x 10^n.
    char sci[40];
    const char* sciEnd =
        std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* ePos = std::find(static_cast<const char*>(sci), sciEnd, 'e');
    char digitBuf[24];
    std::size_t k = 0;
    for (const char* p = sci; p != ePos; ++p) {
        if (*p != '.') {
            digitBuf[k++] = *p;
        }
    }
    const std::string_view digits(digitBuf, k);
    int exponent = 0;
    const char* expDigits = ePos + 1 + (ePos[1] == '+' || ePos[1] == '-' ? 1 : 0);
    std::from_chars(expDigits, sciEnd, exponent);
    if (ePos[1] == '-') {
        exponent = -exponent;
    }
    const int n = exponent + 1;
    const int digitCount = static_cast<int>(k);

    if (digitCount <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - digitCount), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (digitCount > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        char expBuf[8];
        out.append(expBuf, std::to_chars(expBuf, expBuf + sizeof expBuf, std::abs(n - 1)).ptr);
    }
}

double DecimalValue(std::string_view literal) {
    double parsed = 0;
    const auto res = std::from_chars(literal.data(), literal.data() + literal.size(), parsed);
    if (res.ec != std::errc::result_out_of_range) {
        return parsed;
    }
    // Too large or too small for a double. The mantissa has a non-zero digit (all zeros would
    // not be out of range), so the literal's size is told by the position of its first
    // significant digit relative to the point plus the exponent.
    const std::size_t ePos = literal.find_first_of("eE");
    const std::string_view mantissa = literal.substr(0, ePos);
    const std::string_view whole = mantissa.substr(0, mantissa.find('.'));
    long long magnitude = 0;
    if (const std::size_t lead = whole.find_first_not_of('0'); lead != std::string_view::npos) {
        magnitude = static_cast<long long>(whole.size() - lead);
    } else {
        const std::size_t firstSignificant = mantissa.find_first_not_of("0.");
        magnitude = -static_cast<long long>(firstSignificant - whole.size() - 1);
    }
    long long exponent = 0;
    if (ePos != std::string_view::npos) {
        std::string_view expText = literal.substr(ePos + 1);
        const bool expNegative = !expText.empty() && expText[0] == '-';
        if (!expText.empty() && (expText[0] == '-' || expText[0] == '+')) {
            expText.remove_prefix(1);
        }
        for (char c : expText) { // saturates: only the sign of the sum matters
            exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
        }
        if (expNegative) {
            exponent = -exponent;
        }
    }
    return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

std::string JsNumberText(double value) {
    std::string out;
    AppendJsNumber(out, value);
    return out;
}

bool ParseJsDecimal(std::string_view text, double& value) {
    text = TrimJsSpace(text);
    value = 0;
    if (text.empty()) {
        return true;
    }
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Check the whole grammar first: from_chars alone would also take "inf", "nan" and stop
    // early at trailing characters.
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t expStart = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        if (i == expStart) {
            return false;
        }
    }
    if (i != text.size()) {
        return false;
    }
    const double parsed = DecimalValue(text);
    value = negative ? -parsed : parsed;
    return true;
}

} // namespace vorlane
