#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

class JsonDoc;

// A JSON value with slots at given paths, serialised once and then filled by concatenation.
// Each filled copy is byte for byte what storing the slot values in the value and serialising
// it would give, at a fraction of the cost: the overwrite makes tens of thousands of copies
// of one material or segment.
class JsonTemplate {
public:
    // The template of a JSON text. A slot whose path the value cannot take (a missing
    // intermediate step) is left out of the copies, as a write there changes nothing.
    JsonTemplate(std::string_view json, const std::vector<std::string>& slotPaths);

    // The template of a parsed document; the document is changed (its slots hold markers).
    JsonTemplate(JsonDoc& doc, const std::vector<std::string>& slotPaths);

    // Appends a copy: `values` are JSON texts, one per slot in the order the paths were given.
    void AppendFilled(std::string& out, const std::vector<std::string_view>& values) const;

    std::string Filled(const std::vector<std::string_view>& values) const;

    // Appends a copy whose slots `fill(slot, out)` writes (slots numbered in the order the
    // paths were given; called in the order the slots stand in the text, only for slots the
    // value could take).
    template <typename Fill> void AppendWith(std::string& out, Fill&& fill) const {
        out.append(pieces_.front());
        for (std::size_t gap = 0; gap < slots_.size(); ++gap) {
            fill(slots_[gap], out);
            out.append(pieces_[gap + 1]);
        }
    }

private:
    void Build(JsonDoc& doc, const std::vector<std::string>& slotPaths);

    std::vector<std::string> pieces_; // the text around the slots: one more than slots_
    std::vector<std::size_t> slots_;  // for each gap between pieces, the slot it holds
    std::size_t fixedSize_ = 0;       // the size of a copy without its slot values
};

// A text as a JSON string literal, exactly as JsonDoc writes a string (whatever its
// backslashes: this is the standard escaping, not SetText's raw one). Bytes that are not
// UTF-8 are replaced first.
std::string JsonStringLiteral(std::string_view text);
void AppendJsonStringLiteral(std::string& out, std::string_view text);

// An integer as JsonDoc writes a number stored with SetNumber.
std::string JsonNumberLiteral(long long value);

} // namespace vorlane
