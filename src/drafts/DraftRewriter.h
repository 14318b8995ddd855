#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// What the overwrite needs to know of a timeline document before it rewrites it, as the
// document accessor sees it: the first member of a name counts, later ones are ignored; counts
// are 0 where the value is no array; entries are serialised exactly as the accessor would
// serialise them (GetText with asJson).
struct DraftLayout {
    struct TextTrack {
        std::size_t index = 0;    // position in "tracks"
        std::size_t segments = 0; // elements of its "segments"
        std::string firstSegment; // the first of them as JSON (empty when there is none)
    };

    bool parsed = false;               // the text is JSON and its root an object
    bool tracksArray = false;          // "tracks" is an array
    std::size_t trackCount = 0;        // its elements
    std::vector<TextTrack> textTracks; // the tracks whose "type" reads "text", in order
    std::size_t animationCount = 0;    // elements of materials['material_animations']
    std::string firstAnimation;
    std::size_t textCount = 0; // elements of materials.texts
    std::string firstText;
};

// Writes a timeline document again in one streaming pass, every value as the document
// accessor serialises it (compact, its escapes and number forms, member order kept), with the
// arrays an overwrite replaces taken from `Parts`: the "segments" of chosen tracks, the
// animation entries and the head of the text materials; tracks may be appended. What a
// missing member would be given is added at the end of its object, as the accessor adds a
// member it stores. Never builds the document tree: the cost is the output and one stack.
class DraftRewriter {
public:
    // The replacements, each appended to `out` as JSON text at the moment the rewrite reaches
    // its place.
    class Parts {
    public:
        virtual ~Parts() = default;
        // The whole new materials['material_animations'] array.
        virtual void Animations(std::string& out) = 0;
        // The new entries at the head of materials.texts, joined by ","; false when none.
        virtual bool NewTexts(std::string& out) = 0;
        // The whole new "segments" array of the slot-th replaced track.
        virtual void Segments(std::size_t slot, std::string& out) = 0;
        // The added-th track appended to "tracks" (an object).
        virtual void AddedTrack(std::size_t added, std::string& out) = 0;
    };

    struct Plan {
        std::vector<std::size_t> replacedTracks; // indexes in "tracks", ascending: slot order
        std::size_t droppedTexts = 0;            // old text materials left out from the head
        std::size_t addedTracks = 0;             // tracks appended to "tracks"
    };

    // Reads the layout, leaving the text as it is. The text is JSON as the accessor parses it
    // (any nesting; numbers beyond the double range, zero bytes and a byte order mark refused).
    static DraftLayout Scan(std::string_view text);

    // Appends the rewritten document to `out`, parsing `text` in place (it is overwritten).
    // False when the text is not JSON; `out` then holds an unusable part.
    static bool Rewrite(std::string& text, const Plan& plan, Parts& parts, std::string& out);
};

} // namespace vorlane
