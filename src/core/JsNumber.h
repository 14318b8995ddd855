#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// Number texts as JavaScript writes and reads them, for JsonDoc. JsNumberText (declared in
// JsonDoc.h) is the one-value form of AppendJsNumber.

// Appends the double in JavaScript's Number-to-String form ("1e+21", "1.5e-7", "0.000001",
// "123456789012345680000", "NaN", "-Infinity"; -0 gives "0").
void AppendJsNumber(std::string& out, double value);

// Reads a text the way JavaScript's Number() reads a decimal one: surrounding white space is
// allowed, the rest must be a whole decimal literal (sign, digits, point, exponent). A text of
// white space only gives 0. Hexadecimal, "Infinity" and anything with trailing characters are
// refused. A literal beyond the double range gives an infinity, as in JavaScript.
bool ParseJsDecimal(std::string_view text, double& value);

// The double nearest to a decimal literal without sign whose form is already checked (digits,
// at most one point, an optional exponent): correctly rounded, infinity above the double
// range, 0 below it.
double DecimalValue(std::string_view literal);

} // namespace vorlane
