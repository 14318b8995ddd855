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
    // Bytes a text parsed in place must have allocated after its zero terminator: RapidJSON's
    // SSE2 scanning loads 16 aligned bytes at a time and may look up to 15 bytes past the end.
    static constexpr std::size_t kScanPadding = 16;

    // Replaces the root of doc with the value of text; its values go to doc's allocator.
    // False, with the root null, when text is not JSON. A zero byte or a 0xFF byte (which
    // UTF-8 never uses) makes the text not JSON.
    static bool Parse(rapidjson::Document& doc, std::string_view text);

    // Same, parsing in place: the strings of doc point into text, which must outlive them and
    // is overwritten (its capacity grows by kScanPadding first).
    static bool ParseInPlace(rapidjson::Document& doc, std::string& text);

    // The number a JSON number literal (already checked against JSON's number form) stands for,
    // as Parse holds it: an integer while it fits in 64 bits, else the nearest double. False
    // beyond the double range, where the text does not parse.
    // True when the text holds a byte from 0x1A to 0x1F. RapidJSON 1.1.0 scans strings 16 bytes
    // at a time (SSE2) and lets exactly these control characters through there, though JSON
    // allows none inside a string; as none may stand anywhere else either, a text holding one
    // is no JSON and is refused before such a scan, as the byte-wise readers refuse it.
    static bool HasUnscannedControl(std::string_view text);

    static bool NumberValue(std::string_view literal, rapidjson::Value& value);
};

} // namespace vorlane
