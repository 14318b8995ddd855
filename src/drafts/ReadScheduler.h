#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "drafts/DraftCatalog.h"

namespace vorlane {

// Read modes of the first tab: follow the latest modified draft, or read the draft chosen in
// the draft table.
enum class ReadMode : int { LatestModified = 0, ChosenDraft = 1 };

// What one tick of the read timer decided.
struct ReadTick {
    bool hasDraft = false;  // the catalog had an entry: name and document are the newest draft
    bool startRead = false; // its stamp differs from the last one read: read it now
    std::string name;       // becomes CurrentDraftName on every tick with a draft
    std::string document;   // becomes CurrentDraftFile on every tick with a draft
};

// The read-mode logic the window's timer drives: the timer period from the interval text,
// the mode switches and the decision of each tick. Holds no timer itself, so it is tested
// without one; the window applies Period() to its timer after each change.
class ReadScheduler {
public:
    // The period in ms for an interval text in seconds (fractions allowed): seconds × 1000
    // cut to whole ms. A text that is not a number, 0, negative or empty gives 0 (stopped).
    static int PeriodFromInterval(std::string_view intervalText);

    // A change of the interval text: the period follows it in either mode.
    void SetInterval(std::string_view intervalText);

    // Puts a mode into effect: the latest-modified mode forgets the last stamp (so the next
    // tick reads) and runs the timer at the interval; the chosen-draft mode stops the timer.
    void ApplyMode(ReadMode mode);

    // One tick against a fresh catalog. Only the stamp decides: a different draft with the
    // same stamp is not read; the same draft is read again whenever its stamp changes.
    ReadTick Tick(const DraftCatalog& catalog);

    ReadMode Mode() const { return mode_; }
    // The interval box is editable and the draft table hidden in the latest-modified mode;
    // the chosen-draft mode shows the table and locks the box.
    bool IntervalEnabled() const { return mode_ == ReadMode::LatestModified; }
    bool DraftTableShown() const { return mode_ == ReadMode::ChosenDraft; }
    int Period() const { return period_; }
    std::int64_t LastReadModified() const { return lastReadModified_; }

private:
    ReadMode mode_ = ReadMode::LatestModified;
    std::string interval_ = "2";
    int period_ = 0;
    std::int64_t lastReadModified_ = 0;
};

} // namespace vorlane
