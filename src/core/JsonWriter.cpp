/*
 * Appends a RapidJSON value to a string, either as compact JSON or in the looser text form
 * JavaScript gives when it turns a value into a string. Both walks keep their own stack of open
 * containers, so deep nesting uses heap and not call stack. They share WriteScalar and
 * WriteNumber, where a flag selects the form, while strings take separate ways: WriteQuoted
 * escapes them for JSON, and WriteText copies them, changing just the backslash marker.
 */
#include "core/JsonWriter.h"

#include "core/JsNumber.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace vorlane {
namespace {

using rapidjson::SizeType;
using rapidjson::Value;

std::string_view StringOf(const Value& value) {
    return {value.GetString(), value.GetStringLength()};
}

// Bytes that may start something WriteQuoted must change: ASCII controls, quote, backslash,
// DEL, the lead bytes of the escaped characters above U+007F, and the backslash marker.
constexpr std::array<bool, 256> kSpecialBytes = [] {
    // WriteQuoted skips a byte that is false here without reaching its switch, so a new case there
    // needs its first byte in this table too.
    std::array<bool, 256> table{};
    for (unsigned b = 0; b < 0x20; ++b) {
        table[b] = true;
    }
    for (unsigned b : {0x22u, 0x5Cu, 0x7Fu, 0xC2u, 0xD8u, 0xDCu, 0xE1u, 0xE2u, 0xEFu, 0xFFu}) {
        table[b] = true;
    }
    return table;
}();

// Integers beyond this print through their double value, as JavaScript holds every number.
constexpr std::int64_t kExactIntegerLimit = std::int64_t{1} << 53;

// A container being walked and the position of its next member or element.
struct Frame {
    // Points into the value being written, which must not change during the walk.
    const Value* container;
    SizeType next;
};

template <typename Int> void AppendInteger(std::string& out, Int value) {
    // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

} // namespace

void JsonWriter::WriteUnicodeEscape(unsigned codepoint) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += "\\u";
    out_ += kHex[(codepoint >> 12) & 0xF];
    out_ += kHex[(codepoint >> 8) & 0xF];
    out_ += kHex[(codepoint >> 4) & 0xF];
    out_ += kHex[codepoint & 0xF];
}

// Unchanged bytes are copied in runs: runStart is the first byte not yet written, and the run is
// flushed when a sequence has to be replaced and once more at the end. Bytes are not checked for
// valid UTF-8; what matches no case is copied as it is.
void JsonWriter::WriteQuoted(std::string_view text) {
    out_ += '"';
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t runStart = 0;
    std::size_t i = 0;
    // Reads past the end give 0, which matches no continuation byte, so a sequence cut off at the
    // end of the text stays as it is.
    const auto at = [&](std::size_t k) -> unsigned { return k < size ? bytes[k] : 0u; };
    while (i < size) {
        const unsigned b0 = bytes[i];
        if (!kSpecialBytes[b0]) {
            ++i;
            continue;
        }
        // Decide what the sequence at i becomes; 0 length means it stays as it is.
        std::size_t length = 0;
        unsigned escape = 0;           // a \u escape of this code point
        const char* literal = nullptr; // or this text
        const unsigned b1 = at(i + 1);
        const unsigned b2 = at(i + 2);
        switch (b0) {
        case '"':
            literal = "\\\"";
            length = 1;
            break;
        case '\\':
            literal = "\\\\";
            length = 1;
            break;
        case '\b':
            literal = "\\b";
            length = 1;
            break;
        case '\t':
            literal = "\\t";
            length = 1;
            break;
        case '\n':
            literal = "\\n";
            length = 1;
            break;
        case '\f':
            literal = "\\f";
            length = 1;
            break;
        case '\r':
            literal = "\\r";
            length = 1;
            break;
        case 0xC2: // U+0080-009F, U+00AD
            if ((b1 >= 0x80 && b1 <= 0x9F) || b1 == 0xAD) {
                escape = b1;
                length = 2;
            }
            break;
        case 0xD8: // U+0600-0604
            if (b1 >= 0x80 && b1 <= 0x84) {
                escape = 0x600 + (b1 - 0x80);
                length = 2;
            }
            break;
        case 0xDC: // U+070F
            if (b1 == 0x8F) {
                escape = 0x70F;
                length = 2;
            }
            break;
        case 0xE1: // U+17B4, U+17B5
            if (b1 == 0x9E && (b2 == 0xB4 || b2 == 0xB5)) {
                escape = 0x1780 + (b2 - 0x80);
                length = 3;
            }
            break;
        case 0xE2:
            if ((b1 == 0x80 && b2 >= 0x8C && b2 <= 0x8F) || // U+200C-200F
                (b1 == 0x80 && b2 >= 0xA8 && b2 <= 0xAF) || // U+2028-202F
                (b1 == 0x81 && b2 >= 0xA0 && b2 <= 0xAF)) { // U+2060-206F
                // Joins the low six bits of both continuation bytes: E2 81 A0 gives 0x2000 + 0x40
                // + 0x20 = 0x2060.
                escape = 0x2000 + ((b1 - 0x80) << 6) + (b2 - 0x80);
                length = 3;
            }
            break;
        case 0xEF:
            if ((b1 == 0xBB && b2 == 0xBF) ||               // U+FEFF
                (b1 == 0xBF && b2 >= 0xB0 && b2 <= 0xBF)) { // U+FFF0-FFFF
                // The same sum for this lead byte: EF BB BF gives 0xF000 + 0xEC0 + 0x3F = 0xFEFF.
                escape = 0xF000 + ((b1 - 0x80) << 6) + (b2 - 0x80);
                length = 3;
            }
            break;
        // Comes out as a single backslash, whereas a real backslash byte is doubled above.
        case static_cast<unsigned char>(kBackslashMarker):
            literal = "\\";
            length = 1;
            break;
        default: // the other controls and DEL
            escape = b0;
            length = 1;
            break;
        }
        // The lead byte was special but its sequence is not, so it joins the current run and
        // runStart stays put.
        if (length == 0) {
            ++i;
            continue;
        }
        out_.append(text.data() + runStart, i - runStart);
        if (literal != nullptr) {
            out_ += literal;
        } else {
            WriteUnicodeEscape(escape);
        }
        i += length;
        runStart = i;
    }
    out_.append(text.data() + runStart, size - runStart);
    out_ += '"';
}

// Integers strictly inside the 2^53 limits print digit for digit. Beyond them the double decides:
// 9007199254740993 prints as 9007199254740992, the nearest double. JSON has no NaN or infinity, so
// these become null there, while the text form spells them out.
void JsonWriter::WriteNumber(const Value& value, bool json) {
    if (value.IsInt64()) {
        const std::int64_t i = value.GetInt64();
        if (i > -kExactIntegerLimit && i < kExactIntegerLimit) {
            AppendInteger(out_, i);
            return;
        }
    } else if (value.IsUint64() && value.GetUint64() < std::uint64_t(kExactIntegerLimit)) {
        AppendInteger(out_, value.GetUint64());
        return;
    }
    const double d = value.GetDouble();
    if (json && !std::isfinite(d)) {
        out_ += "null";
        return;
    }
    AppendJsNumber(out_, d);
}

// Callers deal with strings, objects and arrays first, so the default case is left with numbers.
// Null adds nothing in the text form, which turns [1,null,2] into "1,,2".
void JsonWriter::WriteScalar(const Value& value, bool json) {
    switch (value.GetType()) {
    case rapidjson::kNullType:
        if (json) {
            out_ += "null";
        }
        break;
    case rapidjson::kFalseType:
        out_ += "false";
        break;
    case rapidjson::kTrueType:
        out_ += "true";
        break;
    default:
        WriteNumber(value, json);
        break;
    }
}

// Each round writes one value, or opens a container and pushes its frame; the inner loop then
// finds the next value, closing finished containers on the way. For {"a":[1]} the rounds write {,
// then "a":[, then 1, after which ] and } follow and the empty stack ends the walk.
void JsonWriter::WriteJson(const Value& root) {
    std::vector<Frame> stack;
    const Value* value = &root;
    while (value != nullptr) {
        if (value->IsString()) {
            WriteQuoted(StringOf(*value));
        } else if (value->IsObject()) {
            out_ += '{';
            stack.push_back({value, 0});
        } else if (value->IsArray()) {
            out_ += '[';
            stack.push_back({value, 0});
        } else {
            WriteScalar(*value, true);
        }
        // Move on to the next value to write, closing every container that is done.
        value = nullptr;
        while (value == nullptr && !stack.empty()) {
            Frame& frame = stack.back();
            const Value& container = *frame.container;
            if (container.IsObject()) {
                if (frame.next < container.MemberCount()) {
                    const auto member = container.MemberBegin() + frame.next;
                    // The position moves on before the member's value is written, so the walk
                    // resumes at the next member when this frame is on top again. No frame
                    // reference is kept across a push, which may move the stack.
                    if (frame.next++ > 0) {
                        out_ += ',';
                    }
                    WriteQuoted(StringOf(member->name));
                    out_ += ':';
                    value = &member->value;
                } else {
                    out_ += '}';
                    stack.pop_back();
                }
            } else if (frame.next < container.Size()) {
                if (frame.next > 0) {
                    out_ += ',';
                }
                value = &container[frame.next++];
            } else {
                out_ += ']';
                stack.pop_back();
            }
        }
    }
}

// Nested arrays leave no brackets, so [1,[2,3]] gives "1,2,3" and an empty array gives nothing.
// Objects are never pushed, which is why the loop below may call Size on every frame.
void JsonWriter::WriteText(const Value& root) {
    // Only arrays nest in the text form (an object inside stays "[object Object]").
    std::vector<Frame> stack;
    const Value* value = &root;
    while (value != nullptr) {
        if (value->IsString()) {
            std::string_view text = StringOf(*value);
            // Each pass copies the text up to the next marker, writes a backslash in its place and
            // drops both from the view; the rest is appended after the loop.
            for (std::size_t hit; (hit = text.find(kBackslashMarker)) != std::string_view::npos;) {
                out_.append(text.substr(0, hit));
                out_ += '\\';
                text.remove_prefix(hit + 1);
            }
            out_.append(text);
        } else if (value->IsObject()) {
            out_ += "[object Object]";
        } else if (value->IsArray()) {
            stack.push_back({value, 0});
        } else {
            WriteScalar(*value, false);
        }
        value = nullptr;
        while (value == nullptr && !stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.container->Size()) {
                if (frame.next > 0) {
                    out_ += ',';
                }
                value = &(*frame.container)[frame.next++];
            } else {
                stack.pop_back();
            }
        }
    }
}

} // namespace vorlane
