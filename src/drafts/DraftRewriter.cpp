#include "drafts/DraftRewriter.h"

#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "drafts/JsonStream.h"
#include "drafts/PathCursor.h"
#include "drafts/ReferenceScan.h"
#include "drafts/RewriteSource.h"
#include "drafts/Rewriter.h"

namespace vorlane {
namespace {

using namespace rewrite;

// Hands the parts their hook for breathing while a rewrite runs, and takes it back after.
struct BreatheHook {
    BreatheHook(std::function<void()>& slot, Rewriter& rewriter) : slot_(slot) {
        slot_ = [&rewriter] { rewriter.Breathe(); };
    }
    ~BreatheHook() { slot_ = nullptr; }
    std::function<void()>& slot_;
};

// Two handlers following one parse: every event goes to the first (the scan) first, so that
// when an old text material ends the scan has met everything up to its end.
template <typename First, typename Second>
class BothFollow
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, BothFollow<First, Second>> {
public:
    BothFollow(First& first, Second& second) : first_(first), second_(second) {}

    bool Null() { return first_.Null() && second_.Null(); }
    bool Bool(bool b) { return first_.Bool(b) && second_.Bool(b); }
    bool RawNumber(const char* text, SizeType length, bool copy) {
        return first_.RawNumber(text, length, copy) && second_.RawNumber(text, length, copy);
    }
    bool String(const char* text, SizeType length, bool copy) {
        return first_.String(text, length, copy) && second_.String(text, length, copy);
    }
    bool Key(const char* name, SizeType length, bool copy) {
        return first_.Key(name, length, copy) && second_.Key(name, length, copy);
    }
    bool StartObject() { return first_.StartObject() && second_.StartObject(); }
    bool StartArray() { return first_.StartArray() && second_.StartArray(); }
    bool EndObject(SizeType members) {
        return first_.EndObject(members) && second_.EndObject(members);
    }
    bool EndArray(SizeType elements) {
        return first_.EndArray(elements) && second_.EndArray(elements);
    }

private:
    First& first_;
    Second& second_;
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
    ReferenceScan scan(slots, source, everyString);
    PathCursor<ReferenceScan, Stream> scanCursor(scan, stream, anyDepth);
    Rewriter rewriter(source, slots, known, known != nullptr ? nullptr : &scan, parts, out, sink);
    PathCursor<Rewriter, Stream> rewriteCursor(rewriter, stream, anyDepth);
    BreatheHook hook(breathe, rewriter);
    Pass pass;
    if (known != nullptr) {
        pass.parsed = ParseAll(stream, rewriteCursor, anyDepth);
    } else {
        BothFollow both(scanCursor, rewriteCursor);
        pass.parsed = ParseAll(stream, both, anyDepth);
        if (pass.parsed) {
            pass.scanComplete = scan.Complete();
            pass.dropped = scan.DroppedTexts();
            pass.guessesHeld = rewriter.GuessesHold(pass.dropped);
        }
    }
    pass.tooDeep = rewriteCursor.TooDeep() || scanCursor.TooDeep();
    pass.rootObject = rewriter.RootObject();
    return pass;
}

// The rewrite of a document read through `stream`. Usually one pass: the old text materials
// are judged as they end, and only a reference met after one of them (a later material or a
// kept track naming it) makes a second pass with the final judgement. One whose text
// materials have ids longer than the strings noted is scanned again noting every string.
// Each time the output starts again, and a sink gives up what it took through Restart().
// `anyDepth` chooses the iterative parser, for a text measured to nest deeper than the quick
// one takes; a stream, whose nesting is met only as it goes, is parsed quickly and a document
// nesting deeper is NotStreamable: it is rewritten whole, measured first.
template <typename Stream, typename Rewind, typename Readable, typename AtEnd>
DraftRewriter::Result RewriteStream(Stream& stream, Rewind rewind, Readable readable, AtEnd atEnd,
                                    RewriteSource& source, std::size_t slots,
                                    DraftRewriter::Parts& parts, std::function<void()>& breathe,
                                    std::string& out, DraftRewriter::Sink* sink, bool anyDepth) {
    using Result = DraftRewriter::Result;
    const std::size_t start = out.size();
    std::optional<std::vector<char>> known;
    bool everyString = false;
    for (;;) {
        rewind();
        out.resize(start);
        Pass pass = RewritePass(stream, source, slots, known ? &*known : nullptr, parts, out, sink,
                                breathe, anyDepth, everyString);
        if (!readable() || pass.tooDeep) {
            return Result::NotStreamable;
        }
        if (!pass.parsed || !atEnd() || !pass.rootObject) {
            return Result::NotJson;
        }
        if (!pass.scanComplete) {
            everyString = true;
        } else if (pass.guessesHeld) {
            return Result::Rewritten;
        } else {
            known = std::move(pass.dropped);
        }
        // The sink is always told, as it may hold more than the rewrite handed it (parts made
        // on its side).
        if (sink != nullptr) {
            sink->Restart();
        }
    }
}

} // namespace

DraftRewriter::Result DraftRewriter::Rewrite(const char* text, std::size_t size, std::size_t slots,
                                             Parts& parts, std::string& out, Sink* sink) {
    // Not in place: the segments of tracks that keep theirs are read again from the text.
    // A zero-terminated stream lets RapidJSON copy strings 16 bytes at a time. A zero byte
    // inside the text ends the stream early, so the whole text must have been read.
    // Held whole, the text is measured once for the parser it needs.
    rapidjson::StringStream stream(text);
    TextSource source(text);
    return RewriteStream(
        stream, [&] { stream = rapidjson::StringStream(text); }, [] { return true; },
        [&] { return stream.Tell() == size; }, source, slots, parts, parts.breathe_, out, sink,
        NestsDeeperThan({text, size}, kQuickParseDepth));
}

DraftRewriter::Result DraftRewriter::RewriteFile(const std::string& path, std::size_t slots,
                                                 Parts& parts, std::string& out, Sink* sink,
                                                 std::size_t pieceSize) {
    DraftFileStream stream;
    if (!stream.Open(path, 0, pieceSize, true)) {
        return Result::NotStreamable;
    }
    FileSource source(path);
    return RewriteStream(
        stream, [&] { stream.Seek(0); },
        [&] { return stream.Clean() && !stream.Failed() && !source.Spoilt(); },
        [&] { return stream.AtEnd(); }, source, slots, parts, parts.breathe_, out, sink, false);
}

} // namespace vorlane
