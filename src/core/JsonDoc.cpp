#include "core/JsonDoc.h"

#include "core/JsNumber.h"
#include "core/JsonPath.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vorlane {
namespace {

using rapidjson::Document;
using rapidjson::SizeType;
using rapidjson::Value;

// The number SetNumber stores. JianYing's microsecond stamps are integers of 16 digits, so
// integers that a double holds exactly are kept whole; other values are cut to the 13
// significant digits of %.13g, as callers expect of stored numbers.
Value StoredNumber(double number) {
    constexpr double kExactLimit = 9007199254740992.0; // 2^53
    if (!std::isfinite(number)) {
        return Value(number); // written as null
    }
    if (std::trunc(number) == number && std::fabs(number) < kExactLimit) {
        return Value(static_cast<std::int64_t>(number));
    }
    char buf[40];
    const auto written =
        std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 13);
    double cut = number;
    std::from_chars(buf, written.ptr, cut);
    return Value(cut);
}

} // namespace

struct JsonDoc::Impl {
    Impl() { doc.SetObject(); }

    // The root and the allocator every value of the document lives in.
    Document doc;
    // The text given to ParseOwned: its strings are parsed in place and point into it.
    std::string buffer;
    // Parse("") leaves no value at all, which reads as missing even at the root.
    bool noValue = false;
    // Size of the parsed text: the serialisation of the whole document is about as long, and
    // reserving it spares a 100 MB draft the copies of a growing string.
    std::size_t parsedSize = 0;

    const Value* Find(std::string_view path) const;
    bool ParseFragment(std::string_view json, Value& out);
    bool Store(std::string_view path, Value& value);
    Value* Locate(std::string_view path, Value*& parent, JsonStep& last);
};

namespace {

// Position of the first member of the object with this name; the member count when none has
// it. Compares lengths and bytes, so names holding U+0000 match too.
SizeType MemberIndex(const Value& object, std::string_view name) {
    SizeType index = 0;
    for (auto it = object.MemberBegin(); index < object.MemberCount(); ++it, ++index) {
        if (std::string_view(it->name.GetString(), it->name.GetStringLength()) == name) {
            break;
        }
    }
    return index;
}

// The value a step leads to from current, or nullptr when the step is missing.
template <typename V> V* Step(V* current, const JsonStep& step) {
    if (step.kind == JsonStep::Kind::Member) {
        if (!current->IsObject()) {
            return nullptr;
        }
        const SizeType index = MemberIndex(*current, step.name);
        return index < current->MemberCount() ? &(current->MemberBegin() + index)->value : nullptr;
    }
    if (!current->IsArray() || step.index >= current->Size()) {
        return nullptr;
    }
    return &(*current)[static_cast<SizeType>(step.index)];
}

} // namespace

const Value* JsonDoc::Impl::Find(std::string_view path) const {
    if (noValue) {
        return nullptr;
    }
    JsonPath reader(path);
    const Value* current = &doc;
    JsonStep step;
    while (current != nullptr && reader.Next(step)) {
        current = Step(current, step);
    }
    return reader.Malformed() ? nullptr : current;
}

// Walks every step but the last. Returns the value the last step names (nullptr when it is
// missing), with its container in parent and the step in last; parent is nullptr when the path
// is malformed, empty, or an earlier step is missing.
Value* JsonDoc::Impl::Locate(std::string_view path, Value*& parent, JsonStep& last) {
    parent = nullptr;
    if (noValue) {
        return nullptr;
    }
    JsonPath reader(path);
    Value* current = &doc;
    JsonStep step;
    while (reader.Next(step)) {
        if (reader.AtEnd()) {
            parent = current;
            last = step;
            return Step(current, step);
        }
        current = Step(current, step);
        if (current == nullptr) {
            return nullptr;
        }
    }
    return nullptr;
}

// Parses a JSON fragment straight into the document's allocator, so storing it moves the
// value in place instead of copying it value by value.
bool JsonDoc::Impl::ParseFragment(std::string_view json, Value& out) {
    Document fragment(&doc.GetAllocator());
    if (!JsonReader::Parse(fragment, json)) {
        return false;
    }
    out = static_cast<Value&>(fragment); // a move
    return true;
}

// Stores value (moved from) at the path; the empty path replaces the root. False, with the
// document unchanged, when the path cannot take it.
bool JsonDoc::Impl::Store(std::string_view path, Value& value) {
    if (path.empty()) {
        static_cast<Value&>(doc) = value;
        noValue = false;
        return true;
    }
    Value* parent = nullptr;
    JsonStep last;
    Value* target = Locate(path, parent, last);
    if (target != nullptr) {
        *target = value;
        return true;
    }
    // A missing member is added at the end of its object. An index step only ever replaces an
    // existing element: arrays grow through Append.
    if (parent == nullptr || last.kind != JsonStep::Kind::Member || !parent->IsObject()) {
        return false;
    }
    auto& allocator = doc.GetAllocator();
    Value name(last.name.data(), static_cast<SizeType>(last.name.size()), allocator);
    parent->AddMember(name, value, allocator);
    return true;
}

JsonDoc::JsonDoc() : impl_(std::make_unique<Impl>()) {}
JsonDoc::~JsonDoc() = default;
JsonDoc::JsonDoc(JsonDoc&&) noexcept = default;
JsonDoc& JsonDoc::operator=(JsonDoc&&) noexcept = default;

JsonDoc::Impl& JsonDoc::Writable() {
    if (!impl_) {
        impl_ = std::make_unique<Impl>();
    }
    return *impl_;
}

bool JsonDoc::Parse(std::string_view text) {
    auto fresh = std::make_unique<Impl>();
    fresh->noValue = text.empty();
    fresh->parsedSize = text.size();
    JsonReader::Parse(fresh->doc, text);
    impl_ = std::move(fresh);
    return HasValue();
}

bool JsonDoc::ParseOwned(std::string&& text) {
    auto fresh = std::make_unique<Impl>();
    // Moved in before parsing: the parsed strings point into this buffer.
    fresh->buffer = std::move(text);
    fresh->noValue = fresh->buffer.empty();
    fresh->parsedSize = fresh->buffer.size();
    if (!JsonReader::ParseInPlace(fresh->doc, fresh->buffer)) {
        std::string().swap(fresh->buffer); // nothing points into it
    }
    impl_ = std::move(fresh);
    return HasValue();
}

std::string JsonDoc::GetText(std::string_view path, bool asJson) const {
    std::string out;
    const Value* value = impl_ ? impl_->Find(path) : nullptr;
    if (value != nullptr) {
        JsonWriter writer(out);
        if (asJson) {
            writer.WriteJson(*value);
        } else {
            writer.WriteText(*value);
        }
    }
    return out;
}

int JsonDoc::GetCount(std::string_view path) const {
    const Value* value = impl_ ? impl_->Find(path) : nullptr;
    if (value == nullptr || !value->IsArray()) {
        return 0;
    }
    return static_cast<int>(std::min<SizeType>(value->Size(), std::numeric_limits<int>::max()));
}

double JsonDoc::GetNumber(std::string_view path) const {
    const Value* value = impl_ ? impl_->Find(path) : nullptr;
    if (value == nullptr) {
        return 0;
    }
    if (value->IsNumber()) {
        return value->GetDouble();
    }
    double number = 0;
    if (value->IsString() &&
        ParseJsDecimal({value->GetString(), value->GetStringLength()}, number)) {
        return number;
    }
    return 0;
}

bool JsonDoc::Exists(std::string_view path) const {
    return impl_ && impl_->Find(path) != nullptr;
}

bool JsonDoc::IsString(std::string_view path) const {
    const Value* value = impl_ ? impl_->Find(path) : nullptr;
    return value != nullptr && value->IsString();
}

bool JsonDoc::IsObject(std::string_view path) const {
    const Value* value = impl_ ? impl_->Find(path) : nullptr;
    return value != nullptr && value->IsObject();
}

void JsonDoc::SetText(std::string_view path, std::string_view text) {
    Impl& impl = Writable();
    std::string held(text);
    for (char& c : held) {
        if (c == '\\') {
            c = JsonWriter::kBackslashMarker;
        } else if (c == JsonWriter::kBackslashMarker) {
            c = '?'; // not UTF-8; kept from passing for a backslash
        }
    }
    Value value(held.data(), static_cast<SizeType>(held.size()), impl.doc.GetAllocator());
    impl.Store(path, value);
}

void JsonDoc::SetNumber(std::string_view path, double value) {
    Value number = StoredNumber(value);
    Writable().Store(path, number);
}

void JsonDoc::SetValue(std::string_view path, std::string_view json) {
    Impl& impl = Writable();
    Value value;
    if (impl.ParseFragment(json, value)) {
        impl.Store(path, value);
    }
}

void JsonDoc::Append(std::string_view path, std::string_view json) {
    Impl& impl = Writable();
    Value element;
    if (!impl.ParseFragment(json, element)) {
        return;
    }
    // Find gives const access only; the document itself is ours to change here.
    auto* array = const_cast<Value*>(impl.Find(path));
    if (array == nullptr || !array->IsArray()) {
        Value empty(rapidjson::kArrayType);
        if (!impl.Store(path, empty)) {
            return;
        }
        array = const_cast<Value*>(impl.Find(path));
    }
    array->PushBack(element, impl.doc.GetAllocator());
}

void JsonDoc::Remove(std::string_view path) {
    if (!impl_) {
        return;
    }
    Value* parent = nullptr;
    JsonStep last;
    if (impl_->Locate(path, parent, last) == nullptr) {
        return;
    }
    if (last.kind == JsonStep::Kind::Member) {
        // EraseMember keeps the order of the other members; RemoveMember would not.
        parent->EraseMember(parent->MemberBegin() + MemberIndex(*parent, last.name));
    } else {
        parent->Erase(parent->Begin() + last.index);
    }
}

std::string JsonDoc::Serialize() const {
    std::string out;
    if (impl_ && !impl_->noValue) {
        out.reserve(impl_->parsedSize + impl_->parsedSize / 8);
        JsonWriter(out).WriteJson(impl_->doc);
    }
    return out;
}

bool JsonDoc::HasValue() const {
    return impl_ && !impl_->noValue && !impl_->doc.IsNull();
}

} // namespace vorlane
