#pragma once

#include <rapidjson/reader.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "drafts/JsonStream.h"

// The cursor's steps stay out of the parser's loop: inlined into it, they crowd it, and a
// draft's read took several per cent longer.
#if defined(__GNUC__)
#define VORLANE_CURSOR_STEP [[gnu::noinline]]
#else
#define VORLANE_CURSOR_STEP
#endif

namespace vorlane {

// One scalar as the parser hands it over.
struct JsonScalar {
    enum class Kind { Null, True, False, Number, String };
    Kind kind;
    std::string_view text; // the number literal or the string
};

enum class JsonType { Object, Array };

// Where a value stands in the document, as a path cursor tells its consumer.
template <typename Role, typename Member> struct JsonPlace {
    bool root = false;      // the document's own value: no container holds it
    Role parent{};          // the role its container was given (none at the root)
    Member member{};        // what its name makes it, when it is the first member of that name
                            // in its object (the document accessor only ever finds the first);
                            // Member{} otherwise, and for array elements
    std::size_t index = 0;  // values before it in its container
    std::size_t depth = 0;  // containers open around it
    std::size_t offset = 0; // a container's: where its opening bracket is in the document
};

// A container that has just closed.
template <typename Role, typename Member> struct JsonClosed {
    JsonType type;
    Role role;
    unsigned seen;        // a bit per member named in it
    std::size_t elements; // values met in it
    std::size_t depth;    // containers still open around it

    bool Has(Member member) const { return (seen >> static_cast<unsigned>(member) & 1u) != 0; }
};

// Follows a parse of a timeline document and tells its consumer where each value stands: the
// role of the container holding it (given by the consumer when that container opened), the
// member its name makes it, its index and depth, and for a container where it starts in the
// text. Every scan of a draft asks these questions of the same schema; the answers, and the
// quirks of the parser's event order behind them, live here once.
//
// The consumer provides:
//   using Role = ...;   using Member = ...;   (enums; Member{} is no member, values below 32)
//   Member MemberOf(Role container, std::string_view name);
//   bool OnKey(std::string_view name);
//   bool OnScalar(const Place& at, const JsonScalar& scalar);
//   bool OnOpen(const Place& at, JsonType type, Role& role);
//   bool OnClose(const Closed& closed);
// Returning false stops the parse.
template <typename Consumer, typename Stream>
class PathCursor
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PathCursor<Consumer, Stream>> {
public:
    using Role = typename Consumer::Role;
    using Member = typename Consumer::Member;
    using Place = JsonPlace<Role, Member>;
    using Closed = JsonClosed<Role, Member>;

    // `iterative`: the parse fed to the cursor is RapidJSON's iterative one. The recursive one
    // announces a container after taking its bracket (the iterative one before), and needs
    // stack per level: the cursor stops it at more than kQuickParseDepth levels (TooDeep()),
    // after which nothing it told holds.
    PathCursor(Consumer& consumer, Stream& stream, bool iterative)
        : consumer_(consumer), stream_(stream), iterative_(iterative),
          depthLimit_(iterative ? 0 : kQuickParseDepth) {
        // The frame under the root stands for no container: it is never closed.
        stack_.reserve(32);
        stack_.push_back({JsonType::Object, Role{}, 0, 0});
        top_ = &stack_.back();
    }

    bool TooDeep() const { return tooDeep_; }

    bool Null() { return Scalar(JsonScalar::Kind::Null, nullptr, 0); }
    bool Bool(bool b) {
        return Scalar(b ? JsonScalar::Kind::True : JsonScalar::Kind::False, nullptr, 0);
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        return Scalar(JsonScalar::Kind::Number, text, length);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return Scalar(JsonScalar::Kind::String, text, length);
    }
    VORLANE_CURSOR_STEP bool Key(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view name(text, length);
        Frame& frame = *top_;
        Member member = consumer_.MemberOf(frame.role, name);
        if (member != Member{}) {
            const unsigned bit = 1u << static_cast<unsigned>(member);
            if ((frame.seen & bit) != 0) {
                member = Member{};
            } else {
                frame.seen |= bit;
            }
        }
        member_ = member;
        return consumer_.OnKey(name);
    }
    bool StartObject() { return Open(JsonType::Object); }
    bool StartArray() { return Open(JsonType::Array); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

private:
    struct Frame {
        JsonType type;
        Role role;
        unsigned seen;
        std::size_t elements;
    };

    // The place of the value starting now; it counts as an element of its container. Every
    // value of a draft passes here: it is kept to a few stores.
    Place Next() {
        Frame& frame = *top_;
        Place place;
        place.root = depth_ == 0;
        place.parent = frame.role;
        place.member = member_;
        member_ = Member{};
        place.index = frame.elements++;
        place.depth = depth_;
        return place;
    }

    VORLANE_CURSOR_STEP bool Scalar(JsonScalar::Kind kind, const char* text, std::size_t length) {
        return consumer_.OnScalar(Next(), JsonScalar{kind, {text, length}});
    }

    VORLANE_CURSOR_STEP bool Open(JsonType type) {
        if (depthLimit_ != 0 && depth_ >= depthLimit_) {
            tooDeep_ = true;
            return false;
        }
        Place place = Next();
        const std::size_t at = stream_.Tell();
        place.offset = iterative_ ? at : at - 1;
        Role role{};
        if (!consumer_.OnOpen(place, type, role)) {
            return false;
        }
        stack_.push_back({type, role, 0, 0});
        top_ = &stack_.back();
        ++depth_;
        return true;
    }

    VORLANE_CURSOR_STEP bool Close() {
        const Frame frame = *top_;
        stack_.pop_back();
        top_ = &stack_.back();
        --depth_;
        return consumer_.OnClose({frame.type, frame.role, frame.seen, frame.elements, depth_});
    }

    Consumer& consumer_;
    Stream& stream_; // asked only where it stands
    bool iterative_;
    std::size_t depthLimit_;
    std::vector<Frame> stack_;
    Frame* top_; // the innermost open container's frame (the frame under the root at first)
    std::size_t depth_ = 0; // containers open
    Member member_{};
    bool tooDeep_ = false;
};

// How a parse followed by a cursor went.
struct FollowedParse {
    bool parsed = false;
    bool tooDeep = false; // the recursive parser met deeper nesting than it takes
};

// Parses the document in `stream` with these flags, a path cursor telling `consumer`.
template <unsigned Flags, typename Stream, typename Consumer>
FollowedParse FollowParse(Stream& stream, Consumer& consumer) {
    PathCursor<Consumer, Stream> cursor(consumer, stream,
                                        (Flags & rapidjson::kParseIterativeFlag) != 0);
    rapidjson::Reader reader;
    FollowedParse result;
    result.parsed = !reader.Parse<Flags>(stream, cursor).IsError();
    result.tooDeep = cursor.TooDeep();
    return result;
}

} // namespace vorlane
