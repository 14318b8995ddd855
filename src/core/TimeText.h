#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlane {

// Time texts have the form HH:MM:SS,mmm; JianYing counts whole microseconds.

// Microseconds (not negative) to a time text; sub-millisecond digits are cut, never rounded.
std::string FormatTimeText(std::int64_t microseconds);

// A time text to microseconds: ":" and "," both separate; exactly four pieces are needed
// (else 0); each piece is read as a leading integer (full-width digits count). The last piece
// is milliseconds as written, so "1,5" means 5 ms.
std::int64_t ParseTimeText(std::string_view text);

// True for a strict time text: hours of two or more ASCII digits, minutes and seconds of two
// digits below 60, milliseconds of three digits ("01:02:03,004"); no blanks, no other marks.
// What the editor accepts and what may be written to a file or a draft.
bool IsValidTimeText(std::string_view text);

// Reads the leading integer of a text the way time pieces and number boxes are read: optional
// blanks, an optional sign, then decimal digits (ASCII or full-width); no digits gives 0.
std::int64_t LeadingInteger(std::string_view text);

// Reads a leading decimal number (sign, digits, optional fraction) as a double; 0 when none.
// Used for interval boxes that may hold fractions such as "1.25".
double LeadingNumber(std::string_view text);

} // namespace vorlane
