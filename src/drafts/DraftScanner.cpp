#include "drafts/DraftScanner.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <cstring>

#include "core/JsNumber.h"
#include "core/JsonReader.h"
#include "drafts/JsonStream.h"

namespace vorlane {
namespace {

using rapidjson::SizeType;

// Where the next value of the document goes.
enum class Slot {
    None,
    Tracks,
    Materials,
    Texts,
    TrackType,
    Segments,
    MaterialId,
    Timerange,
    Start,
    Duration,
    TextId,
    Content,
};

// The containers the scan is inside.
enum class Frame {
    Root,
    Tracks,
    Track,
    Segments,
    Segment,
    Timerange,
    Materials,
    Texts,
    Text,
    Capture, // an array whose text form is being built
    Skip,    // anything else
};

struct Level {
    explicit Level(Frame f) : frame(f) {}

    Frame frame;
    unsigned seen = 0;            // members already met in this object (bit per slot)
    std::string* text = nullptr;  // Capture: where the text form goes when the array closes
    std::string pieces;           // Capture: the elements' text forms so far
    bool first = true;            // Capture: no element yet
    bool objectInCapture = false; // Skip: an object inside a captured array
};

class ScanHandler {
public:
    // A depth limit of 0 takes any nesting.
    ScanHandler(ScannedDraft& out, std::size_t depthLimit, const ContentCleaning* clean = nullptr)
        : out_(out), depthLimit_(depthLimit), clean_(clean) {}

    bool TooDeep() const { return tooDeep_; }

    bool Null() { return Scalar(ScalarKind::Null, {}); }
    bool Bool(bool b) { return Scalar(b ? ScalarKind::True : ScalarKind::False, {}); }
    bool Int(int) { return true; }
    bool Uint(unsigned) { return true; }
    bool Int64(std::int64_t) { return true; }
    bool Uint64(std::uint64_t) { return true; }
    bool Double(double) { return true; }
    bool RawNumber(const char* text, SizeType length, bool) {
        return Scalar(ScalarKind::Number, {text, length});
    }
    bool String(const char* text, SizeType length, bool) {
        return Scalar(ScalarKind::String, {text, length});
    }

    bool Key(const char* name, SizeType length, bool) {
        const std::string_view key(name, length);
        Level& level = stack_.back();
        slot_ = Slot::None;
        switch (level.frame) {
        case Frame::Root:
            slot_ = key == "tracks"      ? Slot::Tracks
                    : key == "materials" ? Slot::Materials
                                         : Slot::None;
            break;
        case Frame::Track:
            slot_ = key == "type"       ? Slot::TrackType
                    : key == "segments" ? Slot::Segments
                                        : Slot::None;
            break;
        case Frame::Segment:
            slot_ = key == "material_id"        ? Slot::MaterialId
                    : key == "target_timerange" ? Slot::Timerange
                                                : Slot::None;
            break;
        case Frame::Timerange:
            slot_ = key == "start" ? Slot::Start : key == "duration" ? Slot::Duration : Slot::None;
            break;
        case Frame::Materials:
            slot_ = key == "texts" ? Slot::Texts : Slot::None;
            break;
        case Frame::Text:
            slot_ = key == "id" ? Slot::TextId : key == "content" ? Slot::Content : Slot::None;
            break;
        default:
            break;
        }
        // The accessor finds the first member of a name; later ones are ignored.
        if (slot_ != Slot::None) {
            const unsigned bit = 1u << static_cast<unsigned>(slot_);
            if (level.seen & bit) {
                slot_ = Slot::None;
            } else {
                level.seen |= bit;
            }
        }
        return true;
    }

    bool StartObject() {
        if (AtDepthLimit()) {
            return false;
        }
        if (stack_.empty()) {
            stack_.emplace_back(Frame::Root);
            return true;
        }
        const Slot slot = TakeSlot();
        Level& parent = stack_.back();
        if (parent.frame == Frame::Capture) {
            stack_.emplace_back(Frame::Skip);
            stack_.back().objectInCapture = true;
            return true;
        }
        switch (slot) {
        case Slot::Materials:
            stack_.emplace_back(Frame::Materials);
            return true;
        case Slot::Timerange:
            stack_.emplace_back(Frame::Timerange);
            return true;
        case Slot::TrackType:
        case Slot::MaterialId:
        case Slot::TextId:
        case Slot::Content:
            *TextOf(slot) = "[object Object]";
            break;
        default:
            break;
        }
        switch (parent.frame) {
        case Frame::Tracks:
            out_.tracks.emplace_back();
            stack_.emplace_back(Frame::Track);
            return true;
        case Frame::Segments:
            out_.tracks.back().segments.emplace_back();
            stack_.emplace_back(Frame::Segment);
            return true;
        case Frame::Texts:
            out_.texts.emplace_back();
            stack_.emplace_back(Frame::Text);
            return true;
        default:
            stack_.emplace_back(Frame::Skip);
            return true;
        }
    }

    bool EndObject(SizeType) {
        const Level level = std::move(stack_.back());
        stack_.pop_back();
        if (level.objectInCapture) {
            AppendPiece(stack_.back(), "[object Object]");
        } else if (level.frame == Frame::Text && clean_ != nullptr && *clean_) {
            ScannedText& text = out_.texts.back();
            text.content = (*clean_)(text.content);
            text.cleaned = true;
        }
        return true;
    }

    bool StartArray() {
        if (AtDepthLimit()) {
            return false;
        }
        if (stack_.empty()) {
            stack_.emplace_back(Frame::Skip); // an array document has no tracks
            return true;
        }
        const Slot slot = TakeSlot();
        Level& parent = stack_.back();
        if (parent.frame == Frame::Capture) {
            stack_.emplace_back(Frame::Capture); // nested arrays flatten into the outer text
            return true;
        }
        switch (slot) {
        case Slot::Tracks:
            out_.hasTracks = true;
            stack_.emplace_back(Frame::Tracks);
            return true;
        case Slot::Segments:
            stack_.emplace_back(Frame::Segments);
            return true;
        case Slot::Texts:
            stack_.emplace_back(Frame::Texts);
            return true;
        case Slot::TrackType:
        case Slot::MaterialId:
        case Slot::TextId:
        case Slot::Content:
            stack_.emplace_back(Frame::Capture);
            stack_.back().text = TextOf(slot);
            return true;
        default:
            break;
        }
        AddElementOf(parent.frame);
        stack_.emplace_back(Frame::Skip);
        return true;
    }

    bool EndArray(SizeType) {
        Level level = std::move(stack_.back());
        stack_.pop_back();
        if (level.frame == Frame::Capture) {
            if (level.text != nullptr) {
                *level.text = std::move(level.pieces);
            } else {
                AppendPiece(stack_.back(), level.pieces);
            }
        }
        return true;
    }

private:
    enum class ScalarKind { Null, True, False, Number, String };

    Slot TakeSlot() {
        const Slot slot = slot_;
        slot_ = Slot::None;
        return slot;
    }

    std::string* TextOf(Slot slot) {
        switch (slot) {
        case Slot::TrackType:
            return &out_.tracks.back().type;
        case Slot::MaterialId:
            return &out_.tracks.back().segments.back().materialId;
        case Slot::TextId:
            return &out_.texts.back().id;
        default:
            return &out_.texts.back().content;
        }
    }

    // A non-object element of the tracks, segments or texts array still takes its position.
    void AddElementOf(Frame frame) {
        if (frame == Frame::Tracks) {
            out_.tracks.emplace_back();
        } else if (frame == Frame::Segments) {
            out_.tracks.back().segments.emplace_back();
        } else if (frame == Frame::Texts) {
            out_.texts.emplace_back();
        }
    }

    static void AppendPiece(Level& capture, std::string_view piece) {
        if (!capture.first) {
            capture.pieces.push_back(',');
        }
        capture.first = false;
        capture.pieces.append(piece);
    }

    static bool TextForm(ScalarKind kind, std::string_view raw, std::string& text) {
        switch (kind) {
        case ScalarKind::Null:
            text.clear();
            return true;
        case ScalarKind::True:
            text = "true";
            return true;
        case ScalarKind::False:
            text = "false";
            return true;
        case ScalarKind::String:
            text.assign(raw);
            return true;
        case ScalarKind::Number: {
            double value = 0;
            if (!NumberLiteralValue(raw, value)) {
                return false;
            }
            text.clear();
            AppendJsNumber(text, value);
            return true;
        }
        }
        return true;
    }

    bool Scalar(ScalarKind kind, std::string_view raw) {
        if (stack_.empty()) {
            // A scalar document: still checked, holds no tracks.
            return kind != ScalarKind::Number || InDoubleRange(raw);
        }
        const Slot slot = TakeSlot();
        Level& level = stack_.back();
        if (level.frame == Frame::Capture) {
            std::string piece;
            if (!TextForm(kind, raw, piece)) {
                return false;
            }
            AppendPiece(level, piece);
            return true;
        }
        if (kind == ScalarKind::Number) {
            if (slot == Slot::Start || slot == Slot::Duration) {
                return NumberLiteralValue(raw, Time(slot));
            }
            if (!InDoubleRange(raw)) {
                return false;
            }
        } else if (kind == ScalarKind::String && (slot == Slot::Start || slot == Slot::Duration)) {
            // A number spelt as a string counts as that number.
            double value = 0;
            Time(slot) = ParseJsDecimal(raw, value) ? value : 0;
            return true;
        }
        switch (slot) {
        case Slot::TrackType:
        case Slot::MaterialId:
        case Slot::TextId:
        case Slot::Content:
            return TextForm(kind, raw, *TextOf(slot));
        default:
            break;
        }
        AddElementOf(level.frame);
        return true;
    }

    double& Time(Slot slot) {
        ScannedSegment& segment = out_.tracks.back().segments.back();
        return slot == Slot::Start ? segment.start : segment.duration;
    }

    bool AtDepthLimit() {
        tooDeep_ = depthLimit_ != 0 && stack_.size() >= depthLimit_;
        return tooDeep_;
    }

    ScannedDraft& out_;
    std::vector<Level> stack_;
    Slot slot_ = Slot::None;
    std::size_t depthLimit_;
    const ContentCleaning* clean_;
    bool tooDeep_ = false;
};

// Finds the first top-level "text" member of an object, checking the whole text is JSON.
class TextMemberHandler {
public:
    bool Null() { return Value(); }
    bool Bool(bool) { return Value(); }
    bool Int(int) { return Value(); }
    bool Uint(unsigned) { return Value(); }
    bool Int64(std::int64_t) { return Value(); }
    bool Uint64(std::uint64_t) { return Value(); }
    bool Double(double) { return Value(); }
    bool RawNumber(const char* text, SizeType length, bool) {
        return InDoubleRange({text, length}) && Value();
    }
    bool String(const char* text, SizeType length, bool) {
        if (depth_ == 1 && atText_ && !found_) {
            found_ = true;
            isString_ = true;
            text_.assign(text, length);
        }
        return Value();
    }
    bool Key(const char* name, SizeType length, bool) {
        atText_ = depth_ == 1 && std::string_view(name, length) == "text";
        return true;
    }
    bool StartObject() {
        if (depth_ == 0) {
            rootIsObject_ = true;
        }
        Value();
        ++depth_;
        return true;
    }
    bool EndObject(SizeType) {
        --depth_;
        return true;
    }
    bool StartArray() {
        Value();
        ++depth_;
        return true;
    }
    bool EndArray(SizeType) {
        --depth_;
        return true;
    }

    bool Found(std::string& text) {
        if (rootIsObject_ && isString_) {
            text = std::move(text_);
            return true;
        }
        return false;
    }

private:
    bool Value() {
        if (depth_ == 1 && atText_) {
            found_ = true; // the first "text" member decides, whatever its kind
        }
        atText_ = false;
        return true;
    }

    int depth_ = 0;
    bool rootIsObject_ = false;
    bool atText_ = false;
    bool found_ = false;
    bool isString_ = false;
    std::string text_;
};

// Runs the scan over a stream: the quick recursive parse, or any depth.
template <unsigned ExtraFlags, typename Stream>
ScannedDraft RunScan(Stream& stream, bool anyDepth, const ContentCleaning* clean) {
    ScannedDraft draft;
    ScanHandler handler(draft, anyDepth ? 0 : kQuickParseDepth, clean);
    rapidjson::Reader reader;
    const bool failed =
        anyDepth ? reader.Parse<kDraftParseFlags | ExtraFlags>(stream, handler).IsError()
                 : reader.Parse<kQuickDraftParseFlags | ExtraFlags>(stream, handler).IsError();
    if (failed) {
        ScannedDraft none;
        none.tooDeep = handler.TooDeep();
        return none;
    }
    draft.parsed = true;
    return draft;
}

} // namespace

ScannedDraft ScanDraft(char* text, std::size_t size, bool clean, bool anyDepth) {
    // A zero byte ends RapidJSON's stream early; 0xFF is never UTF-8. Neither is JSON here.
    if (size == 0 ||
        (!clean && (std::memchr(text, '\0', size) != nullptr ||
                    std::memchr(text, '\xFF', size) != nullptr)) ||
        JsonReader::HasUnscannedControl({text, size})) {
        return {};
    }
    rapidjson::InsituStringStream stream(text);
    return RunScan<rapidjson::kParseInsituFlag>(stream, anyDepth, nullptr);
}

ScannedDraft ScanDraft(DraftFileStream& stream, bool anyDepth, const ContentCleaning& clean) {
    return RunScan<0>(stream, anyDepth, &clean);
}

ScannedDraft ScanDraft(std::string& text) {
    text.reserve(text.size() + JsonReader::kScanPadding);
    return ScanDraft(text.data(), text.size());
}

bool ObjectTextMember(std::string_view json, std::string& text) {
    if (json.empty() || std::memchr(json.data(), '\0', json.size()) != nullptr ||
        std::memchr(json.data(), '\xFF', json.size()) != nullptr ||
        JsonReader::HasUnscannedControl(json)) {
        return false;
    }
    // A zero-terminated, padded copy lets RapidJSON scan its strings 16 bytes at a time.
    std::string copy;
    copy.reserve(json.size() + JsonReader::kScanPadding);
    copy.assign(json);
    TextMemberHandler handler;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(copy.c_str());
    if (reader.Parse<kDraftParseFlags>(stream, handler).IsError()) {
        return false;
    }
    return handler.Found(text);
}

} // namespace vorlane
