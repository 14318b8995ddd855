#pragma once

#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlane {

// The ground the draft scanner and the draft rewriter share: how a timeline document is
// parsed as a stream of events, never as a tree.

// The flags the document accessor parses with: any depth, numbers kept as their literals and
// converted by ourselves.
inline constexpr unsigned kDraftParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// The same for RapidJSON's recursive parser, markedly faster than the iterative one but
// needing stack per level: it takes up to kQuickParseDepth levels (drafts nest a dozen). A
// draft streamed from its file is parsed by it; one nesting deeper is read whole instead,
// where its nesting is measured before the parse (NestsDeeperThan).
inline constexpr unsigned kQuickDraftParseFlags =
    kDraftParseFlags & ~rapidjson::kParseIterativeFlag;
inline constexpr std::size_t kQuickParseDepth = 200;

// True when the text opens more than `depth` containers at once, counting brackets outside
// strings: a text held whole chooses its parser once, by this. Exact for JSON; for a text that
// is not, it is never false where the recursive parser would have gone deeper before stopping.
bool NestsDeeperThan(std::string_view text, std::size_t depth);

// The value of a JSON number literal, as the document accessor holds it; false beyond the
// double range (such a document does not parse).
bool NumberLiteralValue(std::string_view literal, double& value);

// True when a number literal lies within the double range, without converting it when that is
// plain: a literal without exponent and of fewer than 300 digits always does.
bool InDoubleRange(std::string_view literal);

// A timeline document read from its file a piece at a time through one small buffer, as a
// RapidJSON input stream: a 100 MB draft is parsed without ever being held whole, so reading
// it costs no fresh memory beyond the buffer.
//
// Every piece is checked before the parser sees it, as a document held whole is checked
// before it is parsed: UTF-8 without a zero byte (RapidJSON takes one for the end of the
// text). Control bytes need no check of their own: the block copy of strings below stops at
// every one of them and the parser refuses them (RapidJSON's own vectorised copy lets 0x1A to
// 0x1F through, which is why a text held whole is searched for them). A piece that fails
// ends the stream there (Clean() turns false), as does a read error (Failed()): the caller
// then reads the document the careful way, whole.
class DraftFileStream {
public:
    using Ch = char;

    DraftFileStream();
    ~DraftFileStream();
    DraftFileStream(const DraftFileStream&) = delete;
    DraftFileStream& operator=(const DraftFileStream&) = delete;

    // Opens the file and reads its first piece from `offset` on; false when it cannot be
    // opened. `pieceSize` is the buffer's size. With `readAhead`, a thread of the stream's
    // own reads and checks the next piece while the parser is at this one (for documents
    // of several pieces; the parse then costs little more than the parse).
    bool Open(std::string_view path, std::uint64_t offset = 0,
              std::size_t pieceSize = kDefaultPieceSize, bool readAhead = false);
    // Starts again at `offset` (the file stays open).
    void Seek(std::uint64_t offset);

    Ch Peek() const { return *cur_; }
    Ch Take() {
        const Ch c = *cur_;
        if (++cur_ == end_) {
            Refill();
        }
        return c;
    }
    // The offset in the file of the next character.
    std::size_t Tell() const { return static_cast<std::size_t>(offset_) + (cur_ - begin_); }

    // Output members of RapidJSON's stream concept; never used on an input stream.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

    // Appends the plain characters of a string ahead (up to a quote, a backslash or a control
    // character) to RapidJSON's string stack, a block at a time: strings are most of a draft.
    template <class Out> void TakePlainRun(Out& out) {
        for (;;) {
            const char* stop = PlainRunEnd(cur_);
            if (const auto n = static_cast<std::size_t>(stop - cur_); n > 0) {
                std::memcpy(out.Push(static_cast<rapidjson::SizeType>(n)), cur_, n);
                cur_ += n;
            }
            if (cur_ != end_ || eof_) {
                return;
            }
            Refill();
        }
    }

    // Steps over the white space ahead; RapidJSON's own loop takes it a call per character.
    void SkipSpaces() {
        if (static_cast<unsigned char>(*cur_) > ' ') {
            return; // the usual case: drafts are written without white space
        }
        for (;;) {
            while (*cur_ == ' ' || *cur_ == '\n' || *cur_ == '\r' || *cur_ == '\t') {
                ++cur_;
            }
            if (cur_ != end_ || eof_) {
                return;
            }
            Refill();
        }
    }

    // What is buffered ahead of the next character (empty at the end of the file).
    std::string_view Ahead() const { return {cur_, static_cast<std::size_t>(end_ - cur_)}; }
    // Every byte read so far passed the checks.
    bool Clean() const { return clean_; }
    // A read of the file failed.
    bool Failed() const { return failed_; }
    // The whole file was read (and the stream stands at its end).
    bool AtEnd() const { return eof_ && *cur_ == '\0'; }

    static constexpr std::size_t kDefaultPieceSize = std::size_t{1} << 20;

private:
    // One piece as read and checked, in a buffer of its own.
    struct Slot {
        std::unique_ptr<char[]> buffer; // kLead + pieceSize + kTrail
        std::size_t size = 0;
        bool clean = true;
        bool failed = false;
        bool last = false; // nothing follows: the end of the file, a failure or a bad byte
    };
    class Reader;

    void Refill();
    void ReadPiece(Slot& slot);
    void StartReading(std::uint64_t offset);

    // The first quote, backslash or control character from `p` on; the zero byte at end_ stops
    // it at the latest, and the padding after it keeps the 16-byte loads inside the buffer.
    static const char* PlainRunEnd(const char* p) {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control = _mm_set1_epi8(0x1F);
        for (;; p += 16) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, backslash)),
                             _mm_cmpeq_epi8(_mm_max_epu8(s, control), control));
            if (const int mask = _mm_movemask_epi8(hit); mask != 0) {
                return p + __builtin_ctz(static_cast<unsigned>(mask));
            }
        }
#else
        while (*p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) {
            ++p;
        }
        return p;
#endif
    }
    void EndHere();

    // Room before a piece for the start of a UTF-8 sequence the last piece cut off, so the
    // check sees it whole; and zero bytes after it for RapidJSON's vectorised scans.
    static constexpr std::size_t kLead = 4;
    static constexpr std::size_t kTrail = 1 + 16;

    int fd_ = -1;
    std::size_t pieceSize_ = 0;
    Slot slots_[2];
    int current_ = 0;       // the slot being parsed
    char* begin_ = nullptr; // the piece being parsed
    char* cur_ = nullptr;
    char* end_ = nullptr;
    std::uint64_t offset_ = 0; // of begin_ in the file
    bool clean_ = true;
    bool failed_ = false;
    bool eof_ = false;
    // What reading the pieces carries from one to the next (the read-ahead thread's while it
    // runs): an unfinished UTF-8 sequence at the end of the last piece, and whether the last
    // piece was read.
    char tail_[kLead] = {};
    std::size_t tailSize_ = 0;
    bool readingDone_ = false;
    std::unique_ptr<Reader> reader_;
};

} // namespace vorlane

namespace rapidjson {
// RapidJSON copies a string's plain characters in blocks only from its own memory streams; a
// draft streamed from its file gets the same.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString(
    vorlane::DraftFileStream& is,
    GenericReader<UTF8<>, UTF8<>, CrtAllocator>::StackStream<char>& os) {
    is.TakePlainRun(os);
}

template <> inline void SkipWhitespace(vorlane::DraftFileStream& is) {
    is.SkipSpaces();
}
} // namespace rapidjson
