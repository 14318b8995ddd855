#pragma once

#include <string_view>

#include "support/ReportSink.h"

namespace vorlane {

// What the button 覆写 does with its inputs.
enum class OverwriteButtonAction {
    Nothing, // no rows, or the placeholder item is selected
    Refused, // the draft is open in JianYing: reported, nothing else happens
    Start,   // render the shown track into the store and start OverwriteDraft
};

// The button's checks: `selectedIndex` is the index in the target drop-downs (0 is the
// placeholder); on Refused, `sourcePrefix`, `name` and the lock message are reported.
OverwriteButtonAction CheckOverwriteButton(int listRows, int selectedIndex, std::string_view name,
                                           std::string_view path, std::string_view sourcePrefix,
                                           ReportSink& reports);

} // namespace vorlane
