#include "drafts/JsonTemplate.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

#include "core/JsonDoc.h"
#include "core/JsonWriter.h"
#include "support/Encoding.h"

namespace vorlane {
namespace {

// A text no value holds but by a chance of one in 2^128. Drawn from a generator of its own, not
// with the overwrite's ids: tests fix those, and a fixed marker could be met again.
std::string SlotMarker() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    char marker[64];
    std::snprintf(marker, sizeof marker, "@vorlane-slot-%016llx%016llx@",
                  static_cast<unsigned long long>(generator()),
                  static_cast<unsigned long long>(generator()));
    return marker;
}

} // namespace

JsonTemplate::JsonTemplate(std::string_view json, const std::vector<std::string>& slotPaths) {
    JsonDoc doc;
    doc.Parse(json);
    Build(doc, slotPaths);
}

JsonTemplate::JsonTemplate(JsonDoc& doc, const std::vector<std::string>& slotPaths) {
    Build(doc, slotPaths);
}

void JsonTemplate::Build(JsonDoc& doc, const std::vector<std::string>& slotPaths) {
    // Each slot holds a random marker while the value is serialised; where a marker lands is
    // where that slot's values go. A marker found twice was in the value already: then new
    // markers are drawn.
    for (;;) {
        std::vector<std::string> markers;
        for (const std::string& path : slotPaths) {
            markers.push_back(SlotMarker());
            doc.SetText(path, markers.back());
        }
        const std::string text = doc.Serialize();
        std::vector<std::pair<std::size_t, std::size_t>> found; // position, slot
        bool unique = true;
        for (std::size_t slot = 0; slot < markers.size() && unique; ++slot) {
            const std::string quoted = "\"" + markers[slot] + "\"";
            const std::size_t at = text.find(quoted);
            if (at == std::string::npos) {
                continue; // the value cannot take this slot
            }
            unique = text.find(quoted, at + 1) == std::string::npos;
            found.emplace_back(at, slot);
        }
        if (!unique) {
            continue;
        }
        std::sort(found.begin(), found.end());
        pieces_.clear();
        slots_.clear();
        std::size_t from = 0;
        for (const auto& [at, slot] : found) {
            pieces_.push_back(text.substr(from, at - from));
            slots_.push_back(slot);
            from = at + markers[slot].size() + 2;
        }
        pieces_.push_back(text.substr(from));
        fixedSize_ = 0;
        for (const auto& piece : pieces_) {
            fixedSize_ += piece.size();
        }
        return;
    }
}

void JsonTemplate::AppendFilled(std::string& out,
                                const std::vector<std::string_view>& values) const {
    out.append(pieces_.front());
    for (std::size_t gap = 0; gap < slots_.size(); ++gap) {
        if (slots_[gap] < values.size()) {
            out.append(values[slots_[gap]]);
        } else {
            out.append("null");
        }
        out.append(pieces_[gap + 1]);
    }
}

std::string JsonTemplate::Filled(const std::vector<std::string_view>& values) const {
    std::string out;
    std::size_t size = fixedSize_;
    for (const auto value : values) {
        size += value.size();
    }
    out.reserve(size);
    AppendFilled(out, values);
    return out;
}

void AppendJsonStringLiteral(std::string& out, std::string_view text) {
    // A document holds only UTF-8 (0xFF, its backslash marker, never is), and writes a string
    // it holds with these escapes.
    if (IsValidUtf8(text)) {
        JsonWriter(out).WriteString(text);
    } else {
        JsonWriter(out).WriteString(Utf8ToText(text));
    }
}

std::string JsonStringLiteral(std::string_view text) {
    std::string literal;
    AppendJsonStringLiteral(literal, text);
    return literal;
}

std::string JsonNumberLiteral(long long value) {
    // Integers a double holds exactly are written in full; others as SetNumber rounds them.
    constexpr long long kExact = 1LL << 53;
    if (value > -kExact && value < kExact) {
        return std::to_string(value);
    }
    JsonDoc doc;
    doc.SetNumber("", static_cast<double>(value));
    return doc.GetText("", true);
}

} // namespace vorlane
