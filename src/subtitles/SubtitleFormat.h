#pragma once

#include <optional>
#include <string_view>

namespace vorlane {

// The six output formats, numbered as the save-style box and the save menus list them.
enum class SubtitleFormat { Srt = 0, Ass = 1, Bcc = 2, Lrc = 3, PlainText = 4, TimedText = 5 };

inline constexpr int kSubtitleFormatCount = 6;

// The format of a box or menu index; nothing outside 0..5.
std::optional<SubtitleFormat> SubtitleFormatFromIndex(int index);

// Item text of the save-style box and the two menus ("字幕(*.srt)").
std::string_view FormatItemText(SubtitleFormat format);

// Extension of a saved file, dot included (".srt"; ".txt" for both text formats).
std::string_view FormatExtension(SubtitleFormat format);

// Default extension the save-as dialog proposes, without the dot ("srt").
std::string_view SaveAsExtension(SubtitleFormat format);

// Filter of the save-as dialog ("字幕文件(*.srt)|*.srt").
std::string_view SaveAsFilter(SubtitleFormat format);

} // namespace vorlane
