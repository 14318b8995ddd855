#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vorlane {

// Writes a timeline document again in one streaming pass, for the overwrite: every value as
// the document accessor serialises it (compact, its escapes and number forms, member order
// kept), with the parts an overwrite replaces taken from `Parts`: the "segments" of the first
// text tracks, the animation entries and the head of the text materials; tracks are appended
// when there are more slots than text tracks. Paths are resolved as the accessor resolves them
// (the first member of a name counts), and a member the parts go into but the object lacks is
// added at the end of that object, as the accessor adds a member it stores. Never builds the
// document tree: the cost is usually one parse, the output and the first entries.
class DraftRewriter {
public:
    // The replacements, each appended to `out` as JSON text when the rewrite reaches its place.
    // `first` is the first entry the draft held in the array being replaced, serialised as the
    // accessor would; empty when there is none.
    class Parts {
    public:
        virtual ~Parts() = default;
        // The whole new materials['material_animations'] array.
        virtual void Animations(std::string_view first, std::string& out) = 0;
        // The new entries at the head of materials.texts, joined by ","; false when none.
        virtual bool NewTexts(std::string_view first, std::string& out) = 0;
        // The whole new "segments" array of the track in this slot.
        virtual void Segments(std::size_t slot, std::string_view first, std::string& out) = 0;
        // A track object for this slot appended to "tracks", flagged with its own place.
        virtual void AddedTrack(std::size_t slot, std::size_t flag, std::string& out) = 0;

    protected:
        // Between two entries of a part: lets the rewrite hand on what it has written so far.
        void Breathe() const {
            if (breathe_) {
                breathe_();
            }
        }

    private:
        friend class DraftRewriter;
        std::function<void()> breathe_;
    };

    // Takes the rewritten text in pieces, in order, so a rewrite need not hold it whole.
    class Sink {
    public:
        virtual ~Sink() = default;
        // Offered where `out` holds only finished text: may hand it on and clear it, saying
        // true then.
        virtual bool Take(std::string& out) = 0;
        // The rewrite starts again from the beginning: forget everything taken so far.
        virtual void Restart() = 0;
    };

    enum class Result {
        Rewritten,
        NotJson,
        // RewriteFile only: the file could not be read, holds bytes that are not clean UTF-8,
        // or nests deeper than the streamed parse takes: rewrite it from its bytes held whole
        // (decoded), as Rewrite does.
        NotStreamable,
    };

    // Appends the rewritten form of the `size` bytes at `text` to `out`. The text is UTF-8 (so
    // it never holds 0xFF, the document's backslash marker), followed by a zero byte and
    // padding as a FileBuffer is; it is left as it is. The first `slots` text tracks (tracks
    // whose "type" reads "text") get new segments, slot by slot; when there are fewer, tracks
    // are added for the other slots. An old text material is left out when nothing in the
    // document refers to it any more: it is an object whose "id" string occurs nowhere else as a
    // string or a name, apart from the "id" of text materials and what the replaced "segments"
    // held; every other one stays, in order (judged from the references met before its end, and
    // written again when one met later proves that wrong). NotJson when
    // the text is not JSON with an object root as the accessor parses it (any nesting; a zero
    // byte, a byte order mark, numbers beyond the double range refused); `out` then holds an
    // unusable part, and parts may have been asked for. With a sink, the text goes to the sink
    // in pieces (the last of them left in `out`), restarted whenever the rewrite starts again.
    static Result Rewrite(const char* text, std::size_t size, std::size_t slots, Parts& parts,
                          std::string& out, Sink* sink = nullptr);

    // Same for the document in a file, streamed from it through a small buffer (and read from
    // it again where a value is written as it was) rather than held whole. The caller sees that
    // the file does not change meanwhile. NotStreamable when it cannot be read, is not clean
    // UTF-8 or nests deeper than the streamed parse takes; parts may have been asked for and
    // the sink may have taken text then.
    static Result RewriteFile(const std::string& path, std::size_t slots, Parts& parts,
                              std::string& out, Sink* sink = nullptr,
                              std::size_t pieceSize = std::size_t{1} << 20);
};

} // namespace vorlane
