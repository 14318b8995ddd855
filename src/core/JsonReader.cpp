/*
 * Turns JSON text into a RapidJSON tree, either from a read-only view or by decoding inside the
 * caller's string. Both entry points refuse empty text and forbidden bytes, then share Read, which
 * runs the RapidJSON reader through a handler that passes structure on unchanged and converts
 * number texts itself. A number outside the double range ends the parse just as a syntax error
 * does, and a failed parse leaves the root null.
 */
#include "core/JsonReader.h"

#include "core/JsNumber.h"
#include "core/JsonWriter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace vorlane {
namespace {

using rapidjson::Document;
using rapidjson::SizeType;

constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// Passes the reader's events on to the document, turning each number text into a number.
class NumberConvertingHandler {
public:
    explicit NumberConvertingHandler(Document& doc) : doc_(doc) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(std::int64_t i) { return doc_.Int64(i); }
    bool Uint64(std::uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    // copy is false for strings decoded in place, so the document then keeps pointers into the
    // text instead of its own copies.
    bool String(const char* s, SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const char* s, SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool StartObject() { return doc_.StartObject(); }
    bool EndObject(SizeType count) { return doc_.EndObject(count); }
    bool StartArray() { return doc_.StartArray(); }
    bool EndArray(SizeType count) { return doc_.EndArray(count); }

    bool RawNumber(const char* text, SizeType length, bool) {
        rapidjson::Value number;
        // Returning false stops the reader with an error, so one literal such as 1e999 makes the
        // whole text fail.
        if (!JsonReader::NumberValue({text, length}, number)) {
            return false;
        }
        if (number.IsDouble()) {
            return doc_.Double(number.GetDouble());
        }
        return number.IsUint64() ? doc_.Uint64(number.GetUint64()) : doc_.Int64(number.GetInt64());
    }

private:
    Document& doc_;
};

// Needs a text that is not empty, which both callers check first. A 0xFF byte let through here
// would come out of JsonWriter as a backslash.
bool HasForbiddenByte(std::string_view text) {
    return std::memchr(text.data(), '\0', text.size()) != nullptr ||
           std::memchr(text.data(), JsonWriter::kBackslashMarker, text.size()) != nullptr ||
           JsonReader::HasUnscannedControl(text);
}

template <unsigned Flags, typename Stream> bool Read(Document& doc, Stream& stream) {
    bool parsed = false;
    auto generate = [&](Document& target) {
        NumberConvertingHandler handler(target);
        rapidjson::Reader reader;
        parsed = !reader.Parse<Flags>(stream, handler).IsError();
        return parsed;
    };
    // Populate replaces the root only when generate returns true. Without the SetNull below, a
    // document that began as an empty object would still be one after a failed parse.
    doc.Populate(generate);
    if (!parsed) {
        doc.SetNull();
    }
    return parsed;
}

} // namespace

bool JsonReader::HasUnscannedControl(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    // Sixteen bytes at a time: every read of a 100 MB draft held whole passes here.
    const __m128i low = _mm_set1_epi8(0x1A);
    const __m128i span = _mm_set1_epi8(5);
    __m128i found = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        // The subtraction wraps lower bytes round to large unsigned values, so one comparison
        // tests both ends: 0x1F gives 5 and matches, while 0x20 gives 6 and 0x19 gives 0xFF, which
        // do not.
        const __m128i shifted =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), low);
        found = _mm_or_si128(found, _mm_cmpeq_epi8(_mm_min_epu8(shifted, span), shifted));
    }
    if (_mm_movemask_epi8(found) != 0) {
        return true;
    }
#endif
    bool any = false;
    // Takes the last 0 to 15 bytes, or the whole text without SSE2.
    for (; p != end; ++p) {
        any |= static_cast<unsigned char>(static_cast<unsigned char>(*p) - 0x1A) < 6;
    }
    return any;
}

bool JsonReader::NumberValue(std::string_view literal, rapidjson::Value& value) {
    // The reader has checked the JSON number form: -?(0|[1-9]digits)(.digits)?([eE][+-]?digits)?
    const bool negative = literal.front() == '-';
    // Integers stay integers while they fit, as RapidJSON itself would keep them.
    if (literal.find_first_of(".eE") == std::string_view::npos) {
        // When the digits do not fit, from_chars reports an error and the literal falls through to
        // the double conversion: 18446744073709551615 stays an integer, 18446744073709551616
        // becomes a double.
        const char* end = literal.data() + literal.size();
        if (negative) {
            std::int64_t i = 0;
            if (std::from_chars(literal.data(), end, i).ec == std::errc()) {
                value.SetInt64(i);
                return true;
            }
        } else {
            std::uint64_t u = 0;
            if (std::from_chars(literal.data(), end, u).ec == std::errc()) {
                value.SetUint64(u);
                return true;
            }
        }
    }
    // DecimalValue takes no sign, so the minus is removed here and put back on the result.
    if (negative) {
        literal.remove_prefix(1);
    }
    const double number = DecimalValue(literal);
    if (std::isinf(number)) {
        return false; // beyond the double range: not a number this document can hold
    }
    value.SetDouble(negative ? -number : number);
    return true;
}

bool JsonReader::Parse(Document& doc, std::string_view text) {
    // A raw zero byte is never JSON, but RapidJSON's streams take it for the end of the text
    // and would accept whatever came before it.
    if (text.empty() || HasForbiddenByte(text)) {
        doc.SetNull();
        return false;
    }
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    return Read<kParseFlags>(doc, stream);
}

bool JsonReader::ParseInPlace(Document& doc, std::string& text) {
    if (text.empty() || HasForbiddenByte(text)) {
        doc.SetNull();
        return false;
    }
    // Must come before the stream is made: reserve may move the characters, and the stream and the
    // parsed strings point into them.
    text.reserve(text.size() + kScanPadding);
    rapidjson::InsituStringStream stream(text.data());
    return Read<kParseFlags | rapidjson::kParseInsituFlag>(doc, stream);
}

} // namespace vorlane
