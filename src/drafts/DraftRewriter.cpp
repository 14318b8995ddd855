#include "drafts/DraftRewriter.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstring>
#include <optional>
#include <utility>

#include "core/JsonDoc.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"

namespace vorlane {
namespace {

using rapidjson::SizeType;

// The flags the document accessor parses with: any depth, numbers converted by ourselves.
constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// Only literals with an exponent or of 300 characters or more can lie beyond the double range.
bool InDoubleRange(std::string_view literal) {
    if (literal.size() < 300 && literal.find_first_of("eE") == std::string_view::npos) {
        return true;
    }
    rapidjson::Value ignored;
    return JsonReader::NumberValue(literal, ignored);
}

// The members the overwrite looks at, as bits of the objects that hold them.
enum Member : unsigned {
    kNoMember = 0,
    kTracks = 1,
    kMaterials = 2,
    kAnimations = 4,
    kTexts = 8,
    kType = 16,
    kSegments = 32,
};

// The containers either pass tells apart.
enum class Kind {
    Root,       // the root object
    Tracks,     // its "tracks" array
    Track,      // an element of it (scan: every object; rewrite: a replaced track)
    Segments,   // scan: a track's "segments"
    Materials,  // the root's "materials" object
    Animations, // scan: its "material_animations"
    Texts,      // its "texts" array
    Other,
};

// The member a key names inside a container of this kind; kNoMember for others and for a
// name met before in the same object, as the accessor only ever finds the first.
Member FirstMember(Kind kind, std::string_view key, unsigned& seen) {
    Member member = kNoMember;
    switch (kind) {
    case Kind::Root:
        member = key == "tracks" ? kTracks : key == "materials" ? kMaterials : kNoMember;
        break;
    case Kind::Materials:
        member = key == "material_animations" ? kAnimations : key == "texts" ? kTexts : kNoMember;
        break;
    case Kind::Track:
        member = key == "type" ? kType : key == "segments" ? kSegments : kNoMember;
        break;
    default:
        break;
    }
    if (member == kNoMember || (seen & member) != 0) {
        return kNoMember;
    }
    seen |= member;
    return member;
}

enum class Type { Scalar, Object, Array };

// An open container of either pass.
struct Frame {
    Kind kind;
    unsigned seen = 0;        // members met (objects)
    std::size_t elements = 0; // elements met (arrays)
    std::size_t slot = 0;     // rewrite of a replaced track: its slot in the plan
};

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
            empty_.back() = false;
        }
    }

    // The open container got elements written by someone else.
    void MarkFilled() { empty_.back() = false; }

    void Null() {
        Separate();
        out_ += "null";
    }
    void Bool(bool b) {
        Separate();
        out_ += b ? "true" : "false";
    }
    bool Number(std::string_view literal) {
        Separate();
        // Integers of up to 15 digits (all below 2^53) read back as they stand; JavaScript's
        // form of any other number depends on its value.
        const std::size_t digits = literal.size() - (literal.front() == '-' ? 1 : 0);
        if (digits <= 15 && literal != "-0" &&
            literal.find_first_of(".eE") == std::string_view::npos) {
            out_.append(literal);
            return true;
        }
        rapidjson::Value number;
        if (!JsonReader::NumberValue(literal, number)) {
            return false;
        }
        json_.WriteJson(number);
        return true;
    }
    void String(std::string_view text) {
        Separate();
        json_.WriteString(text);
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
        empty_.push_back(true);
    }
    void End(char bracket) {
        out_ += bracket;
        empty_.pop_back();
    }

private:
    std::string& out_;
    JsonWriter json_;
    std::vector<bool> empty_; // per open container: nothing written in it yet
    bool afterKey_ = false;
};

// The parser's events, each routed to the value it belongs to.
template <typename Derived> class EventRouter {
public:
    bool Null() {
        return Self().Scalar([](EventWriter& w) { w.Null(); }, {});
    }
    bool Bool(bool b) {
        return Self().Scalar([b](EventWriter& w) { w.Bool(b); }, {});
    }
    bool Int(int) { return true; }
    bool Uint(unsigned) { return true; }
    bool Int64(std::int64_t) { return true; }
    bool Uint64(std::uint64_t) { return true; }
    bool Double(double) { return true; }
    bool RawNumber(const char* text, SizeType length, bool) {
        const std::string_view literal(text, length);
        return Self().Number(literal);
    }
    bool String(const char* text, SizeType length, bool) {
        const std::string_view string(text, length);
        return Self().Scalar([string](EventWriter& w) { w.String(string); }, string);
    }
    bool StartObject() { return Self().Open(Type::Object); }
    bool StartArray() { return Self().Open(Type::Array); }
    bool EndObject(SizeType) { return Self().Close(Type::Object); }
    bool EndArray(SizeType) { return Self().Close(Type::Array); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

// The first pass: where the tracks and materials are and what their first entries hold.
class LayoutScanner : public EventRouter<LayoutScanner> {
public:
    explicit LayoutScanner(DraftLayout& layout) : layout_(layout) {}

    bool Key(const char* name, SizeType length, bool) {
        if (capture_) {
            capture_->writer.Key({name, length});
            return true;
        }
        Frame& frame = stack_.back();
        member_ = FirstMember(frame.kind, {name, length}, frame.seen);
        return true;
    }

    template <typename Write> bool Scalar(Write write, std::string_view string) {
        if (capture_) {
            write(capture_->writer);
            EndCaptureAtTop();
            return true;
        }
        if (IsTrackType()) {
            track_.typeIsText = string == "text"; // only a string or an array can read "text"
        }
        Begin(Type::Scalar);
        if (capture_) {
            write(capture_->writer);
            EndCaptureAtTop();
        }
        return true;
    }

    bool Number(std::string_view literal) {
        if (capture_) {
            const bool ok = capture_->writer.Number(literal);
            EndCaptureAtTop();
            return ok;
        }
        if (IsTrackType()) {
            track_.typeIsText = false;
        }
        Begin(Type::Scalar);
        if (capture_) {
            const bool ok = capture_->writer.Number(literal);
            EndCaptureAtTop();
            return ok;
        }
        return InDoubleRange(literal);
    }

    bool Open(Type type) {
        if (capture_) {
            capture_->writer.Start(type == Type::Object ? '{' : '[');
            ++capture_->depth;
            return true;
        }
        const bool typeArray = IsTrackType() && type == Type::Array;
        if (IsTrackType()) {
            track_.typeIsText = false;
        }
        const Kind kind = Begin(type);
        if (typeArray) {
            StartCapture(track_.typeJson); // an array's text form may read "text"
        }
        if (capture_) {
            capture_->writer.Start(type == Type::Object ? '{' : '[');
            capture_->depth = 1;
            return true;
        }
        stack_.push_back({kind});
        return true;
    }

    bool Close(Type type) {
        if (capture_) {
            capture_->writer.End(type == Type::Object ? '}' : ']');
            --capture_->depth;
            EndCaptureAtTop();
            return true;
        }
        const Frame frame = stack_.back();
        stack_.pop_back();
        switch (frame.kind) {
        case Kind::Root:
            layout_.parsed = true;
            break;
        case Kind::Tracks:
            layout_.trackCount = frame.elements;
            break;
        case Kind::Track:
            EndTrack();
            break;
        case Kind::Segments:
            track_.segments = frame.elements;
            break;
        case Kind::Animations:
            layout_.animationCount = frame.elements;
            break;
        case Kind::Texts:
            layout_.textCount = frame.elements;
            break;
        default:
            break;
        }
        return true;
    }

private:
    // A value being serialised: a first entry, or a track's "type" array.
    struct Capture {
        explicit Capture(std::string& target) : writer(target) {}
        EventWriter writer;
        int depth = 0;
    };

    // The track object being read.
    struct TrackState {
        bool typeIsText = false;
        std::string typeJson; // its "type" as JSON when that is an array
        std::size_t segments = 0;
        std::string firstSegment;
    };

    bool IsTrackType() const {
        return !stack_.empty() && stack_.back().kind == Kind::Track && member_ == kType;
    }

    void StartCapture(std::string& target) {
        target.clear();
        capture_.emplace(target);
    }

    // After a value or the end of a container inside a capture: done when back at its level.
    void EndCaptureAtTop() {
        if (capture_ && capture_->depth == 0) {
            capture_.reset();
        }
    }

    // Classifies the value starting now, counting it in its container; returns what a
    // container opened here is.
    Kind Begin(Type type) {
        const Member member = std::exchange(member_, kNoMember);
        if (stack_.empty()) {
            // Only an object root makes a layout: an overwrite of anything else would write a
            // skeleton over it.
            return type == Type::Object ? Kind::Root : Kind::Other;
        }
        Frame& parent = stack_.back();
        const std::size_t index = parent.elements++;
        switch (parent.kind) {
        case Kind::Root:
            if (member == kTracks && type == Type::Array) {
                layout_.tracksArray = true;
                return Kind::Tracks;
            }
            if (member == kMaterials && type == Type::Object) {
                return Kind::Materials;
            }
            break;
        case Kind::Materials:
            if (member == kAnimations && type == Type::Array) {
                return Kind::Animations;
            }
            if (member == kTexts && type == Type::Array) {
                return Kind::Texts;
            }
            break;
        case Kind::Tracks:
            trackIndex_ = index;
            if (type == Type::Object) {
                track_ = TrackState();
                return Kind::Track;
            }
            break;
        case Kind::Track:
            if (member == kSegments && type == Type::Array) {
                return Kind::Segments;
            }
            break;
        case Kind::Segments:
            if (index == 0) {
                StartCapture(track_.firstSegment);
            }
            break;
        case Kind::Animations:
            if (index == 0) {
                StartCapture(layout_.firstAnimation);
            }
            break;
        case Kind::Texts:
            if (index == 0) {
                StartCapture(layout_.firstText);
            }
            break;
        default:
            break;
        }
        return Kind::Other;
    }

    void EndTrack() {
        bool text = track_.typeIsText;
        if (!track_.typeJson.empty()) {
            // An array reads as its elements' text forms joined by ",", nested ones flattened.
            JsonDoc type;
            type.Parse(track_.typeJson);
            text = type.GetText("") == "text";
        }
        if (text) {
            layout_.textTracks.push_back(
                {trackIndex_, track_.segments, std::move(track_.firstSegment)});
        }
    }

    DraftLayout& layout_;
    std::vector<Frame> stack_;
    Member member_ = kNoMember;
    std::optional<Capture> capture_;
    TrackState track_;
    std::size_t trackIndex_ = 0;
};

// The second pass: every value written again, the planned parts in place of the old ones.
class RewriteHandler : public EventRouter<RewriteHandler> {
public:
    RewriteHandler(const DraftRewriter::Plan& plan, DraftRewriter::Parts& parts, std::string& out)
        : plan_(plan), parts_(parts), writer_(out) {}

    bool Key(const char* name, SizeType length, bool) {
        if (skipDepth_ > 0) {
            return true;
        }
        Frame& frame = stack_.back();
        writer_.Key({name, length});
        member_ = FirstMember(frame.kind, {name, length}, frame.seen);
        return true;
    }

    template <typename Write> bool Scalar(Write write, std::string_view) {
        if (skipDepth_ == 0 && Begin(Type::Scalar).write) {
            write(writer_);
        }
        return true;
    }

    bool Number(std::string_view literal) {
        if (skipDepth_ == 0 && Begin(Type::Scalar).write) {
            return writer_.Number(literal);
        }
        return InDoubleRange(literal); // a value left out must still be one the accessor reads
    }

    bool Open(Type type) {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        const Opened opened = Begin(type);
        if (!opened.write) {
            skipDepth_ = 1;
            return true;
        }
        writer_.Start(type == Type::Object ? '{' : '[');
        stack_.push_back({opened.kind, 0, 0, opened.slot});
        if (opened.kind == Kind::Texts && parts_.NewTexts(writer_.Out())) {
            writer_.MarkFilled();
        }
        return true;
    }

    bool Close(Type type) {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        const Frame frame = stack_.back();
        stack_.pop_back();
        // Members the parts go into but the object lacks come last, as the accessor adds them.
        switch (frame.kind) {
        case Kind::Root:
            if ((frame.seen & kTracks) == 0 && plan_.addedTracks > 0) {
                writer_.Key("tracks");
                WriteAddedTracks();
            }
            break;
        case Kind::Materials:
            if ((frame.seen & kAnimations) == 0) {
                writer_.Key("material_animations");
                WriteAnimations();
            }
            if ((frame.seen & kTexts) == 0) {
                writer_.Key("texts");
                WriteTexts();
            }
            break;
        case Kind::Track:
            if ((frame.seen & kSegments) == 0) {
                writer_.Key("segments");
                WriteSegments(frame.slot);
            }
            break;
        case Kind::Tracks:
            for (std::size_t added = 0; added < plan_.addedTracks; ++added) {
                writer_.Separate();
                parts_.AddedTrack(added, writer_.Out());
            }
            break;
        default:
            break;
        }
        writer_.End(type == Type::Object ? '}' : ']');
        return true;
    }

private:
    // What becomes of a value: written (opening a container of this kind) or left out, its
    // replacement, if any, written in its place already.
    struct Opened {
        bool write = true;
        Kind kind = Kind::Other;
        std::size_t slot = 0;
    };

    Opened Begin(Type type) {
        const Member member = std::exchange(member_, kNoMember);
        Opened opened;
        if (stack_.empty()) {
            opened.kind = type == Type::Object ? Kind::Root : Kind::Other;
            return opened;
        }
        Frame& parent = stack_.back();
        const std::size_t index = parent.elements++;
        switch (parent.kind) {
        case Kind::Root:
            if (member == kTracks) {
                if (type == Type::Array) {
                    opened.kind = Kind::Tracks;
                } else if (plan_.addedTracks > 0) {
                    WriteAddedTracks(); // tracks are added to a fresh array in its place
                    opened.write = false;
                }
            } else if (member == kMaterials && type == Type::Object) {
                opened.kind = Kind::Materials;
            }
            break;
        case Kind::Materials:
            if (member == kAnimations) {
                WriteAnimations();
                opened.write = false;
            } else if (member == kTexts) {
                if (type == Type::Array) {
                    opened.kind = Kind::Texts;
                } else {
                    WriteTexts();
                    opened.write = false;
                }
            }
            break;
        case Kind::Tracks:
            if (nextSlot_ < plan_.replacedTracks.size() &&
                plan_.replacedTracks[nextSlot_] == index) {
                opened.slot = nextSlot_++;
                opened.kind = type == Type::Object ? Kind::Track : Kind::Other;
            }
            break;
        case Kind::Track:
            if (member == kSegments) {
                WriteSegments(parent.slot);
                opened.write = false;
            }
            break;
        case Kind::Texts:
            opened.write = index >= plan_.droppedTexts;
            break;
        default:
            break;
        }
        return opened;
    }

    void WriteAnimations() {
        writer_.Separate();
        parts_.Animations(writer_.Out());
    }

    void WriteTexts() {
        writer_.Separate();
        writer_.Out() += '[';
        parts_.NewTexts(writer_.Out());
        writer_.Out() += ']';
    }

    void WriteSegments(std::size_t slot) {
        writer_.Separate();
        parts_.Segments(slot, writer_.Out());
    }

    void WriteAddedTracks() {
        writer_.Separate();
        std::string& out = writer_.Out();
        out += '[';
        for (std::size_t added = 0; added < plan_.addedTracks; ++added) {
            if (added > 0) {
                out += ',';
            }
            parts_.AddedTrack(added, out);
        }
        out += ']';
    }

    const DraftRewriter::Plan& plan_;
    DraftRewriter::Parts& parts_;
    EventWriter writer_;
    std::vector<Frame> stack_;
    Member member_ = kNoMember;
    int skipDepth_ = 0; // inside a value left out: its open containers
    std::size_t nextSlot_ = 0;
};

// RapidJSON takes a zero byte for the end of the text; 0xFF is never UTF-8.
bool HasForbiddenByte(std::string_view text) {
    return std::memchr(text.data(), '\0', text.size()) != nullptr ||
           std::memchr(text.data(), JsonWriter::kBackslashMarker, text.size()) != nullptr;
}

} // namespace

DraftLayout DraftRewriter::Scan(std::string_view text) {
    DraftLayout layout;
    if (text.empty() || HasForbiddenByte(text)) {
        return layout;
    }
    LayoutScanner scanner(layout);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(text.data(), text.size());
    if (reader.Parse<kParseFlags>(stream, scanner).IsError()) {
        return DraftLayout{};
    }
    return layout;
}

bool DraftRewriter::Rewrite(std::string& text, const Plan& plan, Parts& parts, std::string& out) {
    if (text.empty() || HasForbiddenByte(text)) {
        return false;
    }
    RewriteHandler handler(plan, parts, out);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(text.data());
    return !reader.Parse<kParseFlags | rapidjson::kParseInsituFlag>(stream, handler).IsError();
}

} // namespace vorlane
