#pragma once

#include <cstddef>
#include <string_view>

namespace vorlane {

// One step of an accessor path: a member name or an array index.
struct JsonStep {
    enum class Kind { Member, Index };
    Kind kind = Kind::Member;
    std::string_view name; // Member: the name, pointing into the path text
    std::size_t index = 0; // Index: the element; an index too large to hold reads as SIZE_MAX
};

// Reads an accessor path such as tracks[2].segments[0]['target_timerange'].start one step at
// a time, without copying it. The path text must outlive the reader.
//   ""            no steps: the root
//   name          a first member step (any characters up to "." or "[")
//   .name         a member step (again any characters up to the next "." or "[")
//   [12]          an index step
//   ['name']      a member step; ["name"] means the same
// Anything else makes the path malformed, which callers treat as missing.
class JsonPath {
public:
    explicit JsonPath(std::string_view text) : text_(text) {}

    // Reads the next step. False at the end of the path or when the rest is malformed.
    bool Next(JsonStep& step);

    // True once every step has been read (and none was malformed).
    bool AtEnd() const { return !malformed_ && pos_ == text_.size(); }

    bool Malformed() const { return malformed_; }

private:
    bool Fail();
    bool ReadBracket(JsonStep& step);

    std::string_view text_;
    std::size_t pos_ = 0;
    bool malformed_ = false;
};

} // namespace vorlane
