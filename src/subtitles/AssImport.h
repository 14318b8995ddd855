#pragma once

#include <string_view>

#include "subtitles/CueText.h"

namespace vorlane {

// Parses the text of an ASS or SSA file: each Dialogue line of the [Events] section becomes a
// row, in file order, its fields found by the section's Format line (the usual order when it
// has none). Override blocks {...} are removed and vector drawings with them, \N and \n become
// the line-break marker, \h a space. Comment lines and dialogues left without text are skipped;
// a dialogue whose times do not read is noted by its line.
ParsedCues ParseAssText(std::string_view text);

} // namespace vorlane
