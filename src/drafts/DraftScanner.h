#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// What the reader needs of a timeline document, gathered in one streaming pass: every track's
// type and segments, and every text material's id and content. Values are kept the way the
// document's accessor would give them: texts in their text form (strings as themselves, numbers
// in JavaScript's form, arrays joined by ",", objects as "[object Object]"), times as numbers;
// the first of two members with the same name counts.
struct ScannedSegment {
    double start = 0;
    double duration = 0;
    std::string materialId;
};

struct ScannedTrack {
    std::string type;
    std::vector<ScannedSegment> segments; // empty when "segments" is missing or not an array
};

struct ScannedText {
    std::string id;
    std::string content;
    bool cleaned = false; // content holds what the scan's cleaner made of it
};

struct ScannedDraft {
    bool parsed = false;    // the whole text is JSON
    bool tooDeep = false;   // a quick scan met deeper nesting than it takes: nothing is known
    bool hasTracks = false; // the root object's "tracks" is an array, as a timeline's is
    std::vector<ScannedTrack> tracks;
    std::vector<ScannedText> texts;
};

// Scans a document's text, parsing it in place (the text is overwritten). Never builds the
// document tree: a 100 MB draft costs one pass and the size of what is kept. A text that is
// not JSON (or holds a zero byte or a number beyond the double range) gives parsed = false and
// nothing else.
ScannedDraft ScanDraft(std::string& text);

// Same over a zero-terminated buffer of `size` bytes (text[size] is 0), overwritten; at least
// JsonReader::kScanPadding bytes must be allocated after the terminator. `clean` says the
// caller has checked the text with IsCleanUtf8, sparing a pass over it. Without `anyDepth` the
// scan is quicker but stops at nesting deeper than a couple of hundred levels, with tooDeep
// set; the text is then overwritten in part, and a fresh copy must be scanned with anyDepth.
ScannedDraft ScanDraft(char* text, std::size_t size, bool clean = false, bool anyDepth = true);

// Same over a document streamed from its file, by the quick parse: a document nesting deeper
// than that takes gives tooDeep, and is to be read whole (its text measured for the parser it
// needs) rather than streamed again. The caller checks the stream afterwards: a result counts
// only when the stream stayed clean, read the whole file and did not fail. With `clean`, each
// text material's content is replaced by what it makes of it as soon as the material is read
// (cleaned set), so a draft's contents are never held whole.
class DraftFileStream;
using ContentCleaning = std::function<std::string(std::string_view)>;
ScannedDraft ScanDraft(DraftFileStream& stream, const ContentCleaning& clean = {});

// When `json` is a JSON object whose first "text" member is a string, puts that string into
// `text` and returns true (JianYing 5.x and CapCut store subtitle contents so).
bool ObjectTextMember(std::string_view json, std::string& text);

} // namespace vorlane
