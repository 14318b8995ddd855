#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// The form in which a text-input snippet is kept inside the "文本" setting, whose rows are
// joined by "(/*)" and fields by "||" on one line of a GBK file.
//
// A snippet that the plain form holds safely is stored unchanged, so files with such snippets
// read the same by any version. A snippet that it would break or change (a line break, "||",
// "(/*)", a character GBK lacks, blanks at its end that the file reader trims, or a snippet
// that itself begins with the marker) is stored as kEscapedSnippetMarker followed by the
// snippet with "\" as "\\", LF as "\n", CR as "\r", and "|", "(", those characters and those
// blanks as "\u{hex code point}". No escape sequence contains "|", "(", a line break or a
// character outside ASCII, so the stored form is always safe. Plain snippets never begin with
// the marker unless written that way by hand.
inline constexpr std::string_view kEscapedSnippetMarker = "{\\esc}";

std::string StoredSnippet(std::string_view snippet);

// Reads a stored snippet back. Text without the marker is taken as it is; inside an escaped
// snippet a "\" that begins no valid escape stays as it is.
std::string SnippetFromStored(std::string_view stored);

} // namespace vorlane
