/*
 * Takes the line-break markers out first, so they add nothing to the count.
 */
#include "core/SubtitleText.h"

#include "core/TextCut.h"
#include "support/Gbk.h"

namespace vorlane {

int VisibleCharCount(std::string_view text) {
    return CharCount(ReplaceAll(text, kLineBreakMarker, ""));
}

} // namespace vorlane
