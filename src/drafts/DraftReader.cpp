#include "drafts/DraftReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/JsonReader.h"
#include "core/RegexText.h"
#include "core/SnapshotLine.h"
#include "core/SubtitleText.h"
#include "core/TextCut.h"
#include "core/TimeText.h"
#include "drafts/DraftScanner.h"
#include "drafts/JsonStream.h"
#include "support/Encoding.h"
#include "support/FileBuffer.h"
#include "support/Files.h"

namespace vorlane {
namespace {

// True when the text, after leading blanks, starts with c.
bool StartsWithChar(std::string_view text, char c) {
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
            continue;
        }
        return ch == c;
    }
    return false;
}

std::string JoinLines(std::string_view text) {
    std::string out;
    bool first = true;
    for (const auto line : CutText(text, "\n")) {
        if (!first) {
            out.append(kLineBreakMarker);
        }
        out.append(line);
        first = false;
    }
    return out;
}

// Length of the UTF-8 character at the start of text and its code point; a byte that starts
// no well-formed character counts alone (as a character that is not white space).
std::size_t NextCharacter(std::string_view text, char32_t& cp) {
    const std::size_t len = DecodeUtf8Char(text, cp);
    if (len == 0) {
        cp = 0xDC00 + static_cast<unsigned char>(text[0]); // as the regex engine holds it
        return 1;
    }
    return len;
}

} // namespace

std::string RemoveMarkupTags(std::string_view text) {
    // The tag pattern (<[ \S]*?>): from a "<", everything up to the first ">", provided no
    // white space other than the plain space stands between them (Unicode's white space, as
    // the regular-expression engine's \s knows it).
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        std::size_t i = at + 1;
        bool closed = false;
        while (i < text.size()) {
            if (text[i] == '>') {
                closed = true;
                break;
            }
            char32_t cp = 0;
            const std::size_t len = NextCharacter(text.substr(i), cp);
            if (cp != U' ' && IsRegexSpace(cp)) {
                break;
            }
            i += len;
        }
        if (closed) {
            out.append(text.substr(copied, at - copied));
            copied = i + 1;
            at = text.find('<', copied);
        } else {
            at = text.find('<', at + 1);
        }
    }
    out.append(text.substr(copied));
    return out;
}

std::vector<std::string_view> BracketedParts(std::string_view text) {
    // The bracket pattern \[([^\[\]]+)\]: a "[", at least one character that is no bracket,
    // then "]"; the search goes on after each match.
    std::vector<std::string_view> parts;
    std::size_t at = text.find('[');
    while (at != std::string_view::npos) {
        const std::size_t stop = text.find_first_of("[]", at + 1);
        if (stop != std::string_view::npos && text[stop] == ']' && stop > at + 1) {
            parts.push_back(text.substr(at + 1, stop - at - 1));
            at = text.find('[', stop + 1);
        } else {
            at = text.find('[', at + 1);
        }
    }
    return parts;
}

std::int64_t MicrosFromDouble(double value) {
    if (!std::isfinite(value) || value <= 0) {
        return 0;
    }
    if (value >= 9.0e18) {
        return static_cast<std::int64_t>(9.0e18);
    }
    return static_cast<std::int64_t>(value);
}

ContentCleaner::ContentCleaner() = default;

ContentCleaner::~ContentCleaner() = default;

std::string ContentCleaner::VisibleText(std::string_view content) {
    // JianYing 5.x and CapCut store {"styles":[…],"text":"…"}: its "text" is the subtitle.
    // Cleaning it as markup would leave the digits of its style arrays.
    std::string text;
    if (StartsWithChar(content, '{') && ObjectTextMember(content, text)) {
        return text;
    }
    // Markup: the tags go, and when there are bracketed parts, they alone make the text.
    text = RemoveMarkupTags(content);
    const auto parts = BracketedParts(text);
    if (!parts.empty()) {
        std::string joined;
        for (const auto part : parts) {
            joined.append(part);
        }
        return joined;
    }
    return text;
}

std::string ContentCleaner::Clean(std::string_view content) {
    return JoinLines(VisibleText(content));
}

namespace {

// What a document's text looks like before it is parsed (the scan overwrites it).
enum class TextShape {
    Blank,     // nothing but white space
    Json,      // opens an object or an array: JSON, whole or broken off
    Encrypted, // one base64 block, as JianYing 6+ writes its encrypted documents
    Other,     // anything else: random bytes, some other file
};

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Base64 only (line breaks allowed, "=" padding only at the end), a whole number of 4-character
// groups, and long enough to be more than a word.
bool LooksEncrypted(std::string_view text) {
    std::size_t chars = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (c == '=') {
            ++padding;
        } else if (padding > 0 || !IsBase64Char(c)) {
            return false;
        }
        ++chars;
    }
    return chars >= 16 && padding <= 2 && chars % 4 == 0;
}

TextShape ShapeOf(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return TextShape::Blank;
    }
    if (text[first] == '{' || text[first] == '[') {
        return TextShape::Json;
    }
    return LooksEncrypted(text) ? TextShape::Encrypted : TextShape::Other;
}

DraftReadResult Failed(ReadOutcome outcome, std::string_view report, const std::string& messageHead,
                       ReportSink& reports) {
    DraftReadResult result;
    result.outcome = outcome;
    reports.Report(messageHead + std::string(report));
    return result;
}

// The tracks of a scanned document, with the reports of the read.
DraftReadResult TracksOfScan(const ScannedDraft& draft, TextShape shape,
                             const std::string& messageHead, ReportSink& reports) {
    DraftReadResult result;
    if (shape == TextShape::Blank) {
        return Failed(ReadOutcome::Unreadable, kReadEmpty, messageHead, reports);
    }
    if (!draft.parsed) {
        switch (shape) {
        case TextShape::Encrypted:
            return Failed(ReadOutcome::Encrypted, kReadEncrypted, messageHead, reports);
        case TextShape::Json:
            return Failed(ReadOutcome::Damaged, kReadDamaged, messageHead, reports);
        default:
            return Failed(ReadOutcome::NotADraft, kReadNotADraft, messageHead, reports);
        }
    }
    if (!draft.hasTracks) {
        return Failed(ReadOutcome::NotADraft, kReadNotADraft, messageHead, reports);
    }

    std::vector<const ScannedTrack*> textTracks;
    for (const ScannedTrack& track : draft.tracks) {
        if (track.type == "text") {
            textTracks.push_back(&track);
        }
    }
    if (textTracks.empty()) {
        result.outcome = ReadOutcome::NoTracks;
        reports.Report(messageHead + std::string(kReadNoSubtitles));
        return result;
    }

    // The first text material of each id, for pairing segments with their material.
    std::unordered_map<std::string_view, std::size_t> materialIndex;
    materialIndex.reserve(draft.texts.size());
    for (std::size_t k = 0; k < draft.texts.size(); ++k) {
        if (!draft.texts[k].id.empty()) {
            materialIndex.emplace(draft.texts[k].id, k);
        }
    }

    result.outcome = ReadOutcome::Tracks;
    result.store.Resize(static_cast<int>(textTracks.size()));
    ContentCleaner cleaner;
    std::size_t k = 0; // counts text segments across all text tracks
    for (std::size_t t = 0; t < textTracks.size(); ++t) {
        const int trackNumber = static_cast<int>(t) + 1;
        const auto& segments = textTracks[t]->segments;
        const int count = static_cast<int>(segments.size());
        const std::string trackHead = messageHead + "  字幕轨" + std::to_string(trackNumber);
        std::string snapshot;
        for (int j = 1; j <= count; ++j, ++k) {
            const ScannedSegment& segment = segments[static_cast<std::size_t>(j - 1)];
            const std::int64_t start = MicrosFromDouble(segment.start);
            const std::int64_t duration = MicrosFromDouble(segment.duration);
            const std::int64_t end = duration > std::numeric_limits<std::int64_t>::max() - start
                                         ? std::numeric_limits<std::int64_t>::max()
                                         : start + duration;

            // The segment's own material_id names its text; the running position is the
            // fallback for segments without one.
            std::size_t material = k;
            if (!segment.materialId.empty()) {
                const auto found = materialIndex.find(segment.materialId);
                if (found != materialIndex.end()) {
                    material = found->second;
                }
            }
            const ScannedText* text =
                material < draft.texts.size() ? &draft.texts[material] : nullptr;
            std::string cleanedHere;
            if (text == nullptr || !text->cleaned) {
                cleanedHere = cleaner.Clean(text != nullptr ? text->content : "");
            }
            AppendSnapshotLine(snapshot, FormatTimeText(start), FormatTimeText(end),
                               text != nullptr && text->cleaned ? text->content : cleanedHere);
            const std::string step = std::to_string(j) + "/ " + std::to_string(count) + "]";
            if (j < count) {
                snapshot.append("\r\n");
                reports.ReportProgress(trackHead + "解析中[ " + step);
            } else {
                // The end of a track is an outcome, not a step: it stays visible and the CLI
                // prints it.
                reports.Report(trackHead + "解析成功！[ " + step);
            }
        }
        result.store.Set(trackNumber, std::move(snapshot));
    }
    return result;
}

} // namespace

namespace {

// The tracks of a document held whole, scanned in place (`clean`: known to be clean UTF-8) by
// the quick parser unless it nests deeper than that takes. `release` lets the text go before
// the tracks are built.
template <typename Release>
DraftReadResult TracksOfText(char* text, std::size_t size, bool clean, Release release,
                             const std::string& messageHead, ReportSink& reports) {
    const std::string_view view(text, size);
    const TextShape shape = ShapeOf(view);
    // One streaming pass gathers the tracks and text materials; the document tree is never
    // built, so a 100 MB draft costs little more than reading it.
    const ScannedDraft draft =
        ScanDraft(text, size, clean, NestsDeeperThan(view, kQuickParseDepth));
    release();
    return TracksOfScan(draft, shape, messageHead, reports);
}

} // namespace

DraftReadResult ExtractTracks(std::string documentText, const std::string& messageHead,
                              ReportSink& reports) {
    documentText.reserve(documentText.size() + JsonReader::kScanPadding);
    return TracksOfText(
        documentText.data(), documentText.size(), false,
        [&documentText] { std::string().swap(documentText); }, messageHead, reports);
}

DraftReadResult ReadDraftFile(const std::string& path, const std::string& messageHead,
                              ReportSink& reports) {
    // A draft is streamed from its file through a small buffer, by the quick parse: holding
    // 100 MB at once would cost more in fresh memory than the parse itself.
    {
        DraftFileStream stream;
        if (!stream.Open(path, 0, DraftFileStream::kDefaultPieceSize, true)) {
            return Failed(ReadOutcome::Unreadable, kReadMissing, messageHead, reports);
        }
        const std::string_view ahead = stream.Ahead();
        const std::size_t first = ahead.find_first_not_of(" \t\r\n");
        if (first != std::string_view::npos && ahead[first] == '{') {
            // Contents are cleaned as they are read: a draft's styles never pile up.
            ContentCleaner cleaner;
            const ScannedDraft draft = ScanDraft(
                stream, [&cleaner](std::string_view content) { return cleaner.Clean(content); });
            if (draft.parsed && stream.Clean() && !stream.Failed() && stream.AtEnd()) {
                return TracksOfScan(draft, TextShape::Json, messageHead, reports);
            }
        }
    }
    // Anything else (not a JSON object, not clean UTF-8, nesting deeper than the quick parse
    // takes, damaged) is read whole and judged there, the careful way: clean UTF-8 in the
    // buffer it was read into, anything else decoded into a fresh text first (cut at the zero
    // byte, bad bytes replaced); the text's nesting is measured first, so it is parsed once.
    auto buffer = FileBuffer::Read(path);
    if (!buffer) {
        return Failed(ReadOutcome::Unreadable, kReadMissing, messageHead, reports);
    }
    if (IsCleanUtf8(buffer->view())) {
        return TracksOfText(
            buffer->data(), buffer->size(), true, [&buffer] { buffer.reset(); }, messageHead,
            reports);
    }
    std::string decoded = Utf8ToText(buffer->view());
    buffer.reset();
    return ExtractTracks(std::move(decoded), messageHead, reports);
}

TrackRange ApplyReadResult(DraftReadResult&& result, SourceState& state, SubtitleList& list) {
    state.store = std::move(result.store);
    TrackRange range;
    if (state.store.Count() == 0) {
        state.currentTrack = 0;
        list.Clear();
        return range;
    }
    state.currentTrack = 1;
    range = {1, state.store.Count(), 1};
    list.LoadTrack(state.store.Get(1));
    return range;
}

TrackRange ReadSubtitles(SourceKind kind, const std::string& path, SourceState& state,
                         SubtitleList& list, ReportSink& reports, const ReadHooks& hooks) {
    state.sourcePrefix = SourcePrefixOf(kind);
    const std::string head = state.sourcePrefix + state.currentDraftName;
    reports.Report(head + "  读取中");
    list.Clear();
    if (hooks.beginRead) {
        hooks.beginRead();
    }
    DraftReadResult result = ReadDraftFile(path, head, reports);
    if (hooks.readEnded) {
        hooks.readEnded(result.outcome);
    }
    if (result.outcome == ReadOutcome::Tracks && hooks.applyRulesAfterRead) {
        hooks.applyRulesAfterRead(result.store);
    }
    const TrackRange range = ApplyReadResult(std::move(result), state, list);
    if (hooks.tracksShown) {
        hooks.tracksShown(range);
    }
    if (range.current > 0 && hooks.afterLoad) {
        hooks.afterLoad();
    }
    return range;
}

} // namespace vorlane
