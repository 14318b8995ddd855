#include "core/TimeText.h"

#include <cmath>
#include <limits>

#include "core/TextCut.h"

namespace vorlane {
namespace {

void AppendTwoDigits(std::string& out, std::int64_t value) {
    if (value < 10) {
        out.push_back('0');
    }
    out += std::to_string(value);
}

// Decimal digit at the start of s, ASCII or full-width (U+FF10..U+FF19, EF BC 90..99);
// returns its value and byte length, or -1.
int DigitAt(std::string_view s, std::size_t& length) {
    if (s.empty()) {
        return -1;
    }
    if (s[0] >= '0' && s[0] <= '9') {
        length = 1;
        return s[0] - '0';
    }
    if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
        static_cast<unsigned char>(s[1]) == 0xBC) {
        const auto b = static_cast<unsigned char>(s[2]);
        if (b >= 0x90 && b <= 0x99) {
            length = 3;
            return b - 0x90;
        }
    }
    return -1;
}

std::size_t SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            ++i;
        } else if (text.substr(i, 3) == "\xE3\x80\x80") { // ideographic space
            i += 3;
        } else {
            break;
        }
    }
    return i;
}

} // namespace

std::string FormatTimeText(std::int64_t microseconds) {
    if (microseconds < 0) {
        microseconds = 0;
    }
    const std::int64_t seconds = microseconds / 1000000;
    const std::int64_t millis = (microseconds / 1000) % 1000;
    std::string out;
    out.reserve(12);
    AppendTwoDigits(out, seconds / 3600);
    out.push_back(':');
    AppendTwoDigits(out, (seconds % 3600) / 60);
    out.push_back(':');
    AppendTwoDigits(out, seconds % 60);
    out.push_back(',');
    if (millis < 100) {
        out.push_back('0');
    }
    if (millis < 10) {
        out.push_back('0');
    }
    out += std::to_string(millis);
    return out;
}

bool IsValidTimeText(std::string_view text) {
    const auto digits = [&text](std::size_t from, std::size_t count) {
        if (from + count > text.size()) {
            return false;
        }
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
        }
        return true;
    };
    // Hours take every digit before the first ":" (at least two; more than six is no time).
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2 || colon > 6 || !digits(0, colon)) {
        return false;
    }
    const std::string_view rest = text.substr(colon);
    if (rest.size() != 10 || rest[0] != ':' || rest[3] != ':' || rest[6] != ',') {
        return false;
    }
    const std::size_t at = colon;
    return digits(at + 1, 2) && digits(at + 4, 2) && digits(at + 7, 3) && text[at + 1] < '6' &&
           text[at + 4] < '6';
}

std::int64_t LeadingInteger(std::string_view text) {
    std::size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 10 - 9;
    for (;;) {
        std::size_t length = 0;
        const int digit = DigitAt(text.substr(i), length);
        if (digit < 0) {
            break;
        }
        if (value < kMax) { // saturate instead of overflowing on absurd inputs
            value = value * 10 + digit;
        }
        i += length;
    }
    return negative ? -value : value;
}

double LeadingNumber(std::string_view text) {
    std::size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    bool any = false;
    std::size_t length = 0;
    for (int d; (d = DigitAt(text.substr(i), length)) >= 0; i += length) {
        value = value * 10 + d;
        any = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        for (int d; (d = DigitAt(text.substr(i), length)) >= 0; i += length) {
            value += d * scale;
            scale /= 10;
            any = true;
        }
    }
    if (!any || !std::isfinite(value)) {
        return 0;
    }
    return negative ? -value : value;
}

std::int64_t ParseTimeText(std::string_view text) {
    const std::string unified = ReplaceAll(text, ":", ",");
    const auto pieces = CutText(unified, ",");
    if (pieces.size() != 4) {
        return 0;
    }
    // Wrap-around arithmetic on hand-typed absurd values instead of undefined overflow.
    const auto h = static_cast<std::uint64_t>(LeadingInteger(pieces[0]));
    const auto m = static_cast<std::uint64_t>(LeadingInteger(pieces[1]));
    const auto s = static_cast<std::uint64_t>(LeadingInteger(pieces[2]));
    const auto f = static_cast<std::uint64_t>(LeadingInteger(pieces[3]));
    return static_cast<std::int64_t>((h * 3600 + m * 60 + s) * 1000000 + f * 1000);
}

} // namespace vorlane
