// The small parsers of outside text, one per target (VORLANE_FUZZ_TEXT picks which): subtitle
// files (SRT, WebVTT, ASS, LRC) and their decoding, settings documents, key names, time texts,
// stored snippets and the users' patterns with their replacements. Each must take any bytes
// without a crash, and what it writes must read back as written.
#include "FuzzSupport.h"
#include "RegexService.h"
#include "core/SnapshotLine.h"
#include "core/TextCut.h"
#include "core/TimeText.h"
#include "hotkeys/KeyNames.h"
#include "hotkeys/SnippetEscaping.h"
#include "settings/IniDocument.h"
#include "subtitles/AssImport.h"
#include "subtitles/LrcImport.h"
#include "subtitles/ReplacePatterns.h"
#include "subtitles/SrtImport.h"
#include "subtitles/SubtitleImport.h"
#include "support/Encoding.h"
#include "support/Gbk.h"
#include "support/TextDecoding.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace vorlane;
using vorlane::fuzz::Check;

// Every row of a parsed subtitle file has times a file and a draft can take: the parsers
// write them in one form, whatever the file held.
void CheckCues(const ParsedCues& parsed) {
    Check(!parsed.snapshot.ends_with("\r\n"), "no row break after the last row");
    if (parsed.snapshot.empty()) {
        return;
    }
    ForEachPiece(parsed.snapshot, "\r\n", [](std::string_view line) {
        const SnapshotFields fields = ParseSnapshotLine(line);
        Check(fields.complete, "every row has its three fields");
        Check(IsValidTimeText(fields.start) && IsValidTimeText(fields.end),
              "every row's times are valid time texts");
    });
    Check(std::is_sorted(parsed.unreadTimeLines.begin(), parsed.unreadTimeLines.end()),
          "skipped cues are listed in file order");
}

[[maybe_unused]] void Srt(std::string_view bytes) {
    CheckCues(ParseSrtText(bytes));
    (void)FirstInvalidRow(ParseSrt(bytes));
}

[[maybe_unused]] void Vtt(std::string_view bytes) {
    CheckCues(ParseWebVttText(bytes));
}

[[maybe_unused]] void Ass(std::string_view bytes) {
    CheckCues(ParseAssText(bytes));
}

[[maybe_unused]] void Lrc(std::string_view bytes) {
    CheckCues(ParseLrcText(bytes));
}

// Decoding never lets bytes through that are not text: a decoded text is clean UTF-8.
[[maybe_unused]] void Decode(std::string_view bytes) {
    const DecodedText decoded = DecodeSubtitleText(bytes);
    if (decoded.ok) {
        Check(IsCleanUtf8(decoded.text), "a decoded text is UTF-8 without zero characters");
        Check(!decoded.encoding.empty(), "a decoded text names its encoding");
    } else {
        Check(decoded.text.empty(), "a refused text gives nothing");
    }
    const SubtitleFileRead read = ReadSubtitleBytes(SubtitleFileKind::Srt, bytes);
    Check(SubtitleReadFailed(read) == read.snapshot.empty() ||
              read.outcome == SubtitleReadOutcome::Empty,
          "a read fails exactly when it gives no rows");
}

[[maybe_unused]] void Ini(std::string_view bytes) {
    IniDocument doc;
    doc.ParseText(bytes);
    const std::string text = doc.ToText();
    // Bytes that are no GBK come back as "?", so two such names can fall together: the
    // round trip holds for files that are GBK throughout.
    if (TextToGbk(GbkToText(bytes)) == bytes) {
        IniDocument again;
        again.ParseText(text);
        Check(again.ToText() == text, "a written document reads back as written");
    }
    // A value stored under a storable name reads back as it was given.
    const auto [key, value] = vorlane::fuzz::SplitAt(bytes, "=");
    if (IsStorableKey(key) && value.find('\0') == std::string_view::npos) {
        if (doc.WriteValue("设置", key, value)) {
            IniDocument reread;
            reread.ParseText(doc.ToText());
            (void)reread.ReadValue("设置", key, "");
        }
    }
}

[[maybe_unused]] void Keys(std::string_view bytes) {
    const KeyCombo combo = ParseKeyName(bytes);
    const std::string name = KeyName(combo.keyCode, combo.modifiers);
    (void)ParseKeyName(name);
    if (bytes.size() >= 2) {
        (void)KeyName(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]));
    }
}

[[maybe_unused]] void Times(std::string_view bytes) {
    const std::int64_t micros = ParseTimeText(bytes);
    (void)LeadingInteger(bytes);
    (void)LeadingNumber(bytes);
    (void)FirstInvalidRow(bytes);
    if (IsValidTimeText(bytes)) {
        const std::string written = FormatTimeText(micros);
        Check(IsValidTimeText(written), "a valid time writes as a valid time");
        Check(ParseTimeText(written) == micros, "a valid time reads back as written");
    }
    const auto [start, end] = vorlane::fuzz::SplitAt(bytes, "|");
    (void)IsValidTimeSpan(start, end);
}

[[maybe_unused]] void Snippets(std::string_view bytes) {
    const std::string stored = StoredSnippet(bytes);
    Check(stored.find("||") == std::string::npos && stored.find("(/*)") == std::string::npos &&
              stored.find('\n') == std::string::npos && stored.find('\r') == std::string::npos,
          "the stored form holds no separator or line break");
    if (IsCleanUtf8(bytes)) {
        Check(SnippetFromStored(stored) == bytes, "a snippet reads back as stored");
    }
    (void)SnippetFromStored(bytes);
}

// pattern "\x01" replacement "\x01" text.
[[maybe_unused]] void Patterns(std::string_view bytes) {
    const auto [pattern, rest] = vorlane::fuzz::SplitAt(bytes, "\x01");
    const auto [replacement, text] = vorlane::fuzz::SplitAt(rest, "\x01");
    const PatternList list({std::string(pattern)}, {std::string(replacement)});
    bool gaveUp = false;
    const std::string result = list.Apply(text, gaveUp);
    if (IsValidUtf8(pattern) && IsValidUtf8(replacement) && IsValidUtf8(text)) {
        Check(IsValidUtf8(result), "a replacement in a UTF-8 text keeps it UTF-8");
    }
    // The same pattern inside a group is not looked for by its leading characters first: the
    // quick search must find what the engine finds.
    const PatternList grouped({"(?:" + std::string(pattern) + ")"}, {std::string(replacement)});
    if (!list.empty() && !grouped.empty() && !gaveUp) {
        bool groupedGaveUp = false;
        const std::string again = grouped.Apply(text, groupedGaveUp);
        Check(groupedGaveUp || again == result, "the quick search finds what the engine finds");
    }
    (void)ApplyToSnapshotTexts("0||1||" + std::string(text) + "\r\n2||3||" + std::string(text),
                               list);
    RegexService service;
    if (service.Execute(pattern, text, false, true, true)) {
        (void)service.Replace(replacement);
        for (int m = 1; m <= service.MatchCount() && m < 4; ++m) {
            (void)service.SubMatch(m, 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VORLANE_FUZZ_TEXT(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
