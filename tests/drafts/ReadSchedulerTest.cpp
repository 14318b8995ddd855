#include "drafts/ReadScheduler.h"

#include <gtest/gtest.h>

#include <climits>

namespace vorlane {
namespace {

TEST(ReadScheduler, PeriodFromTheIntervalText) {
    struct Case {
        const char* text;
        int period;
    };
    const Case cases[] = {
        {"2", 2000},   {"0.5", 500}, {"1.25", 1250},   {"0.0015", 1},
        {"0.0004", 0}, {"0", 0},     {"", 0},          {"abc", 0},
        {"-1", 0},     {" 3", 3000}, {"1.9999", 1999}, {"99999999999", INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadScheduler::PeriodFromInterval(c.text), c.period) << '"' << c.text << '"';
    }
}

TEST(ReadScheduler, ModesStartAndStopTheTimer) {
    ReadScheduler scheduler;
    scheduler.SetInterval("1.25");
    scheduler.ApplyMode(ReadMode::LatestModified);
    EXPECT_EQ(scheduler.Period(), 1250);
    EXPECT_TRUE(scheduler.IntervalEnabled());
    EXPECT_FALSE(scheduler.DraftTableShown());
    scheduler.ApplyMode(ReadMode::ChosenDraft);
    EXPECT_EQ(scheduler.Period(), 0);
    EXPECT_FALSE(scheduler.IntervalEnabled());
    EXPECT_TRUE(scheduler.DraftTableShown());
    // An interval change sets the period in either mode.
    scheduler.SetInterval("3");
    EXPECT_EQ(scheduler.Period(), 3000);
    scheduler.ApplyMode(ReadMode::LatestModified);
    scheduler.SetInterval("x");
    EXPECT_EQ(scheduler.Period(), 0);
}

TEST(ReadScheduler, ReadsTheNewestDraftWheneverItsStampChanges) {
    ReadScheduler scheduler;
    scheduler.ApplyMode(ReadMode::LatestModified);
    const DraftCatalog saved = {{"A", "/A/draft_content.json", 9},
                                {"B", "/B/draft_content.json", 9}};
    const DraftCatalog resaved = {{"A", "/A/draft_content.json", 12}};
    const DraftCatalog otherSameStamp = {{"C", "/C/draft_content.json", 12}};

    EXPECT_FALSE(scheduler.Tick({}).hasDraft);

    // Of two drafts with the same largest stamp the first in catalog order is read.
    ReadTick tick = scheduler.Tick(saved);
    EXPECT_TRUE(tick.hasDraft);
    EXPECT_TRUE(tick.startRead);
    EXPECT_EQ(tick.name, "A");
    EXPECT_EQ(tick.document, "/A/draft_content.json");
    EXPECT_EQ(scheduler.LastReadModified(), 9);
    EXPECT_FALSE(scheduler.Tick(saved).startRead);
    EXPECT_TRUE(scheduler.Tick(resaved).startRead);

    // Only the stamp counts; the name and document still follow the newest draft.
    tick = scheduler.Tick(otherSameStamp);
    EXPECT_FALSE(tick.startRead);
    EXPECT_EQ(tick.name, "C");
    EXPECT_EQ(tick.document, "/C/draft_content.json");

    // Choosing the first mode again forgets the stamp: the next tick reads.
    scheduler.ApplyMode(ReadMode::ChosenDraft);
    scheduler.ApplyMode(ReadMode::LatestModified);
    EXPECT_EQ(scheduler.LastReadModified(), 0);
    EXPECT_TRUE(scheduler.Tick(otherSameStamp).startRead);
}

} // namespace
} // namespace vorlane
