#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/JsonDoc.h"
#include "drafts/PathCursor.h"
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
    TextMaterial, // an object in materials.texts (only the scan of references tells these apart)
};

// The members the rewrite and its scan look at, by the containers that hold them.
enum class Name { None, Tracks, Materials, Animations, Texts, Type, Segments, Id };

inline Name NameOf(Kind container, std::string_view key) {
    switch (container) {
    case Kind::Root:
        return key == "tracks" ? Name::Tracks : key == "materials" ? Name::Materials : Name::None;
    case Kind::Materials:
        return key == "material_animations" ? Name::Animations
               : key == "texts"             ? Name::Texts
                                            : Name::None;
    case Kind::Track:
        return key == "type" ? Name::Type : key == "segments" ? Name::Segments : Name::None;
    case Kind::TextMaterial:
        return key == "id" ? Name::Id : Name::None;
    default:
        return Name::None;
    }
}

// Which old text materials nothing will refer to any more, found by following the parse. A
// text material (an element of materials.texts) is left out when it is an object whose "id" is
// a string that occurs nowhere else in the document, as a string or a name, apart from the
// "id" of text materials themselves and anything inside the "segments" of the tracks that get
// new ones. Occurrences are compared by a 64-bit hash of their bytes: a collision can only
// keep a material, never drop one still in use.
class ReferenceScan {
public:
    using Role = Kind;
    using Member = Name;
    using Place = JsonPlace<Role, Member>;
    using Closed = JsonClosed<Role, Member>;

    // `everyString`: note strings of any length.
    ReferenceScan(std::size_t slots, RewriteSource& source, bool everyString)
        : textTracks_(slots), source_(source),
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

    static Member MemberOf(Role container, std::string_view name) {
        return NameOf(container, name);
    }

    bool OnKey(std::string_view name) {
        Note(name);
        if (typeCapture_) {
            typeCapture_->Key(name);
        }
        return true;
    }

    bool OnScalar(const Place& at, const Scalar& scalar) {
        const bool string = scalar.kind == Scalar::Kind::String;
        if (typeCapture_) {
            if (string) {
                Note(scalar.text);
            }
            typeCapture_->Write(scalar);
            return true;
        }
        bool ofSegments = false; // a "segments" that is no container
        if (!at.root) {
            if (at.parent == Kind::Track && at.member == Name::Type) {
                track_.typeText = string && scalar.text == "text";
            }
            ofSegments = at.parent == Kind::Track && at.member == Name::Segments;
            if (at.parent == Kind::Texts) {
                textIds_.emplace_back(); // an element that is no object has no id
            }
        }
        if (!string) {
            return true;
        }
        if (at.member == Name::Id) {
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

    bool OnOpen(const Place& at, Type type, Role& role) {
        role = Kind::Other;
        if (typeCapture_) {
            typeCapture_->Start(Opening(type));
            ++typeDepth_;
            return true;
        }
        if (at.root) {
            role = type == Type::Object ? Kind::Root : Kind::Other;
            return true;
        }
        switch (at.parent) {
        case Kind::Root:
            role = at.member == Name::Tracks && type == Type::Array       ? Kind::Tracks
                   : at.member == Name::Materials && type == Type::Object ? Kind::Materials
                                                                          : Kind::Other;
            break;
        case Kind::Materials:
            role = at.member == Name::Texts && type == Type::Array ? Kind::Texts : Kind::Other;
            break;
        case Kind::Texts:
            textIds_.emplace_back(); // an element; only an object can have an id
            role = type == Type::Object ? Kind::TextMaterial : Kind::Other;
            break;
        case Kind::Tracks:
            if (type == Type::Object) {
                role = Kind::Track;
                track_ = TrackScan();
            }
            break;
        case Kind::Track:
            if (at.member == Name::Type && type == Type::Array) {
                typeCapture_.emplace(track_.typeJson);
                typeCapture_->Start('[');
                typeDepth_ = 1;
                return true;
            }
            if (at.member == Name::Segments) {
                segmentsDepth_ = at.depth; // what follows belongs to the segments
                if (type == Type::Array) {
                    track_.segmentsFrom = at.offset;
                }
            }
            break;
        default:
            break;
        }
        return true;
    }

    bool OnClose(const Closed& closed) {
        if (typeCapture_) {
            typeCapture_->End(Closing(closed.type));
            if (--typeDepth_ == 0) {
                typeCapture_.reset();
            }
            return true;
        }
        if (segmentsDepth_ != 0 && closed.depth == segmentsDepth_) {
            segmentsDepth_ = 0;
        }
        if (closed.role == Kind::Track) {
            EndTrack();
        }
        return true;
    }

private:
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
    std::size_t longest_;           // of the strings noted
    bool longId_ = false;           // a text material's id is longer
    std::size_t segmentsDepth_ = 0; // the depth of a track's "segments" member, 0 outside
    TrackScan track_;
    std::optional<EventWriter> typeCapture_;
    int typeDepth_ = 0;
    std::vector<std::optional<std::uint64_t>> textIds_;
    HashSet referenced_;
};

} // namespace vorlane::rewrite
