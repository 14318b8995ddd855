/*
 * Looks up the display texts and file extensions of an output format in one constant table whose
 * row number is the enum value. The accessors share one lookup that falls back to the first row.
 */
#include "subtitles/SubtitleFormat.h"

namespace vorlane {
namespace {

struct FormatTexts {
    std::string_view item;
    std::string_view extension;
    std::string_view saveAsExtension;
    std::string_view saveAsFilter;
};

// Rows must stay in the order of the SubtitleFormat values, since nothing else ties a row to its
// format.
constexpr FormatTexts kFormats[kSubtitleFormatCount] = {
    {"字幕(*.srt)", ".srt", "srt", "字幕文件(*.srt)|*.srt"},
    {"字幕(*.ass)", ".ass", "ass", "字幕文件(*.ass)|*.ass"},
    {"字幕(*.bcc)", ".bcc", "bcc", "字幕文件(*.bcc)|*.bcc"},
    {"歌词(*.lrc)", ".lrc", "lrc", "歌词文件(*.lrc)|*.lrc"},
    {"纯文本(*.txt)", ".txt", "txt", "文本文件(*.txt)|*.txt"},
    {"带轴文本(*.txt)", ".txt", "txt", "文本文件(*.txt)|*.txt"},
};

const FormatTexts& TextsOf(SubtitleFormat format) {
    const int index = static_cast<int>(format);
    // A value cast from an index outside the table gets the SRT row, so no read leaves the array.
    return kFormats[index >= 0 && index < kSubtitleFormatCount ? index : 0];
}

} // namespace

// Unlike the text lookups this rejects a bad index: 5 gives TimedText, 6 gives nothing.
std::optional<SubtitleFormat> SubtitleFormatFromIndex(int index) {
    if (index < 0 || index >= kSubtitleFormatCount) {
        return std::nullopt;
    }
    return static_cast<SubtitleFormat>(index);
}

std::string_view FormatItemText(SubtitleFormat format) {
    return TextsOf(format).item;
}

std::string_view FormatExtension(SubtitleFormat format) {
    return TextsOf(format).extension;
}

std::string_view SaveAsExtension(SubtitleFormat format) {
    return TextsOf(format).saveAsExtension;
}

std::string_view SaveAsFilter(SubtitleFormat format) {
    return TextsOf(format).saveAsFilter;
}

} // namespace vorlane
