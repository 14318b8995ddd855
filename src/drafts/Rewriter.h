#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drafts/DraftRewriter.h"
#include "drafts/ReferenceScan.h"
#include "drafts/RewriteEvents.h"
#include "drafts/RewriteSource.h"

namespace vorlane::rewrite {

// Why a value is being serialised on the side.
enum class Purpose {
    Keep,      // a first entry, a template for the parts
    FirstText, // the first text material: the new ones go before it
    TypeArray, // a track's "type" that is an array: its text form decides
};

// The rewrite itself: the document written as it is parsed, the parts in their places.
class Rewriter {
public:
    using Role = Kind;
    using Member = Name;
    using Place = JsonPlace<Role, Member>;
    using Closed = JsonClosed<Role, Member>;

    // Which old text materials are dropped is either known before the rewrite (`known`, per
    // material) or judged as each one ends, from the references the scan following the same parse
    // has met so far; a reference met later can prove such a judgement wrong (GuessesHold).
    Rewriter(RewriteSource& source, std::size_t slots, const std::vector<char>* known,
             const ReferenceScan* scan, DraftRewriter::Parts& parts, std::string& out,
             DraftRewriter::Sink* sink)
        : source_(source), slots_(slots), textTracks_(slots), known_(known), scan_(scan),
          parts_(parts), out_(out), writer_(out), sink_(sink) {}

    // Offers the output to the sink where all of it is final: not while a track's members
    // after its segments may still move, nor while inside a value being captured or left out.
    void Breathe() {
        if (sink_ != nullptr && !holdOutput_ && !capture_ && skipped_ == 0) {
            sink_->Take(out_);
        }
    }

    static Member MemberOf(Role container, std::string_view name) {
        return NameOf(container, name);
    }

    bool OnKey(std::string_view name) {
        if (capture_) {
            capture_->writer.Key(name);
        } else if (skipped_ == 0) {
            writer_.Key(name);
        }
        return true;
    }

    bool OnScalar(const Place& at, const Scalar& scalar) {
        if (capture_) {
            const bool ok = capture_->writer.Write(scalar);
            CaptureStep();
            return ok;
        }
        if (skipped_ > 0) {
            // Left out, but still a value the accessor must be able to read.
            return scalar.kind != Scalar::Kind::Number || InDoubleRange(scalar.text);
        }
        switch (Begin(at, std::nullopt, scalar)) {
        case Route::Write:
            return writer_.Write(scalar);
        case Route::Capture:
            return OnScalar(at, scalar);
        default:
            return scalar.kind != Scalar::Kind::Number || InDoubleRange(scalar.text);
        }
    }

    bool OnOpen(const Place& at, Type type, Role& role) {
        role = Kind::Other;
        if (capture_) {
            capture_->writer.Start(Opening(type));
            ++capture_->depth;
            return true;
        }
        if (skipped_ > 0) {
            ++skipped_;
            return true;
        }
        switch (Begin(at, type, {})) {
        case Route::Write:
            writer_.Start(Opening(type));
            role = opened_;
            break;
        case Route::Hold:
            role = opened_;
            break;
        case Route::Capture:
            return OnOpen(at, type, role);
        case Route::Skip:
            skipped_ = 1;
            break;
        }
        return true;
    }

    bool OnClose(const Closed& closed) {
        if (capture_) {
            capture_->writer.End(Closing(closed.type));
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
        switch (closed.role) {
        case Kind::Root:
            if (!closed.Has(Name::Tracks)) {
                if (slots_ > 0) {
                    writer_.Key("tracks");
                    writer_.Separate();
                    WriteAddedTracksArray();
                }
            }
            break;
        case Kind::Materials:
            // Members the parts go into but the object lacks come last, as the accessor adds them.
            if (!closed.Has(Name::Animations)) {
                writer_.Key("material_animations");
                writer_.Separate();
                parts_.Animations({}, out_);
            }
            if (!closed.Has(Name::Texts)) {
                writer_.Key("texts");
                writer_.Separate();
                WriteNewTextsArray();
            }
            break;
        case Kind::Animations:
            parts_.Animations(closed.elements > 0 ? firstAnimation_ : std::string_view(), out_);
            break;
        case Kind::Texts:
            if (closed.elements == 0) {
                WriteTextsHead(false);
            }
            break;
        case Kind::Tracks:
            for (std::size_t slot = textTracks_.TextTracks(); slot < slots_; ++slot) {
                writer_.Separate();
                parts_.AddedTrack(slot, closed.elements + slot - textTracks_.TextTracks(), out_);
            }
            break;
        case Kind::Track:
            EndTrack();
            break;
        case Kind::Segments:
            track_.segmentCount = closed.elements;
            break;
        default:
            break;
        }
        // The containers whose elements are taken care of are not written themselves.
        if (closed.role != Kind::Animations && closed.role != Kind::Segments) {
            writer_.End(Closing(closed.type));
        }
        Breathe();
        return true;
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
    Route Begin(const Place& at, std::optional<Type> type, const Scalar& scalar) {
        const Name member = at.member;
        const std::size_t index = at.index;
        opened_ = Kind::Other;
        if (at.root) {
            rootObject_ = type == Type::Object;
            opened_ = rootObject_ ? Kind::Root : Kind::Other;
            return Route::Write;
        }
        switch (at.parent) {
        case Kind::Root:
            if (member == Name::Tracks) {
                if (type == Type::Array) {
                    opened_ = Kind::Tracks;
                    return Route::Write;
                }
                if (slots_ > 0) {
                    writer_.Separate(); // tracks are added to a fresh array in its place
                    WriteAddedTracksArray();
                    return Route::Skip;
                }
            } else if (member == Name::Materials && type == Type::Object) {
                opened_ = Kind::Materials;
            }
            return Route::Write;
        case Kind::Materials:
            if (member == Name::Animations) {
                writer_.Separate(); // the new array takes this place
                if (type == Type::Array) {
                    opened_ = Kind::Animations;
                    return Route::Hold;
                }
                parts_.Animations({}, out_);
                return Route::Skip;
            }
            if (member == Name::Texts) {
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
                // again if it stays.
                judged_ = Judged{index, at.offset};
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
            if (member == Name::Type) {
                if (type == Type::Array) {
                    writer_.Separate();
                    return StartCapture(track_.typeJson, Purpose::TypeArray);
                }
                track_.typeText =
                    !type && scalar.kind == Scalar::Kind::String && scalar.text == "text";
            } else if (member == Name::Segments) {
                // Whether they are replaced depends on the type, which usually comes after.
                writer_.Separate();
                track_.hasSegments = true;
                track_.segmentsAt = out_.size();
                holdOutput_ = true; // until the segments are decided
                if (type == Type::Array) {
                    track_.segmentsArray = true;
                    track_.segmentsFrom = at.offset;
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
        const std::optional<std::size_t> slot =
            textTracks_.EndTrack(track_.typeText, track_.typeJson);
        const bool replaced = slot.has_value();
        const std::size_t count = track_.segmentsArray ? track_.segmentCount : 0;
        if (!track_.hasSegments) {
            if (replaced) {
                writer_.Key("segments");
                writer_.Separate();
                parts_.Segments(*slot, {}, out_);
            }
            return;
        }
        // The members after "segments" (JianYing writes only "type" there) move behind them.
        const std::string tail = out_.substr(track_.segmentsAt);
        out_.resize(track_.segmentsAt);
        holdOutput_ = false;
        if (replaced) {
            parts_.Segments(*slot, count > 0 ? track_.firstSegment : std::string_view(), out_);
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
    TextTrackSlots textTracks_;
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
    Kind opened_ = Kind::Other;
    std::optional<Capture> capture_;
    int skipped_ = 0; // open containers of a value left out
    std::string firstAnimation_;
    std::string firstText_;
    TrackState track_;
    DraftRewriter::Sink* sink_;
    bool holdOutput_ = false; // a track's output after its "segments" may still move
};

} // namespace vorlane::rewrite
