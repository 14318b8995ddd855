#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace vorlane {

// Reads JSON text into a RapidJSON document for JsonDoc: iteratively, so nesting depth costs
// heap and never call stack, and with every number converted from its text by std::from_chars,
// so numbers read back to the same double JavaScript would give. (RapidJSON's own
// full-precision conversion reads out of bounds on texts such as "0e-100".)
class JsonReader {
public:
    // Replaces the root of doc with the value of text; its values go to doc's allocator.
    // False, with the root null, when text is not JSON. A zero byte or a 0xFF byte (which
    // UTF-8 never uses) makes the text not JSON.
    static bool Parse(rapidjson::Document& doc, std::string_view text);

    // Same, parsing in place: the strings of doc point into text, which must outlive them and
    // is overwritten.
    static bool ParseInPlace(rapidjson::Document& doc, std::string& text);

    // The number a JSON number literal (already checked against JSON's number form) stands for,
    // as Parse holds it: an integer while it fits in 64 bits, else the nearest double. False
    // beyond the double range, where the text does not parse.
    static bool NumberValue(std::string_view literal, rapidjson::Value& value);
};

} // namespace vorlane
