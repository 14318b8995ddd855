#include "drafts/DraftRewriter.h"

#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/JsonDoc.h"
#include "core/JsonReader.h"
#include "core/JsonWriter.h"
#include "drafts/JsonStream.h"
#include "support/HashSet.h"

namespace vorlane {
namespace {

// Whether a track is a text track, for the rewrite and for the scan of what stays referenced
// alike: a "type" text of "text", or a "type" array whose elements' text forms, joined by ","
// with nested ones flattened, read "text".
bool IsTextTrack(bool typeText, const std::string& typeJson) {
    if (typeJson.empty()) {
        return typeText;
    }
    JsonDoc type;
    type.Parse(typeJson);
    return type.GetText("") == "text";
}

using rapidjson::SizeType;

constexpr unsigned kParseFlags = kDraftParseFlags;
constexpr int kRecursiveDepth = static_cast<int>(kQuickParseDepth);

// True when a number literal has an exponent. (A loop: find_first_of calls memchr per
// character, which numbers, a third of a draft's values, feel.)
bool HasExponent(std::string_view literal) {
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
std::string_view JsFormOf(std::string_view literal) {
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

// One scalar as the parser hands it over.
struct Scalar {
    enum class Kind { Null, True, False, Number, String };
    Kind kind;
    std::string_view text; // the number literal or the string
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

enum class Type { Object, Array };

char Opening(Type type) {
    return type == Type::Object ? '{' : '[';
}
char Closing(Type type) {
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

// Strings longer than this are not noted as references while no text material's id is as
// long (JianYing's ids have 36 characters): they cannot name one, and the contents they are
// most of are long. A longer id makes the scan start again noting every string.
constexpr std::size_t kLongestNoted = 64;

// Every string and name of one value (within the length noted), hashed into a set.
class NameNotes : public EventRouter<NameNotes> {
public:
    NameNotes(HashSet& set, std::size_t longest) : set_(set), longest_(longest) {}
    bool OnScalar(const Scalar& scalar) {
        if (scalar.kind == Scalar::Kind::String) {
            OnKey(scalar.text);
        }
        return true;
    }
    bool OnKey(std::string_view name) {
        if (name.size() <= longest_) {
            set_.Insert(HashBytes(name));
        }
        return true;
    }
    bool OnOpen(Type) { return true; }
    bool OnClose(Type) { return true; }

private:
    HashSet& set_;
    std::size_t longest_;
};

// Where the rewrite reads the document: where the parser stands, and a value read again from
// an offset (the segments of a track that keeps its own), to be written or to have its names
// noted.
class RewriteSource {
public:
    virtual ~RewriteSource() = default;
    virtual std::size_t Tell() const = 0;
    virtual void Reread(std::size_t offset, ValueWriter& writer) = 0;
    virtual void Reread(std::size_t offset, NameNotes& notes) = 0;
};

// The document held whole in memory.
class TextSource : public RewriteSource {
public:
    TextSource(const char* text, const rapidjson::StringStream& stream)
        : text_(text), stream_(stream) {}
    std::size_t Tell() const override { return stream_.Tell(); }
    void Reread(std::size_t offset, ValueWriter& writer) override { ParseAt(offset, writer); }
    void Reread(std::size_t offset, NameNotes& notes) override { ParseAt(offset, notes); }

private:
    template <typename Handler> void ParseAt(std::size_t offset, Handler& handler) {
        rapidjson::Reader reader;
        rapidjson::StringStream stream(text_ + offset);
        reader.Parse<kParseFlags | rapidjson::kParseStopWhenDoneFlag>(stream, handler);
    }

    const char* text_;
    const rapidjson::StringStream& stream_;
};

// The document streamed from its file; a value read again comes from the file too, through a
// small buffer of its own. A read again that fails or meets a byte that is not clean makes the
// whole rewrite unusable (Spoilt()).
class FileSource : public RewriteSource {
public:
    FileSource(const std::string& path, const DraftFileStream& stream)
        : path_(path), stream_(stream) {}
    std::size_t Tell() const override { return stream_.Tell(); }
    void Reread(std::size_t offset, ValueWriter& writer) override { ParseAt(offset, writer); }
    void Reread(std::size_t offset, NameNotes& notes) override { ParseAt(offset, notes); }
    bool Spoilt() const { return spoilt_; }

private:
    template <typename Handler> void ParseAt(std::size_t offset, Handler& handler) {
        constexpr std::size_t kPiece = 64 * 1024;
        DraftFileStream stream;
        if (!stream.Open(path_, offset, kPiece)) {
            spoilt_ = true;
            return;
        }
        rapidjson::Reader reader;
        spoilt_ |= reader.Parse<kParseFlags | rapidjson::kParseStopWhenDoneFlag>(stream, handler)
                       .IsError() ||
                   !stream.Clean() || stream.Failed();
    }

    const std::string& path_;
    const DraftFileStream& stream_;
    bool spoilt_ = false;
};

// The members the rewrite looks at, as bits of the objects that hold them.
enum Member : unsigned {
    kNoMember = 0,
    kTracks = 1,
    kMaterials = 2,
    kAnimations = 4,
    kTexts = 8,
    kType = 16,
    kSegments = 32,
};

// What an open container is to the rewrite.
enum class Kind {
    Root,       // the root object
    Materials,  // its "materials" object
    Animations, // materials['material_animations'], replaced whole: not written
    Texts,      // materials.texts: new entries, then the old ones kept
    Tracks,     // the root's "tracks" array
    Track,      // an object in it
    Segments,   // a track's "segments" array: not written until the track's type is known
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

// A container the rewrite is inside (values left out are not: they only count nesting).
struct Frame {
    Kind kind;
    bool written;             // the container's brackets are in the output
    unsigned seen = 0;        // members met (objects)
    std::size_t elements = 0; // elements met (arrays)
};

// Which old text materials nothing will refer to any more, found by following the parse. A
// text material (an element of materials.texts) is left out when it is an object whose "id" is
// a string that occurs nowhere else in the document, as a string or a name, apart from the
// "id" of text materials themselves and anything inside the "segments" of the tracks that get
// new ones. Occurrences are compared by a 64-bit hash of their bytes: a collision can only
// keep a material, never drop one still in use.
class ReferenceScan : public EventRouter<ReferenceScan> {
public:
    // `recursive`: the parser followed is the recursive one, which announces an array after
    // taking its "[".
    // `everyString`: note strings of any length.
    ReferenceScan(std::size_t slots, RewriteSource& source, bool recursive, bool everyString)
        : slots_(slots), source_(source), recursive_(recursive),
          longest_(everyString ? std::string_view::npos : kLongestNoted) {}

    // False when a text material's id is longer than the strings noted: what was found then
    // does not hold.
    bool Complete() const { return !longId_; }

    // Per old text material, in order: 1 when it is to be left out. Final once the whole
    // document has been scanned.
    std::vector<char> DroppedTexts() const {
        std::vector<char> dropped(textIds_.size(), 0);
        for (std::size_t i = 0; i < textIds_.size(); ++i) {
            dropped[i] = DropsNow(i) ? 1 : 0;
        }
        return dropped;
    }

    // Whether the old text material at this index is referenced nowhere in what has been
    // scanned so far.
    bool DropsNow(std::size_t index) const {
        return index < textIds_.size() && textIds_[index] &&
               !referenced_.Contains(*textIds_[index]);
    }

    bool OnKey(std::string_view name) {
        Note(name);
        if (typeCapture_) {
            typeCapture_->Key(name);
            return true;
        }
        Frame& frame = stack_.back();
        member_ = FirstMember(frame.kind, name, frame.seen);
        idMember_ = frame.kind == Kind::Other && stack_.size() >= 2 &&
                    stack_[stack_.size() - 2].kind == Kind::Texts && !frame.idSeen && name == "id";
        if (idMember_) {
            frame.idSeen = true;
        }
        return true;
    }

    bool OnScalar(const Scalar& scalar) {
        const bool string = scalar.kind == Scalar::Kind::String;
        if (typeCapture_) {
            if (string) {
                Note(scalar.text);
            }
            typeCapture_->Write(scalar);
            return true;
        }
        const Member member = std::exchange(member_, kNoMember);
        const bool idMember = std::exchange(idMember_, false);
        bool ofSegments = false; // a "segments" that is no container
        if (!stack_.empty()) {
            Frame& parent = stack_.back();
            ++parent.elements;
            if (parent.kind == Kind::Track && member == kType) {
                track_.typeText = string && scalar.text == "text";
            }
            ofSegments = parent.kind == Kind::Track && member == kSegments;
            if (parent.kind == Kind::Texts) {
                textIds_.emplace_back(); // an element that is no object has no id
            }
        }
        if (!string) {
            return true;
        }
        if (idMember) {
            textIds_.back() = Hash(scalar.text); // the material's own id
            longId_ = longId_ || scalar.text.size() > longest_;
        } else if (ofSegments) {
            if (scalar.text.size() <= longest_) {
                track_.segmentHashes.push_back(Hash(scalar.text));
            }
        } else {
            Note(scalar.text);
        }
        return true;
    }

    bool OnOpen(Type type) {
        if (typeCapture_) {
            typeCapture_->Start(Opening(type));
            ++typeDepth_;
            return true;
        }
        const Member member = std::exchange(member_, kNoMember);
        idMember_ = false;
        Kind kind = Kind::Other;
        if (stack_.empty()) {
            kind = type == Type::Object ? Kind::Root : Kind::Other;
        } else {
            Frame& parent = stack_.back();
            ++parent.elements;
            switch (parent.kind) {
            case Kind::Root:
                kind = member == kTracks && type == Type::Array       ? Kind::Tracks
                       : member == kMaterials && type == Type::Object ? Kind::Materials
                                                                      : Kind::Other;
                break;
            case Kind::Materials:
                kind = member == kTexts && type == Type::Array ? Kind::Texts : Kind::Other;
                break;
            case Kind::Texts:
                textIds_.emplace_back(); // an element; only an object can have an id
                break;
            case Kind::Tracks:
                if (type == Type::Object) {
                    kind = Kind::Track;
                    track_ = TrackScan();
                }
                break;
            case Kind::Track:
                if (member == kType && type == Type::Array) {
                    typeCapture_.emplace(track_.typeJson);
                    typeCapture_->Start('[');
                    typeDepth_ = 1;
                    return true;
                }
                if (member == kSegments) {
                    segmentsDepth_ = stack_.size(); // what follows belongs to the segments
                    if (type == Type::Array) {
                        const std::size_t at = source_.Tell();
                        track_.segmentsFrom = recursive_ ? at - 1 : at;
                    }
                }
                break;
            default:
                break;
            }
        }
        stack_.push_back({kind});
        return true;
    }

    bool OnClose(Type type) {
        if (typeCapture_) {
            typeCapture_->End(Closing(type));
            if (--typeDepth_ == 0) {
                typeCapture_.reset();
            }
            return true;
        }
        const Frame frame = stack_.back();
        stack_.pop_back();
        if (segmentsDepth_ != 0 && stack_.size() == segmentsDepth_) {
            segmentsDepth_ = 0;
        }
        if (frame.kind == Kind::Track) {
            EndTrack();
        }
        return true;
    }

private:
    struct Frame {
        Kind kind;
        unsigned seen = 0;
        std::size_t elements = 0;
        bool idSeen = false; // a text material's first "id" was met
    };

    struct TrackScan {
        bool typeText = false;
        std::string typeJson;                     // its "type" when that is an array
        std::vector<std::uint64_t> segmentHashes; // what its "segments" hold
        // Where its "segments" array starts: read again if the track keeps it, rather than
        // noted as it passes (most segments are replaced).
        std::optional<std::size_t> segmentsFrom;
    };

    static std::uint64_t Hash(std::string_view text) { return HashBytes(text); }

    // An occurrence: inside a track's segments it counts only if the track keeps them.
    void Note(std::string_view text) {
        if (text.size() > longest_) {
            return;
        }
        if (segmentsDepth_ != 0) {
            if (!track_.segmentsFrom) {
                track_.segmentHashes.push_back(Hash(text));
            }
        } else {
            referenced_.Insert(Hash(text));
        }
    }

    // The same decision as the rewrite's: the first text tracks, one per slot, lose their
    // segments; the others keep them, and what those hold stays referenced.
    void EndTrack() {
        const bool text = IsTextTrack(track_.typeText, track_.typeJson);
        const bool replaced = text && textTracks_ < slots_;
        if (text) {
            ++textTracks_;
        }
        if (!replaced) {
            for (const std::uint64_t hash : track_.segmentHashes) {
                referenced_.Insert(hash);
            }
            if (track_.segmentsFrom) {
                NameNotes notes(referenced_, longest_);
                source_.Reread(*track_.segmentsFrom, notes);
            }
        }
        track_ = TrackScan();
    }

    std::size_t slots_;
    RewriteSource& source_;
    bool recursive_;
    std::size_t longest_; // of the strings noted
    bool longId_ = false; // a text material's id is longer
    std::vector<Frame> stack_;
    Member member_ = kNoMember;
    bool idMember_ = false;
    std::size_t segmentsDepth_ = 0; // stack size inside a track's "segments", 0 outside
    TrackScan track_;
    std::size_t textTracks_ = 0;
    std::optional<EventWriter> typeCapture_;
    int typeDepth_ = 0;
    std::vector<std::optional<std::uint64_t>> textIds_;
    HashSet referenced_;
};

// Why a value is being serialised on the side.
enum class Purpose {
    Keep,      // a first entry, a template for the parts
    FirstText, // the first text material: the new ones go before it
    TypeArray, // a track's "type" that is an array: its text form decides
};

// The rewrite itself: the document written as it is parsed, the parts in their places.
class Rewriter : public EventRouter<Rewriter> {
public:
    // With a depth limit the parser is the recursive one, and a text nesting deeper stops the
    // parse and makes TooDeep() true; without, the iterative one. Which old text materials are
    // dropped is either known before the rewrite (`known`, per material) or judged as each
    // one ends, from the references the scan following the same parse has met so far; a
    // reference met later can prove such a judgement wrong (GuessesHold).
    Rewriter(RewriteSource& source, std::size_t slots, const std::vector<char>* known,
             const ReferenceScan* scan, DraftRewriter::Parts& parts, std::string& out,
             DraftRewriter::Sink* sink, std::optional<int> depthLimit)
        : source_(source), slots_(slots), known_(known), scan_(scan), parts_(parts), out_(out),
          writer_(out), sink_(sink), depthLimit_(depthLimit) {}

    bool TooDeep() const { return tooDeep_; }

    // Offers the output to the sink where all of it is final: not while a track's members
    // after its segments may still move, nor while inside a value being captured or left out.
    void Breathe() {
        if (sink_ != nullptr && !holdOutput_ && !capture_ && skipped_ == 0) {
            sink_->Take(out_);
        }
    }

    bool OnKey(std::string_view name) {
        if (capture_) {
            capture_->writer.Key(name);
        } else if (skipped_ == 0) {
            Frame& frame = stack_.back();
            writer_.Key(name);
            member_ = FirstMember(frame.kind, name, frame.seen);
        }
        return true;
    }

    bool OnScalar(const Scalar& scalar) {
        if (capture_) {
            const bool ok = capture_->writer.Write(scalar);
            CaptureStep();
            return ok;
        }
        if (skipped_ > 0) {
            // Left out, but still a value the accessor must be able to read.
            return scalar.kind != Scalar::Kind::Number || InDoubleRange(scalar.text);
        }
        switch (Begin(std::nullopt, scalar)) {
        case Route::Write:
            return writer_.Write(scalar);
        case Route::Capture:
            return OnScalar(scalar);
        default:
            return scalar.kind != Scalar::Kind::Number || InDoubleRange(scalar.text);
        }
    }

    bool OnOpen(Type type) {
        if (depthLimit_ && ++depth_ > *depthLimit_) {
            tooDeep_ = true;
            return false;
        }
        return Open(type);
    }

    bool OnClose(Type type) {
        --depth_;
        return Close(type);
    }

    // Only an object root is rewritten: anything else has no tracks to write into.
    bool RootObject() const { return rootObject_; }

    // Whether the judgements made as the rewrite went agree with the final ones.
    bool GuessesHold(const std::vector<char>& dropped) const {
        const auto at = [](const std::vector<char>& v, std::size_t i) {
            return i < v.size() ? v[i] : 0;
        };
        for (std::size_t i = 0; i < std::max(dropped.size(), guessed_.size()); ++i) {
            if (at(dropped, i) != at(guessed_, i)) {
                return false;
            }
        }
        return true;
    }

private:
    bool Open(Type type) {
        if (capture_) {
            capture_->writer.Start(Opening(type));
            ++capture_->depth;
            return true;
        }
        if (skipped_ > 0) {
            ++skipped_;
            return true;
        }
        switch (Begin(type, {})) {
        case Route::Write:
            writer_.Start(Opening(type));
            stack_.push_back({opened_, true});
            break;
        case Route::Hold:
            stack_.push_back({opened_, false});
            break;
        case Route::Capture:
            return Open(type);
        case Route::Skip:
            skipped_ = 1;
            break;
        }
        return true;
    }

    bool Close(Type type) {
        if (capture_) {
            capture_->writer.End(Closing(type));
            --capture_->depth;
            CaptureStep();
            return true;
        }
        if (skipped_ > 0) {
            if (--skipped_ == 0 && judged_) {
                JudgeOldText();
            }
            return true;
        }
        const Frame frame = stack_.back();
        stack_.pop_back();
        switch (frame.kind) {
        case Kind::Root:
            if ((frame.seen & kTracks) == 0) {
                if (slots_ > 0) {
                    writer_.Key("tracks");
                    writer_.Separate();
                    WriteAddedTracksArray();
                }
            }
            break;
        case Kind::Materials:
            // Members the parts go into but the object lacks come last, as the accessor adds them.
            if ((frame.seen & kAnimations) == 0) {
                writer_.Key("material_animations");
                writer_.Separate();
                parts_.Animations({}, out_);
            }
            if ((frame.seen & kTexts) == 0) {
                writer_.Key("texts");
                writer_.Separate();
                WriteNewTextsArray();
            }
            break;
        case Kind::Animations:
            parts_.Animations(frame.elements > 0 ? firstAnimation_ : std::string_view(), out_);
            break;
        case Kind::Texts:
            if (frame.elements == 0) {
                WriteTextsHead(false);
            }
            break;
        case Kind::Tracks:
            for (std::size_t slot = textTracks_; slot < slots_; ++slot) {
                writer_.Separate();
                parts_.AddedTrack(slot, frame.elements + slot - textTracks_, out_);
            }
            break;
        case Kind::Track:
            EndTrack();
            break;
        case Kind::Segments:
            track_.segmentCount = frame.elements;
            break;
        default:
            break;
        }
        if (frame.written) {
            writer_.End(Closing(type));
        }
        Breathe();
        return true;
    }

    enum class Route {
        Write,   // written as it is parsed (a container opens the kind in opened_)
        Hold,    // a container whose elements the kind in opened_ takes care of, unwritten
        Capture, // serialised on the side
        Skip,    // left out: what replaces it, if anything, is written already
    };

    // A value serialised on the side instead of into the output.
    struct Capture {
        Capture(std::string& target, Purpose p) : writer(target), purpose(p) {}
        EventWriter writer;
        Purpose purpose;
        int depth = 0; // open containers inside it
    };

    // The track object being written: what decides its segments at its end.
    struct TrackState {
        bool typeText = false;
        std::string typeJson;         // its "type" when that is an array
        std::size_t segmentsAt = 0;   // where its segments go in the output
        bool hasSegments = false;     // it has a "segments" member
        bool segmentsArray = false;   // which is an array, left where it is in the text
        std::size_t segmentsFrom = 0; // whose "[" is at this offset of the text
        std::size_t segmentCount = 0; // of that array
        std::string firstSegment;     // its first element
        std::string heldSegments;     // a "segments" that is no array, serialised
    };

    // Decides what becomes of the value starting now (type: a container; none: a scalar),
    // writing what replaces it where it is replaced.
    Route Begin(std::optional<Type> type, const Scalar& scalar) {
        const Member member = std::exchange(member_, kNoMember);
        opened_ = Kind::Other;
        if (stack_.empty()) {
            rootObject_ = type == Type::Object;
            opened_ = rootObject_ ? Kind::Root : Kind::Other;
            return Route::Write;
        }
        Frame& parent = stack_.back();
        const std::size_t index = parent.elements++;
        switch (parent.kind) {
        case Kind::Root:
            if (member == kTracks) {
                if (type == Type::Array) {
                    opened_ = Kind::Tracks;
                    return Route::Write;
                }
                if (slots_ > 0) {
                    writer_.Separate(); // tracks are added to a fresh array in its place
                    WriteAddedTracksArray();
                    return Route::Skip;
                }
            } else if (member == kMaterials && type == Type::Object) {
                opened_ = Kind::Materials;
            }
            return Route::Write;
        case Kind::Materials:
            if (member == kAnimations) {
                writer_.Separate(); // the new array takes this place
                if (type == Type::Array) {
                    opened_ = Kind::Animations;
                    return Route::Hold;
                }
                parts_.Animations({}, out_);
                return Route::Skip;
            }
            if (member == kTexts) {
                if (type == Type::Array) {
                    opened_ = Kind::Texts;
                    return Route::Write;
                }
                writer_.Separate();
                WriteNewTextsArray();
                return Route::Skip;
            }
            return Route::Write;
        case Kind::Animations:
            return index == 0 ? StartCapture(firstAnimation_, Purpose::Keep) : Route::Skip;
        case Kind::Texts:
            if (index == 0) {
                return StartCapture(firstText_, Purpose::FirstText);
            }
            if (known_ != nullptr) {
                return Dropped(index) ? Route::Skip : Route::Write;
            }
            if (type == Type::Object) { // only an object can have an id
                // Left out as it passes; at its end it is judged, and written from the text
                // again if it stays. The recursive parser announces it after its "{".
                const std::size_t at = source_.Tell();
                judged_ = Judged{index, depthLimit_ ? at - 1 : at};
                return Route::Skip;
            }
            return Route::Write;
        case Kind::Tracks:
            if (type == Type::Object) {
                track_ = TrackState();
                opened_ = Kind::Track;
            }
            return Route::Write;
        case Kind::Track:
            if (member == kType) {
                if (type == Type::Array) {
                    writer_.Separate();
                    return StartCapture(track_.typeJson, Purpose::TypeArray);
                }
                track_.typeText =
                    !type && scalar.kind == Scalar::Kind::String && scalar.text == "text";
            } else if (member == kSegments) {
                // Whether they are replaced depends on the type, which usually comes after.
                writer_.Separate();
                track_.hasSegments = true;
                track_.segmentsAt = out_.size();
                holdOutput_ = true; // until the segments are decided
                if (type == Type::Array) {
                    track_.segmentsArray = true;
                    // The iterative parser announces an array before it takes the "[", the
                    // recursive one (the one with a depth limit) after.
                    const std::size_t at = source_.Tell();
                    track_.segmentsFrom = depthLimit_ ? at - 1 : at;
                    opened_ = Kind::Segments;
                    return Route::Hold;
                }
                return StartCapture(track_.heldSegments, Purpose::Keep);
            }
            return Route::Write;
        case Kind::Segments:
            return index == 0 ? StartCapture(track_.firstSegment, Purpose::Keep) : Route::Skip;
        default:
            return Route::Write;
        }
    }

    Route StartCapture(std::string& target, Purpose purpose) {
        target.clear();
        capture_.emplace(target, purpose);
        return Route::Capture;
    }

    // After each value or closing inside a capture: at its end, what the capture was for.
    void CaptureStep() {
        if (capture_->depth > 0) {
            return;
        }
        const Purpose purpose = capture_->purpose;
        capture_.reset();
        if (purpose == Purpose::FirstText) {
            WriteTextsHead(true);
        } else if (purpose == Purpose::TypeArray) {
            out_ += track_.typeJson;
        }
    }

    // The new text materials at the head of the array, then its first old one.
    void WriteTextsHead(bool hasFirst) {
        if (parts_.NewTexts(hasFirst ? firstText_ : std::string_view(), out_)) {
            writer_.MarkFilled();
        }
        if (!hasFirst || Dropped(0)) {
            return;
        }
        writer_.Separate();
        out_ += firstText_;
    }

    void WriteNewTextsArray() {
        out_ += '[';
        parts_.NewTexts({}, out_);
        out_ += ']';
    }

    void WriteAddedTracksArray() {
        out_ += '[';
        for (std::size_t slot = 0; slot < slots_; ++slot) {
            if (slot > 0) {
                out_ += ',';
            }
            parts_.AddedTrack(slot, slot, out_);
        }
        out_ += ']';
    }

    void JudgeOldText() {
        const Judged judged = *std::exchange(judged_, std::nullopt);
        if (!Dropped(judged.index)) {
            writer_.Separate();
            Reread(judged.from);
        }
    }

    // True for an old text material found referenced nowhere (so far, when judging).
    bool Dropped(std::size_t index) {
        if (known_ != nullptr) {
            return index < known_->size() && (*known_)[index] != 0;
        }
        const bool dropped = scan_->DropsNow(index);
        while (guessed_.size() <= index) { // materials end in order, so this is one step
            guessed_.push_back(0);
        }
        guessed_[index] = dropped ? 1 : 0;
        return dropped;
    }

    // The end of a track: a text track in a slot gets its new segments, any other keeps its own.
    void EndTrack() {
        const bool text = IsTextTrack(track_.typeText, track_.typeJson);
        const bool replaced = text && textTracks_ < slots_;
        const std::size_t slot = text ? textTracks_++ : 0;
        const std::size_t count = track_.segmentsArray ? track_.segmentCount : 0;
        if (!track_.hasSegments) {
            if (replaced) {
                writer_.Key("segments");
                writer_.Separate();
                parts_.Segments(slot, {}, out_);
            }
            return;
        }
        // The members after "segments" (JianYing writes only "type" there) move behind them.
        const std::string tail = out_.substr(track_.segmentsAt);
        out_.resize(track_.segmentsAt);
        holdOutput_ = false;
        if (replaced) {
            parts_.Segments(slot, count > 0 ? track_.firstSegment : std::string_view(), out_);
        } else if (track_.segmentsArray) {
            Reread(track_.segmentsFrom);
        } else {
            out_ += track_.heldSegments;
        }
        out_ += tail;
    }

    // Writes the value that starts at this offset of the text, parsing it again (the text is
    // left as it is, and the value parsed once already).
    void Reread(std::size_t offset) {
        ValueWriter writer(out_);
        source_.Reread(offset, writer);
    }

    RewriteSource& source_;
    const std::size_t slots_;
    const std::vector<char>* known_; // per old text material: left out; null when judging
    const ReferenceScan* scan_;
    std::vector<char> guessed_; // the judgements made, per old text material
    // The old text material being passed over until it is judged: its index, and where it
    // starts in the text.
    struct Judged {
        std::size_t index;
        std::size_t from;
    };
    std::optional<Judged> judged_;
    bool rootObject_ = false;
    DraftRewriter::Parts& parts_;
    std::string& out_;
    EventWriter writer_;
    std::vector<Frame> stack_;
    Member member_ = kNoMember;
    Kind opened_ = Kind::Other;
    std::optional<Capture> capture_;
    int skipped_ = 0; // open containers of a value left out
    std::string firstAnimation_;
    std::string firstText_;
    TrackState track_;
    std::size_t textTracks_ = 0; // met so far
    DraftRewriter::Sink* sink_;
    bool holdOutput_ = false; // a track's output after its "segments" may still move
    std::optional<int> depthLimit_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

// Hands the parts their hook for breathing while a rewrite runs, and takes it back after.
struct BreatheHook {
    BreatheHook(std::function<void()>& slot, Rewriter& rewriter) : slot_(slot) {
        slot_ = [&rewriter] { rewriter.Breathe(); };
    }
    ~BreatheHook() { slot_ = nullptr; }
    std::function<void()>& slot_;
};

// The scan and the rewrite following one parse: every event goes to the scan first, so that
// when an old text material ends the scan has met everything up to its end.
class ScanAndRewrite : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ScanAndRewrite> {
public:
    ScanAndRewrite(ReferenceScan& scan, Rewriter& rewriter) : scan_(scan), rewriter_(rewriter) {}

    bool Null() { return scan_.Null() && rewriter_.Null(); }
    bool Bool(bool b) { return scan_.Bool(b) && rewriter_.Bool(b); }
    bool RawNumber(const char* text, SizeType length, bool copy) {
        return scan_.RawNumber(text, length, copy) && rewriter_.RawNumber(text, length, copy);
    }
    bool String(const char* text, SizeType length, bool copy) {
        return scan_.String(text, length, copy) && rewriter_.String(text, length, copy);
    }
    bool Key(const char* name, SizeType length, bool copy) {
        return scan_.Key(name, length, copy) && rewriter_.Key(name, length, copy);
    }
    bool StartObject() { return scan_.StartObject() && rewriter_.StartObject(); }
    bool StartArray() { return scan_.StartArray() && rewriter_.StartArray(); }
    bool EndObject(SizeType members) {
        return scan_.EndObject(members) && rewriter_.EndObject(members);
    }
    bool EndArray(SizeType elements) {
        return scan_.EndArray(elements) && rewriter_.EndArray(elements);
    }

private:
    ReferenceScan& scan_;
    Rewriter& rewriter_;
};

template <typename Stream, typename Handler>
bool ParseAll(Stream& stream, Handler& handler, bool anyDepth) {
    rapidjson::Reader reader;
    return anyDepth ? !reader.Parse<kParseFlags>(stream, handler).IsError()
                    : !reader.Parse<kQuickDraftParseFlags>(stream, handler).IsError();
}

// How one pass over the document went.
struct Pass {
    bool parsed = false;
    bool tooDeep = false;
    bool rootObject = false;
    bool guessesHeld = true;
    bool scanComplete = true;  // the scan noted every string that could name a material
    std::vector<char> dropped; // what the scan found, when the pass judged as it went
};

// One parse of the document, rewriting it: with the old text materials to drop known, or
// judging them as it goes while the scan beside it finds the final answer.
template <typename Stream>
Pass RewritePass(Stream& stream, RewriteSource& source, std::size_t slots,
                 const std::vector<char>* known, DraftRewriter::Parts& parts, std::string& out,
                 DraftRewriter::Sink* sink, std::function<void()>& breathe, bool anyDepth,
                 bool everyString) {
    ReferenceScan scan(slots, source, !anyDepth, everyString);
    Rewriter rewriter(source, slots, known, known != nullptr ? nullptr : &scan, parts, out, sink,
                      anyDepth ? std::nullopt : std::optional<int>(kRecursiveDepth));
    BreatheHook hook(breathe, rewriter);
    Pass pass;
    if (known != nullptr) {
        pass.parsed = ParseAll(stream, rewriter, anyDepth);
    } else {
        ScanAndRewrite both(scan, rewriter);
        pass.parsed = ParseAll(stream, both, anyDepth);
        if (pass.parsed) {
            pass.scanComplete = scan.Complete();
            pass.dropped = scan.DroppedTexts();
            pass.guessesHeld = rewriter.GuessesHold(pass.dropped);
        }
    }
    pass.tooDeep = rewriter.TooDeep();
    pass.rootObject = rewriter.RootObject();
    return pass;
}

// The rewrite of a document read through `stream`. Usually one pass: the old text materials
// are judged as they end, and only a reference met after one of them (a later material or a
// kept track naming it) makes a second pass with the final judgement. A document nesting
// deeper than the recursive parser takes is parsed again iteratively; one whose text
// materials have ids longer than the strings noted is scanned again noting every string.
// Each time the output starts again; a sink gives up what it took through Restart(), and
// where it cannot, the caller rewrites without one (NeedsWholeText).
template <typename Stream, typename Rewind, typename Readable, typename AtEnd>
DraftRewriter::Result RewriteStream(Stream& stream, Rewind rewind, Readable readable, AtEnd atEnd,
                                    RewriteSource& source, std::size_t slots,
                                    DraftRewriter::Parts& parts, std::function<void()>& breathe,
                                    std::string& out, DraftRewriter::Sink* sink) {
    using Result = DraftRewriter::Result;
    const std::size_t start = out.size();
    std::optional<std::vector<char>> known;
    bool anyDepth = false;
    bool everyString = false;
    for (;;) {
        rewind();
        out.resize(start);
        Pass pass = RewritePass(stream, source, slots, known ? &*known : nullptr, parts, out, sink,
                                breathe, anyDepth, everyString);
        if (!readable()) {
            return Result::NotStreamable;
        }
        if (pass.tooDeep) {
            anyDepth = true;
        } else if (!pass.parsed || !atEnd() || !pass.rootObject) {
            return Result::NotJson;
        } else if (!pass.scanComplete) {
            everyString = true;
        } else if (pass.guessesHeld) {
            return Result::Rewritten;
        } else {
            known = std::move(pass.dropped);
        }
        // The sink is always told, as it may hold more than the rewrite handed it (parts made
        // on its side).
        if (sink != nullptr && !sink->Restart()) {
            return Result::NeedsWholeText; // what the sink took cannot be taken back
        }
    }
}

} // namespace

DraftRewriter::Result DraftRewriter::Rewrite(const char* text, std::size_t size, std::size_t slots,
                                             Parts& parts, std::string& out, Sink* sink) {
    // Not in place: the segments of tracks that keep theirs are read again from the text.
    // A zero-terminated stream lets RapidJSON copy strings 16 bytes at a time. A zero byte
    // inside the text ends the stream early, so the whole text must have been read.
    rapidjson::StringStream stream(text);
    TextSource source(text, stream);
    return RewriteStream(
        stream, [&] { stream = rapidjson::StringStream(text); }, [] { return true; },
        [&] { return stream.Tell() == size; }, source, slots, parts, parts.breathe_, out, sink);
}

DraftRewriter::Result DraftRewriter::RewriteFile(const std::string& path, std::size_t slots,
                                                 Parts& parts, std::string& out, Sink* sink,
                                                 std::size_t pieceSize) {
    DraftFileStream stream;
    if (!stream.Open(path, 0, pieceSize, true)) {
        return Result::NotStreamable;
    }
    FileSource source(path, stream);
    return RewriteStream(
        stream, [&] { stream.Seek(0); },
        [&] { return stream.Clean() && !stream.Failed() && !source.Spoilt(); },
        [&] { return stream.AtEnd(); }, source, slots, parts, parts.breathe_, out, sink);
}

} // namespace vorlane
