/*
 * Turns interval text into a timer period and decides per tick whether the newest draft needs
 * reading. Tick takes the catalog's front as the newest, so the catalog must come sorted that way.
 */
#include "drafts/ReadScheduler.h"

#include <cmath>
#include <limits>

#include "core/TimeText.h"

namespace vorlane {

int ReadScheduler::PeriodFromInterval(std::string_view intervalText) {
    const double ms = std::trunc(LeadingNumber(intervalText) * 1000.0);
    // Negated so that NaN stops the timer too; "0.0004" gives 0.4, cut to 0.
    if (!(ms > 0)) {
        return 0;
    }
    // Timers take an int; an interval of more than 24 days is as good as the longest one.
    constexpr double kLongest = std::numeric_limits<int>::max();
    // Compared before the cast, which is undefined for a double beyond int's range.
    return ms >= kLongest ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

void ReadScheduler::SetInterval(std::string_view intervalText) {
    interval_ = std::string(intervalText);
    period_ = PeriodFromInterval(interval_);
}

void ReadScheduler::ApplyMode(ReadMode mode) {
    mode_ = mode;
    if (mode == ReadMode::LatestModified) {
        lastReadModified_ = 0;
        period_ = PeriodFromInterval(interval_);
    } else {
        period_ = 0;
    }
}

ReadTick ReadScheduler::Tick(const DraftCatalog& catalog) {
    ReadTick tick;
    if (catalog.empty()) {
        return tick;
    }
    const DraftEntry& newest = catalog.front();
    tick.hasDraft = true;
    tick.name = newest.name;
    tick.document = newest.document;
    // Any difference counts, so an older stamp also starts a read.
    if (newest.modified != lastReadModified_) {
        tick.startRead = true;
        lastReadModified_ = newest.modified;
    }
    return tick;
}

} // namespace vorlane
