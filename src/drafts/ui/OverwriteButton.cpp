/*
 * Decides whether a click on 覆写 goes ahead, trying the list and the selection before the lock; a
 * lock is the one refusal it reports.
 */
#include "drafts/ui/OverwriteButton.h"

#include <string>

#include "drafts/DraftFolder.h"
#include "drafts/Overwrite.h"

namespace vorlane {

OverwriteButtonAction CheckOverwriteButton(int listRows, int selectedIndex, std::string_view name,
                                           std::string_view path, std::string_view sourcePrefix,
                                           ReportSink& reports) {
    // Index 0 is the placeholder and -1 a drop-down without a selection, so both end silently.
    if (listRows <= 0 || selectedIndex <= 0) {
        return OverwriteButtonAction::Nothing;
    }
    if (IsDraftLocked(path)) {
        reports.Report(std::string(sourcePrefix) + std::string(name) +
                       std::string(kOverwriteLocked));
        return OverwriteButtonAction::Refused;
    }
    return OverwriteButtonAction::Start;
}

} // namespace vorlane
