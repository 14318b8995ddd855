#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/JsonDoc.h"
#include "drafts/RewriteEvents.h"
#include "drafts/RewriteSource.h"
#include "support/HashSet.h"

namespace vorlane::rewrite {

// Whether a track is a text track, for the rewrite and for the scan of what stays referenced
// alike: a "type" text of "text", or a "type" array whose elements' text forms, joined by ","
// with nested ones flattened, read "text".
inline bool IsTextTrack(bool typeText, const std::string& typeJson) {
    if (typeJson.empty()) {
        return typeText;
    }
    JsonDoc type;
    type.Parse(typeJson);
    return type.GetText("") == "text";
}

// Which tracks get new segments, decided once for the rewrite and for the scan of what stays
// referenced alike: the first text tracks in document order, one per slot; every other track
// keeps its own.
class TextTrackSlots {
public:
    explicit TextTrackSlots(std::size_t slots) : slots_(slots) {}

    // A track ends: the slot whose segments it gets, or nothing when it keeps its own.
    std::optional<std::size_t> EndTrack(bool typeText, const std::string& typeJson) {
        if (!IsTextTrack(typeText, typeJson)) {
            return std::nullopt;
        }
        const std::size_t slot = textTracks_++;
        return slot < slots_ ? std::optional<std::size_t>(slot) : std::nullopt;
    }

    // The text tracks met so far.
    std::size_t TextTracks() const { return textTracks_; }

private:
    std::size_t slots_;
    std::size_t textTracks_ = 0;
};

// Strings longer than this are not noted as references while no text material's id is as
// long (JianYing's ids have 36 characters): they cannot name one, and the contents they are
// most of are long. A longer id makes the scan start again noting every string.
constexpr std::size_t kLongestNoted = 64;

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
inline Member FirstMember(Kind kind, std::string_view key, unsigned& seen) {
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
        : textTracks_(slots), source_(source), recursive_(recursive),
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
                        track_.segmentsFrom = source_.OpenedAt(recursive_);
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

    // A track that keeps its segments keeps what they hold referenced.
    void EndTrack() {
        if (!textTracks_.EndTrack(track_.typeText, track_.typeJson)) {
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

    TextTrackSlots textTracks_;
    RewriteSource& source_;
    bool recursive_;
    std::size_t longest_; // of the strings noted
    bool longId_ = false; // a text material's id is longer
    std::vector<Frame> stack_;
    Member member_ = kNoMember;
    bool idMember_ = false;
    std::size_t segmentsDepth_ = 0; // stack size inside a track's "segments", 0 outside
    TrackScan track_;
    std::optional<EventWriter> typeCapture_;
    int typeDepth_ = 0;
    std::vector<std::optional<std::uint64_t>> textIds_;
    HashSet referenced_;
};

} // namespace vorlane::rewrite
