#include "subtitles/SubtitleWriters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/JsonDoc.h"
#include "core/SubtitleText.h"
#include "core/TextCut.h"
#include "core/TimeText.h"

namespace vorlane {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// The BCC document every file starts from; rows go into "body".
constexpr std::string_view kBccTemplate =
    R"({"font_size":0.4,"font_color":"#FFFFFF","background_alpha":0.5,)"
    R"("background_color":"#9C27B0","Stroke":"none","body":[]})";

// The four fields of a time text split at every ":" and ",", or nothing.
std::optional<std::array<std::string_view, 4>> TimeFields(std::string_view timeText,
                                                          std::string& scratch) {
    scratch = ReplaceAll(timeText, ":", ",");
    const auto pieces = CutText(scratch, ",");
    if (pieces.size() != 4) {
        return std::nullopt;
    }
    return std::array<std::string_view, 4>{pieces[0], pieces[1], pieces[2], pieces[3]};
}

// Milliseconds rounded half up to tens, as two digits. 995 to 999 would round to 100, which
// written after the seconds as they stand reads 1.999 as "1.100"; the hundredths stay at 99
// instead, so a stamp is never more than 10 ms off.
std::string Hundredths(std::string_view millisecondsField) {
    const std::int64_t ms = LeadingInteger(millisecondsField);
    const std::int64_t hundredths = std::clamp<std::int64_t>((ms + 5) / 10, 0, 99);
    std::string text = std::to_string(hundredths);
    return hundredths < 10 ? "0" + text : text;
}

// The lines of a row's text, cut at the marker; none for an empty text.
std::vector<std::string_view> LinesOf(std::string_view text) {
    return CutText(text, kLineBreakMarker);
}

std::string Join(const std::vector<std::string_view>& lines, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            joined.append(separator);
        }
        joined.append(lines[i]);
    }
    return joined;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The code unit of "\uXXXX" at `at`, or -1.
int UnicodeEscapeAt(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
        return -1;
    }
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        if (!IsHex(text[i])) {
            return -1;
        }
        const char c = text[i];
        unit = unit * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return unit;
}

// Length of the valid JSON escape (backslash included) at `at`, or 0. A surrogate must come
// as a proper pair, and U+0000 is refused: a subtitle has no use for it.
std::size_t ValidEscapeLength(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) {
        return 0;
    }
    switch (text[at + 1]) {
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        return 2;
    case 'u': {
        const int unit = UnicodeEscapeAt(text, at);
        if (unit <= 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
            return 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = UnicodeEscapeAt(text, at + 6);
            return low >= 0xDC00 && low <= 0xDFFF ? 12 : 0;
        }
        return 6;
    }
    default:
        return 0;
    }
}

// The body object of one row, as the JSON text a BCC body element is appended from.
std::string BccBodyItem(JsonDoc& item, const SubtitleRow& row, std::string_view content) {
    item.SetValue("", "{}");
    item.SetNumber("from", TimeTextToSeconds(row.start));
    item.SetNumber("to", TimeTextToSeconds(row.end));
    item.SetNumber("location", 2);
    item.SetText("content", content);
    return item.Serialize();
}

std::string RenderBcc(const SubtitleList& list) {
    JsonDoc file;
    file.Parse(kBccTemplate);
    JsonDoc item;
    // Every body object goes in through one array parsed once: the same values as appending
    // them one by one, without re-resolving "body" for each of tens of thousands of rows.
    std::string body = "[";
    std::vector<std::pair<const SubtitleRow*, std::string>> contents;
    for (const SubtitleRow& row : list.Rows()) {
        const auto lines = LinesOf(row.text);
        if (lines.empty()) {
            continue;
        }
        contents.emplace_back(&row, BccEscapedContent(Join(lines, "\\n")));
        body.append(contents.size() > 1 ? "," : "");
        body.append(BccBodyItem(item, row, contents.back().second));
    }
    body.append("]");
    file.SetValue("body", body);
    if (file.GetCount("body") != static_cast<int>(contents.size())) {
        // Belt and braces: should an escape still upset the parser, each row goes in on its
        // own, and one that fails again with every backslash literal, so no row is dropped.
        file.SetValue("body", "[]");
        for (const auto& [row, content] : contents) {
            const int before = file.GetCount("body");
            file.Append("body", BccBodyItem(item, *row, content));
            if (file.GetCount("body") == before) {
                file.Append("body", BccBodyItem(item, *row, ReplaceAll(content, "\\", "\\\\")));
            }
        }
    }
    return file.Serialize();
}

std::string RenderRows(SubtitleFormat format, const SubtitleList& list, bool keepLineBreaks) {
    const std::string_view separator = format == SubtitleFormat::Lrc ? std::string_view(" ")
                                       : keepLineBreaks              ? std::string_view("\\n")
                                                                     : kCrLf;
    const auto& rows = list.Rows();
    std::string out;
    out.reserve(rows.size() * 64);
    int skipped = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SubtitleRow& row = rows[i];
        const auto lines = LinesOf(row.text);
        if (lines.empty()) {
            ++skipped;
            continue;
        }
        const bool last = i + 1 == rows.size();
        switch (format) {
        case SubtitleFormat::Srt:
            out.append(std::to_string(static_cast<int>(i) + 1 - skipped)).append(kCrLf);
            out.append(row.start).append(" --> ").append(row.end).append(kCrLf);
            out.append(Join(lines, separator)).append(kCrLf);
            break;
        case SubtitleFormat::PlainText:
            out.append(Join(lines, separator));
            break;
        case SubtitleFormat::TimedText:
            out.append(row.start).append(" --> ").append(row.end).append(" ");
            out.append(Join(lines, separator));
            break;
        case SubtitleFormat::Lrc: {
            out.append(TimeTextToLrcStamp(row.start)).append(Join(lines, separator));
            // A stamp-only line ends the lyric unless the next row starts right there.
            const std::string endStamp = TimeTextToLrcStamp(row.end);
            if (last || endStamp != TimeTextToLrcStamp(rows[i + 1].start)) {
                out.append(kCrLf).append(endStamp);
            }
            break;
        }
        default:
            return {};
        }
        if (!last) {
            out.append(kCrLf);
        }
    }
    return out;
}

} // namespace

std::string RenderSubtitles(SubtitleFormat format, const SubtitleList& list, bool keepLineBreaks) {
    switch (format) {
    case SubtitleFormat::Bcc:
        return RenderBcc(list);
    case SubtitleFormat::Srt:
    case SubtitleFormat::Lrc:
    case SubtitleFormat::PlainText:
    case SubtitleFormat::TimedText:
        return RenderRows(format, list, keepLineBreaks);
    default:
        return {};
    }
}

double TimeTextToSeconds(std::string_view timeText) {
    std::string scratch;
    const auto fields = TimeFields(timeText, scratch);
    if (!fields) {
        return 0;
    }
    const std::int64_t h = LeadingInteger((*fields)[0]);
    const std::int64_t m = LeadingInteger((*fields)[1]);
    const std::int64_t s = LeadingInteger((*fields)[2]);
    const std::int64_t ms = LeadingInteger((*fields)[3]);
    constexpr std::int64_t kExact = 1'000'000'000'000;
    if (std::max({h < 0 ? -h : h, m < 0 ? -m : m, s < 0 ? -s : s, ms < 0 ? -ms : ms}) < kExact) {
        // Whole milliseconds divided once, so 3723.456 comes out as the double nearest to it.
        return static_cast<double>(((h * 3600 + m * 60 + s) * 1000) + ms) / 1000.0;
    }
    return static_cast<double>(h) * 3600.0 + static_cast<double>(m) * 60.0 +
           static_cast<double>(s) + static_cast<double>(ms) / 1000.0;
}

std::string TimeTextToLrcStamp(std::string_view timeText) {
    std::string scratch;
    const auto fields = TimeFields(timeText, scratch);
    if (!fields) {
        return "[]";
    }
    std::string stamp = "[";
    if (LeadingInteger((*fields)[0]) != 0) {
        stamp.append((*fields)[0]).append(":");
    }
    stamp.append((*fields)[1]).append(":").append((*fields)[2]).append(".");
    stamp.append(Hundredths((*fields)[3])).append("]");
    return stamp;
}

std::string TimeTextToAssTime(std::string_view timeText) {
    std::string scratch;
    const auto fields = TimeFields(timeText, scratch);
    if (!fields) {
        return {};
    }
    std::string time = std::to_string(LeadingInteger((*fields)[0]));
    time.append(":").append((*fields)[1]).append(":").append((*fields)[2]).append(".");
    time.append(Hundredths((*fields)[3]));
    return time;
}

std::string BccEscapedContent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out.push_back(text[i++]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '"') {
            // The quote is escaped by the serialiser itself; a backslash kept before it would
            // end the JSON string early.
            out.push_back('"');
            i += 2;
            continue;
        }
        const std::size_t length = ValidEscapeLength(text, i);
        if (length > 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append("\\\\");
            ++i;
        }
    }
    return out;
}

} // namespace vorlane
