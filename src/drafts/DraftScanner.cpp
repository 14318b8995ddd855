/*
 * Turns a timeline document into a ScannedDraft during a single parse, and separately pulls the
 * "text" string out of a small JSON object. The ScanDraft overloads differ in where the text comes
 * from, and they meet in RunScan, which has FollowParse drive a ScanHandler. The handler gives
 * each container a role when it opens; role and key together pick the member a value belongs to,
 * and the value lands in the last track, segment or text material added. Arrays standing where a
 * text is expected are built up on a stack and stored when they close. A parse that fails yields
 * an empty result rather than a partial one.
 */
#include "drafts/DraftScanner.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <cstring>

#include "core/JsNumber.h"
#include "core/JsonReader.h"
#include "drafts/JsonStream.h"
#include "drafts/PathCursor.h"

namespace vorlane {
namespace {

using rapidjson::SizeType;

// What a container is to the scan.
enum class Role {
    Skip, // anything else
    Root,
    Tracks,
    Track,
    Segments,
    Segment,
    Timerange,
    Materials,
    Texts,
    Text,
    Capture,         // an array whose text form is being built
    ObjectInCapture, // an object inside such an array
};

// The members the scan takes.
enum class Member {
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

// Keeps no index of where it is: an entry is appended when its element opens, and later values
// reach it through back(). This works because nothing inside an entry's own containers appends to
// the vector that holds it.
class ScanHandler {
public:
    using Role = vorlane::Role;
    using Member = vorlane::Member;
    using Place = JsonPlace<Role, Member>;
    using Closed = JsonClosed<Role, Member>;

    ScanHandler(ScannedDraft& out, const ContentCleaning* clean = nullptr)
        : out_(out), clean_(clean) {}

    // A key has meaning only in its own container: "type" in a track is TrackType, while "type" in
    // a segment or text material gives None and its value is not stored.
    static Member MemberOf(Role container, std::string_view key) {
        switch (container) {
        case Role::Root:
            return key == "tracks"      ? Member::Tracks
                   : key == "materials" ? Member::Materials
                                        : Member::None;
        case Role::Track:
            return key == "type"       ? Member::TrackType
                   : key == "segments" ? Member::Segments
                                       : Member::None;
        case Role::Segment:
            return key == "material_id"        ? Member::MaterialId
                   : key == "target_timerange" ? Member::Timerange
                                               : Member::None;
        case Role::Timerange:
            return key == "start"      ? Member::Start
                   : key == "duration" ? Member::Duration
                                       : Member::None;
        case Role::Materials:
            return key == "texts" ? Member::Texts : Member::None;
        case Role::Text:
            return key == "id" ? Member::TextId : key == "content" ? Member::Content : Member::None;
        default:
            return Member::None;
        }
    }
    static bool OnKey(std::string_view) { return true; }

    bool OnOpen(const Place& at, JsonType type, Role& role) {
        if (at.root) {
            role = type == JsonType::Object ? Role::Root : Role::Skip; // an array has no tracks
            return true;
        }
        // Must come before the tests on member and type: an element of a captured array adds to
        // the text being built and never opens a track, segment or text.
        if (at.parent == Role::Capture) {
            if (type == JsonType::Object) {
                role = Role::ObjectInCapture;
            } else {
                role = Role::Capture; // nested arrays flatten into the outer text
                // The null target makes OnClose append this array's text to the one below it on
                // the stack, so [1,[2,3]] gives "1,2,3".
                captures_.emplace_back(nullptr);
            }
            return true;
        }
        if (type == JsonType::Object) {
            switch (at.member) {
            case Member::Materials:
                role = Role::Materials;
                return true;
            case Member::Timerange:
                role = Role::Timerange;
                return true;
            case Member::TrackType:
            case Member::MaterialId:
            case Member::TextId:
            case Member::Content:
                *TextOf(at.member) = "[object Object]";
                // The parent here is a track, segment or text material, so the next switch ends in
                // Skip and the object's own members can't change the text just stored.
                break;
            default:
                break;
            }
            switch (at.parent) {
            case Role::Tracks:
                // Appended on opening, before any member arrives, so that the track's type and
                // segments find their entry at back().
                out_.tracks.emplace_back();
                role = Role::Track;
                return true;
            case Role::Segments:
                out_.tracks.back().segments.emplace_back();
                role = Role::Segment;
                return true;
            case Role::Texts:
                out_.texts.emplace_back();
                role = Role::Text;
                return true;
            default:
                role = Role::Skip;
                return true;
            }
        }
        // Arrays from here on. "tracks" sets hasTracks only here, so an object or scalar under
        // that name leaves it false.
        switch (at.member) {
        case Member::Tracks:
            out_.hasTracks = true;
            role = Role::Tracks;
            return true;
        case Member::Segments:
            role = Role::Segments;
            return true;
        case Member::Texts:
            role = Role::Texts;
            return true;
        case Member::TrackType:
        case Member::MaterialId:
        case Member::TextId:
        case Member::Content:
            role = Role::Capture;
            // The pointer into out_ stays valid until the capture closes, since nothing inside a
            // captured array appends to tracks, segments or texts and so no vector moves its
            // strings.
            captures_.emplace_back(TextOf(at.member));
            return true;
        default:
            break;
        }
        // An array standing directly among the tracks, segments or texts gets an empty entry, so
        // in "tracks": [[], {...}] the object is still track 1.
        AddElementOf(at.parent);
        role = Role::Skip;
        return true;
    }

    bool OnClose(const Closed& closed) {
        if (closed.role == Role::ObjectInCapture) {
            AppendPiece(captures_.back(), "[object Object]");
        } else if (closed.role == Role::Text && clean_ != nullptr && *clean_) {
            // Done at the close because only then is the content final, whether "content" came
            // before or after "id". Entries made for elements that are not objects never get here
            // and keep cleaned false.
            ScannedText& text = out_.texts.back();
            text.content = (*clean_)(text.content);
            text.cleaned = true;
        } else if (closed.role == Role::Capture) {
            // Taken off the stack first, so that captures_.back() below is the enclosing array. A
            // null target arises only inside another capture, so there is one. For [1,[2,[]],null]
            // the innermost gives "", the middle "2," and the whole "1,2,,".
            Capture capture = std::move(captures_.back());
            captures_.pop_back();
            if (capture.text != nullptr) {
                *capture.text = std::move(capture.pieces);
            } else {
                AppendPiece(captures_.back(), capture.pieces);
            }
        }
        return true;
    }

    bool OnScalar(const Place& at, const JsonScalar& scalar) {
        using Kind = JsonScalar::Kind;
        if (at.root) {
            // A scalar document: still checked, holds no tracks.
            return scalar.kind != Kind::Number || InDoubleRange(scalar.text);
        }
        if (at.parent == Role::Capture) {
            std::string piece;
            if (!TextForm(scalar, piece)) {
                return false;
            }
            AppendPiece(captures_.back(), piece);
            return true;
        }
        const Member member = at.member;
        if (scalar.kind == Kind::Number) {
            // Times skip the text form and go straight into the double; a literal that can't be
            // converted fails the scan.
            if (member == Member::Start || member == Member::Duration) {
                return NumberLiteralValue(scalar.text, Time(member));
            }
            // Numbers in members the scan doesn't keep are checked as well, since one beyond the
            // double range, such as 1e400, makes the whole document count as unparsed.
            if (!InDoubleRange(scalar.text)) {
                return false;
            }
        } else if (scalar.kind == Kind::String &&
                   (member == Member::Start || member == Member::Duration)) {
            // A number spelt as a string counts as that number.
            double value = 0;
            // "1500" gives 1500; a string ParseJsDecimal refuses gives 0 and the scan goes on.
            Time(member) = ParseJsDecimal(scalar.text, value) ? value : 0;
            return true;
        }
        switch (member) {
        case Member::TrackType:
        case Member::MaterialId:
        case Member::TextId:
        case Member::Content:
            return TextForm(scalar, *TextOf(member));
        default:
            break;
        }
        // Reached by null, true or false as a time too: the container is then a time range,
        // nothing is added and the time keeps its 0.
        AddElementOf(at.parent);
        return true;
    }

private:
    // An array whose text form is being built.
    struct Capture {
        explicit Capture(std::string* target) : text(target) {}
        std::string* text;  // where the text form goes when it closes; null: into the outer one
        std::string pieces; // the elements' text forms so far
        bool first = true;  // no element yet
    };

    // Call only for the four text members; anything but the first three is taken as Content. The
    // entry exists, since these members are met only inside a track, segment or text material that
    // has been opened.
    std::string* TextOf(Member member) {
        switch (member) {
        case Member::TrackType:
            return &out_.tracks.back().type;
        case Member::MaterialId:
            return &out_.tracks.back().segments.back().materialId;
        case Member::TextId:
            return &out_.texts.back().id;
        default:
            return &out_.texts.back().content;
        }
    }

    // A non-object element of the tracks, segments or texts array still takes its position.
    void AddElementOf(Role container) {
        if (container == Role::Tracks) {
            out_.tracks.emplace_back();
        } else if (container == Role::Segments) {
            out_.tracks.back().segments.emplace_back();
        } else if (container == Role::Texts) {
            out_.texts.emplace_back();
        }
    }

    static void AppendPiece(Capture& capture, std::string_view piece) {
        // A flag rather than a test for empty pieces, because the first element's text may itself
        // be empty: [null,"a"] must give ",a", not "a".
        if (!capture.first) {
            capture.pieces.push_back(',');
        }
        capture.first = false;
        capture.pieces.append(piece);
    }

    static bool TextForm(const JsonScalar& scalar, std::string& text) {
        switch (scalar.kind) {
        case JsonScalar::Kind::Null:
            text.clear();
            return true;
        case JsonScalar::Kind::True:
            text = "true";
            return true;
        case JsonScalar::Kind::False:
            text = "false";
            return true;
        case JsonScalar::Kind::String:
            text.assign(scalar.text);
            return true;
        case JsonScalar::Kind::Number: {
            // Goes through the double, so the spelling in the document is lost: 1.50 becomes
            // "1.5".
            double value = 0;
            if (!NumberLiteralValue(scalar.text, value)) {
                return false;
            }
            text.clear();
            AppendJsNumber(text, value);
            return true;
        }
        }
        return true;
    }

    // Start and Duration are met only inside a segment's "target_timerange", so the last segment
    // of the last track is the one being read.
    double& Time(Member member) {
        ScannedSegment& segment = out_.tracks.back().segments.back();
        return member == Member::Start ? segment.start : segment.duration;
    }

    ScannedDraft& out_;
    // Innermost capture last; empty outside captured arrays.
    std::vector<Capture> captures_;
    // Not owned. Null, or pointing to an empty function, means contents are kept as read.
    const ContentCleaning* clean_;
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
        // Tested before Value() clears atText_ and sets found_. In {"text":1,"text":"a"} the
        // number has already set found_, so the string is passed over and Found() returns false.
        if (depth_ == 1 && atText_ && !found_) {
            found_ = true;
            isString_ = true;
            text_.assign(text, length);
        }
        return Value();
    }
    bool Key(const char* name, SizeType length, bool) {
        // Depth 1 is directly inside the root, so the inner key of {"a":{"text":"x"}} doesn't
        // count.
        atText_ = depth_ == 1 && std::string_view(name, length) == "text";
        return true;
    }
    bool StartObject() {
        if (depth_ == 0) {
            rootIsObject_ = true;
        }
        // Must run before the depth grows: a container under "text" is a value at depth 1 and has
        // to settle the search, or a second "text" member would be taken instead.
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

    // Meant for one call after a successful parse, as it moves the string out. `text` is left
    // alone when the result is false.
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
    ScanHandler handler(draft, clean);
    const FollowedParse parse =
        anyDepth ? FollowParse<kDraftParseFlags | ExtraFlags>(stream, handler)
                 : FollowParse<kQuickDraftParseFlags | ExtraFlags>(stream, handler);
    if (!parse.parsed) {
        // A fresh result, so tracks and texts gathered before the error don't reach the caller;
        // only tooDeep is carried over.
        ScannedDraft none;
        none.tooDeep = parse.tooDeep;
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
    // Strings are decoded over the buffer itself and reach the handler as views into it, so
    // whatever is kept has to be copied into the draft.
    rapidjson::InsituStringStream stream(text);
    return RunScan<rapidjson::kParseInsituFlag>(stream, anyDepth, nullptr);
}

ScannedDraft ScanDraft(DraftFileStream& stream, const ContentCleaning& clean) {
    // The pointer is non-null even for an empty `clean`, which is why OnClose tests the function
    // as well.
    return RunScan<0>(stream, false, &clean);
}

ScannedDraft ScanDraft(std::string& text) {
    // Has to precede data(), since reserving may move the buffer. The added capacity provides the
    // padding the buffer overload requires.
    text.reserve(text.size() + JsonReader::kScanPadding);
    return ScanDraft(text.data(), text.size());
}

bool ObjectTextMember(std::string_view json, std::string& text) {
    // The empty test comes first so that memchr never gets an empty view's null pointer. A zero
    // byte has to be refused here: the parse below would take it for the end and accept an object
    // followed by a zero and anything else.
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
    // The parse runs to the end even once "text" is found, so an object broken further on is
    // refused.
    if (reader.Parse<kDraftParseFlags>(stream, handler).IsError()) {
        return false;
    }
    return handler.Found(text);
}

} // namespace vorlane
