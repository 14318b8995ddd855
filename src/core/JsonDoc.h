#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vorlane {

// One JSON document addressed by accessor paths, the way every JianYing document is read and
// written. Paths:
//   ""                                  the root
//   tracks[2].segments[0]['target_timerange'].start
//   ['all_draft_store'][3]['draft_fold_path']
//   materials["texts"][0]               (double quotes mean the same as single ones)
// A step that meets a missing member, an index past the end or a value of the wrong kind makes
// the path missing. Reads of a missing path give an empty text or 0; writes that cannot be made
// leave the document unchanged. Nothing throws.
//
// Texts stored with SetText keep their backslashes unescaped in the output: each backslash is
// held as a marker and every marker leaving the document (GetText, Serialize) becomes one
// backslash. The marker is the byte 0xFF, which UTF-8 never uses, so a character such as U+2400
// in a draft or a user's text is written as itself and cannot turn into a stray backslash.
//
// Writes: the empty path replaces the root. An index as the last step replaces an existing
// element only (arrays grow through Append).
class JsonDoc {
public:
    JsonDoc();
    ~JsonDoc();
    JsonDoc(JsonDoc&&) noexcept;
    JsonDoc& operator=(JsonDoc&&) noexcept;
    JsonDoc(const JsonDoc&) = delete;
    JsonDoc& operator=(const JsonDoc&) = delete;

    // Replaces the document. True when it now holds a value other than null. Text that does not
    // parse leaves null (Serialize gives "null"); an empty text leaves no value (Serialize gives
    // an empty text). A text holding a zero byte or the byte 0xFF (so not decoded UTF-8) does
    // not parse. Any nesting depth is read without deep recursion.
    bool Parse(std::string_view text);

    // Same result as Parse; takes ownership of the text so a large document can be parsed
    // without a second copy of its strings.
    bool ParseOwned(std::string&& text);

    // The value at the path as text: a string as itself, a number in JavaScript's shortest
    // form, true/false, an array as its elements' texts joined by ",", an object as
    // "[object Object]", null or missing as empty. With asJson, the value serialised.
    std::string GetText(std::string_view path, bool asJson = false) const;

    // Number of elements of the array at the path; 0 for anything else.
    int GetCount(std::string_view path) const;

    // The number at the path; a string spelling a decimal number gives that number (read as
    // JavaScript's Number() reads it: white space around it allowed, " 12.5 " gives 12.5,
    // "12abc" and "0x1A" give 0); else 0.
    double GetNumber(std::string_view path) const;

    // True when the path resolves to a value (null included).
    bool Exists(std::string_view path) const;

    // True when the path resolves to a string / an object.
    bool IsString(std::string_view path) const;
    bool IsObject(std::string_view path) const;

    // Stores a string (backslashes held as the marker; a stray 0xFF byte, which is not UTF-8,
    // becomes "?"). All steps but the last must exist; a new member is added at the end of its
    // object, an existing one keeps its place.
    void SetText(std::string_view path, std::string_view text);

    // Stores a number. Integers of magnitude below 2^53 are kept exactly; other values keep 13
    // significant digits (written with %.13g and read back).
    void SetNumber(std::string_view path, double value);

    // Parses a JSON fragment and stores it at the path (ignored when the fragment is not JSON).
    void SetValue(std::string_view path, std::string_view json);

    // Parses a JSON fragment and appends it to the array at the path; when the value there is
    // not an array (or the last step is missing) an empty array is stored there first.
    void Append(std::string_view path, std::string_view json);

    // Deletes the member or element named by the last step (later elements shift down).
    void Remove(std::string_view path);

    // The whole document as compact JSON.
    std::string Serialize() const;

    // True when the document holds a value other than null.
    bool HasValue() const;

private:
    struct Impl;
    // The contents for a write; a moved-from document starts again as an empty object.
    Impl& Writable();

    std::unique_ptr<Impl> impl_;
};

// A double in JavaScript's Number-to-String form: shortest round-trip digits, integers below
// 1e21 in full, exponent forms as JavaScript prints them ("1e+21", "1.5e-7"); NaN and
// infinities give "NaN", "Infinity", "-Infinity".
std::string JsNumberText(double value);

} // namespace vorlane
