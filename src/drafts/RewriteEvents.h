#pragma once

#include <rapidjson/reader.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "drafts/PathCursor.h"

// The ground of the streaming rewrite: parser events as scalars, keys, openings and closings,
// and those events written back as the document accessor writes them.
namespace vorlane::rewrite {

using rapidjson::SizeType;

// True when a number literal has an exponent. (A loop: find_first_of calls memchr per
// character, which numbers, a third of a draft's values, feel.)
inline bool HasExponent(std::string_view literal) {
    for (const char c : literal) {
        if (c == 'e' || c == 'E') {
            return true;
        }
    }
    return false;
}

// JavaScript's form of a JSON number literal when it follows from the literal alone: with no
// exponent, zeros ending a fraction dropped (JianYing writes 1.0 and 0.0 throughout), and then
// at most 15 significant digits (any such decimal is the shortest one that reads back to its
// double), below 1 no more than five zeros after the point (JavaScript writes 1e-7, but
// 0.000001); "-0" is "0". Empty when the value must be converted.
inline std::string_view JsFormOf(std::string_view literal) {
    const std::size_t sign = literal.front() == '-' ? 1 : 0;
    if (literal.size() > 24 || HasExponent(literal)) {
        return {};
    }
    const std::size_t point = literal.find('.');
    if (point != std::string_view::npos) {
        literal = literal.substr(0, literal.find_last_not_of('0') + 1);
        if (literal.size() == point + 1) {
            literal.remove_suffix(1);
        }
    }
    const std::string_view digits = literal.substr(sign);
    if (digits == "0") {
        return "0";
    }
    if (point == std::string_view::npos || literal.size() <= point) {
        return digits.size() <= 15 ? literal : std::string_view();
    }
    if (digits.front() != '0') {
        return digits.size() - 1 <= 15 ? literal : std::string_view();
    }
    const std::size_t firstSignificant = digits.find_first_not_of("0.");
    const std::size_t zeros = firstSignificant - 2; // after "0."
    return zeros <= 5 && digits.size() - firstSignificant <= 15 ? literal : std::string_view();
}

using Scalar = JsonScalar;

// Parser events written back as compact JSON with the accessor's escapes and number forms.
class EventWriter {
public:
    explicit EventWriter(std::string& out) : out_(out), json_(out) {}

    std::string& Out() { return out_; }

    // Before a value or a member: the "," that separates it from the one before.
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
        } else if (!empty_.empty()) {
            if (!empty_.back()) {
                out_ += ',';
            }
            empty_.back() = 0;
        }
    }

    // The open container got elements written by someone else.
    void MarkFilled() { empty_.back() = 0; }

    // False for a number beyond the double range.
    bool Write(const Scalar& scalar) {
        Separate();
        switch (scalar.kind) {
        case Scalar::Kind::Null:
            out_ += "null";
            return true;
        case Scalar::Kind::True:
            out_ += "true";
            return true;
        case Scalar::Kind::False:
            out_ += "false";
            return true;
        case Scalar::Kind::String:
            json_.WriteString(scalar.text);
            return true;
        case Scalar::Kind::Number:
            return WriteNumber(scalar.text);
        }
        return true;
    }

    void Key(std::string_view name) {
        Separate();
        json_.WriteString(name);
        out_ += ':';
        afterKey_ = true;
    }
    void Start(char bracket) {
        Separate();
        out_ += bracket;
        empty_.push_back(1);
    }
    void End(char bracket) {
        out_ += bracket;
        empty_.pop_back();
    }

private:
    bool WriteNumber(std::string_view literal) {
        if (const std::string_view form = JsFormOf(literal); !form.empty()) {
            out_.append(form);
            return true;
        }
        rapidjson::Value number;
        if (!JsonReader::NumberValue(literal, number)) {
            return false;
        }
        json_.WriteJson(number);
        return true;
    }

    std::string& out_;
    JsonWriter json_;
    std::vector<char> empty_; // per open container: nothing written in it yet
    bool afterKey_ = false;
};

using Type = JsonType;

inline char Opening(Type type) {
    return type == Type::Object ? '{' : '[';
}
inline char Closing(Type type) {
    return type == Type::Object ? '}' : ']';
}

// RapidJSON's handler interface, turned into scalars, keys, openings and closings. (Numbers
// come as their texts only, so the base's typed number events never come.)
template <typename Derived>
class EventRouter : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Derived> {
public:
    bool Null() { return Self().OnScalar({Scalar::Kind::Null, {}}); }
    bool Bool(bool b) {
        return Self().OnScalar({b ? Scalar::Kind::True : Scalar::Kind::False, {}});
    }
    bool RawNumber(const char* text, SizeType length, bool) {
        return Self().OnScalar({Scalar::Kind::Number, {text, length}});
    }
    bool String(const char* text, SizeType length, bool) {
        return Self().OnScalar({Scalar::Kind::String, {text, length}});
    }
    bool Key(const char* name, SizeType length, bool) { return Self().OnKey({name, length}); }
    bool StartObject() { return Self().OnOpen(Type::Object); }
    bool StartArray() { return Self().OnOpen(Type::Array); }
    bool EndObject(SizeType) { return Self().OnClose(Type::Object); }
    bool EndArray(SizeType) { return Self().OnClose(Type::Array); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

// Writes one whole value as it is parsed.
class ValueWriter : public EventRouter<ValueWriter> {
public:
    explicit ValueWriter(std::string& out) : writer_(out) {}

    bool OnScalar(const Scalar& scalar) { return writer_.Write(scalar); }
    bool OnKey(std::string_view name) {
        writer_.Key(name);
        return true;
    }
    bool OnOpen(Type type) {
        writer_.Start(Opening(type));
        return true;
    }
    bool OnClose(Type type) {
        writer_.End(Closing(type));
        return true;
    }

private:
    EventWriter writer_;
};

} // namespace vorlane::rewrite
