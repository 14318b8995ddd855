#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace vorlane {

// Turns parsed JSON values into the texts JsonDoc hands out: the compact serialisation with
// JavaScript's escapes and number forms, and the plain text form of a value. Both walk the
// value with an explicit stack, so no nesting depth can overflow the call stack.
class JsonWriter {
public:
    // How a backslash of a text stored with SetText is held inside the document: the byte 0xFF,
    // which never occurs in UTF-8, so no text that is parsed or stored can contain it by chance.
    static constexpr char kBackslashMarker = '\xFF';

    explicit JsonWriter(std::string& out) : out_(out) {}

    // Appends the value as compact JSON. Strings escape exactly the characters JavaScript's
    // JSON writer escapes, and each backslash marker comes out as a bare backslash.
    void WriteJson(const rapidjson::Value& value);

    // Appends the value's text form: a string as itself (markers as backslashes), a number in
    // JavaScript form, true/false, an array as its elements' texts joined by ",", an object as
    // "[object Object]", null as nothing.
    void WriteText(const rapidjson::Value& value);

    // Appends a text as a quoted JSON string, escaped as WriteJson escapes strings and names.
    void WriteString(std::string_view text) { WriteQuoted(text); }

private:
    void WriteQuoted(std::string_view text);
    void WriteScalar(const rapidjson::Value& value, bool json);
    void WriteNumber(const rapidjson::Value& value, bool json);
    void WriteUnicodeEscape(unsigned codepoint);

    std::string& out_;
};

} // namespace vorlane
