// The iteration figures at their edges: no passed day, no availability, no
// stories or days, records shorter than the calendar, and a predicted
// deviation that ends for every input.

#include <gtest/gtest.h>

#include <cmath>

#include "model/figures/ChartWorkTypes.h"
#include "model/figures/FigureTestTools.h"
#include "model/figures/IterationDays.h"

namespace km {
namespace {

using test::NearUlps;

// An XP iteration of one Coding task with the given running totals.
test::ProjectWithIteration XpTask(int workDays, float estimate, std::initializer_list<float> done) {
    test::ProjectWithIteration f(ProjectTypeXP, workDays, static_cast<int>(done.size()));
    test::SetXpDone(*f.AddTask(estimate), done);
    return f;
}

TEST(IterationFigureEdgesTest, NoPassedDay) {
    test::ProjectWithIteration f(ProjectTypeXP, 5, 0);
    f.AddTask(10.0f);
    test::AddPerson(*f.iteration, "Ann", 1, 10.0f, {1, 1, 1, 1, 1});
    const Iteration& it = *f.iteration;
    EXPECT_EQ(it.GetLoadFactor(-1), 0.0f);
    EXPECT_EQ(it.FormatLoadFactor(-1), u"n/a");
    EXPECT_EQ(it.FormatAverageDailyDone(-1), u"0.00");
    std::vector<float> velocity{1}, actual{1}, extrapolated;
    it.GetVelocitySeries(-1, velocity);
    EXPECT_TRUE(velocity.empty());
    // A flat line from 0: the load factor is 0 and so is the average.
    it.GetExtrapolatedRemaining(-1, actual, extrapolated);
    EXPECT_TRUE(actual.empty());
    EXPECT_EQ(extrapolated, (std::vector<float>(5, 0.0f)));
    EXPECT_EQ(it.GetPredictedDeviation(-1), 0.0f);
    // The days after the track date have R(P), which is 0 without P.
    EXPECT_EQ(it.GetMaxRemaining(10, -1, test::Day(2026, 3, 1)), 0.0f);
    // The max scope is the initial estimate.
    EXPECT_EQ(it.GetMaxScope(-1), 10.0f);
}

TEST(IterationFigureEdgesTest, NoAvailabilityUsesTheAverage) {
    // Done 2, 6, 9 over three days without any man-days: LF = 0, so the
    // velocity is the daily done itself and the extrapolation subtracts the
    // average 9 / 3 = 3 from R(3) = 12 - 9 = 3: 0, -3.
    test::ProjectWithIteration f = XpTask(5, 12.0f, {2, 6, 9});
    test::AddPerson(*f.iteration, "Ann", 1, 10.0f, {0, 0, 0, 0, 0});
    const Iteration& it = *f.iteration;
    EXPECT_EQ(it.GetLoadFactor(-1), 0.0f);
    std::vector<float> velocity, actual, extrapolated;
    it.GetVelocitySeries(-1, velocity);
    EXPECT_EQ(velocity, (std::vector<float>{2, 4, 3}));
    it.GetExtrapolatedRemaining(-1, actual, extrapolated);
    EXPECT_EQ(actual, (std::vector<float>{10, 6, 3}));
    EXPECT_EQ(extrapolated, (std::vector<float>{0, -3}));
    // The zero is reached exactly on day 4: deviation 4 - 5 = -1.
    EXPECT_EQ(it.GetPredictedDeviation(-1), -1.0f);
}

TEST(IterationFigureEdgesTest, DeviationFromTheRemainingWorkAtTheTrackDate) {
    // Remaining exactly 0 on day 7 of 10: -3.
    EXPECT_EQ(XpTask(10, 14.0f, {2, 4, 6, 8, 10, 12, 14}).iteration->GetPredictedDeviation(-1), -3.0f);
    // Remaining 4 on day 7 with 3 done a day (the average, no availability):
    // the zero lies 4/3 days later, 7 + 4/3 - 10 = -5/3.
    EXPECT_TRUE(NearUlps(XpTask(10, 25.0f, {3, 6, 9, 12, 15, 18, 21}).iteration->GetPredictedDeviation(-1),
                         -5.0 / 3.0, 10.0));
    // The same with the days past the end: remaining 4 on the last day 3 of
    // 3 gives 4/3 days late.
    EXPECT_TRUE(NearUlps(XpTask(3, 13.0f, {3, 6, 9}).iteration->GetPredictedDeviation(-1), 4.0 / 3.0, 4.0));
}

TEST(IterationFigureEdgesTest, DeviationEndsWhereNoCrossingExists) {
    // More done than estimated (remaining -2 at the track date): the work
    // counts as finished at the track date, 3 - 5 = -2.
    EXPECT_EQ(XpTask(5, 10.0f, {4, 8, 12}).iteration->GetPredictedDeviation(-1), -2.0f);
    // Running totals that went down (a negative average) never reach zero:
    // no prediction, 0.
    EXPECT_EQ(XpTask(5, 10.0f, {4, 2, -1}).iteration->GetPredictedDeviation(-1), 0.0f);
    // A negative load factor (negative daily done with availability) while
    // the average is also negative: 0.
    test::ProjectWithIteration negative = XpTask(5, 10.0f, {1, -1, -2});
    test::AddPerson(*negative.iteration, "Ann", 1, 10.0f, {1, 1, 1, 1, 1});
    EXPECT_LT(negative.iteration->GetLoadFactor(-1), 0.0f);
    EXPECT_EQ(negative.iteration->GetPredictedDeviation(-1), 0.0f);
    // Nothing done at all: load factor and average 0.
    EXPECT_EQ(XpTask(5, 10.0f, {0, 0, 0}).iteration->GetPredictedDeviation(-1), 0.0f);
}

TEST(IterationFigureEdgesTest, DeviationFarPastTheEndIsComputedDirectly) {
    // Remaining 10000 with 0.5 a day: 20000 days late, beyond the day-by-day
    // walk, so the rest is computed from the constant decrement (exactly:
    // every value on the way is a multiple of 0.5).
    EXPECT_EQ(XpTask(3, 10001.5f, {0.5f, 1.0f, 1.5f}).iteration->GetPredictedDeviation(-1), 20000.0f);
    // Remaining 1e9 with 1 a day: a single-precision step no longer changes
    // the remaining work, so the walk stops and the crossing is computed.
    const float stuck = XpTask(3, 1.0e9f + 3.0f, {1, 2, 3}).iteration->GetPredictedDeviation(-1);
    EXPECT_NEAR(stuck, 1.0e9, 1.0e9 * 1e-6);
    // Within the walk's reach the day-by-day value holds: 50 days late.
    EXPECT_TRUE(NearUlps(XpTask(3, 53.0f, {1, 2, 3}).iteration->GetPredictedDeviation(-1), 50.0));
}

TEST(IterationFigureEdgesTest, WorkTypeOrderTiesAndExclusions) {
    // Equal shares (half left of 4 for Coding and of 8 for Testing): the
    // larger id, Testing, comes first.
    test::ProjectWithIteration f(ProjectTypeXP, 4, 2);
    test::SetXpDone(*f.AddTask(4.0f, 1), {1, 2});
    test::SetXpDone(*f.AddTask(8.0f, 2), {2, 4});
    // A custom work type with no task has max scope 0 and is left out; so is
    // Management, which is not trackable, even with work.
    f.project->workTypes->Add({"Review", 1}, 3);
    test::SetXpDone(*f.AddTask(6.0f, 0), {1, 1});
    std::vector<int32_t> order;
    f.iteration->GetWorkTypesByRemainingShare(order);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1}));

    // A negative share (more done than estimated) never wins a pass.
    test::SetXpDone(*f.AddTask(1.0f, 3), {2, 3});
    f.iteration->GetWorkTypesByRemainingShare(order);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1}));

    // Without a passed day every share is 0: descending id order.
    test::ProjectWithIteration g(ProjectTypeScrum, 4, 0);
    g.AddTask(4.0f, 1);
    g.AddTask(8.0f, 2);
    g.iteration->GetWorkTypesByRemainingShare(order);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1}));
}

TEST(IterationFigureEdgesTest, EmptyIterations) {
    // No stories: sums 0, no work types to order, the resources are the
    // assignees.
    test::ProjectWithIteration f(ProjectTypeXP, 3, 2);
    test::AddPerson(*f.iteration, "Ann", 1, 10.0f, {1, 1, 1});
    const Iteration& it = *f.iteration;
    EXPECT_EQ(it.GetDoneSum(-1, 2, ScopeAll), 0.0f);
    EXPECT_EQ(it.GetMaxScope(-1), 0.0f);
    EXPECT_FALSE(it.HasTaskIssuedBy(test::WorkDate(1)));
    std::vector<int32_t> order{7};
    it.GetWorkTypesByRemainingShare(order);
    EXPECT_TRUE(order.empty());
    std::vector<std::string> names;
    it.GetAssigneeNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(it.GetAssigneeDone("Ann"), 0.0f);

    // No work days at all: every figure is empty or 0.
    Project project;
    IterationPtr bare = project.AddIteration("Bare");
    std::vector<float> actual{1}, extrapolated{1}, future{1}, past{1};
    bare->GetExtrapolatedRemaining(-1, actual, extrapolated);
    EXPECT_TRUE(actual.empty() && extrapolated.empty());
    EXPECT_EQ(bare->GetPredictedDeviation(-1), 0.0f);
    EXPECT_EQ(bare->GetMaxRemaining(30, -1, test::Day(2026, 3, 1)), 0.0f);
    EXPECT_EQ(bare->GetScopeChangeOnDay(1), 0.0f);
    EXPECT_EQ(bare->GetTrackUponWorkLeft(-1, 1), 0.0f);
    bare->GetTrackSeries(future, past);
    EXPECT_TRUE(future.empty() && past.empty());
}

TEST(IterationFigureEdgesTest, PassedDaysCountByCalendarDayAtAnyHour) {
    // Work days stored at noon, track dates at every hour around them: the
    // figures' own count agrees with the calendar's.
    test::ProjectWithIteration f(ProjectTypeXP, 0, 0);
    for (int k = 1; k <= 4; ++k)
        f.iteration->InsertWorkDay(test::WorkDate(k), f.iteration->workDay);
    for (int64_t hour = -30; hour <= 24 * 6; hour += 5) {
        f.iteration->trackDate = test::Day(2026, 3, 2) + hour * 3600;
        EXPECT_EQ(PassedDays(*f.iteration), f.iteration->GetPassedDayCount()) << hour;
    }
}

TEST(IterationFigureEdgesTest, RecordsShorterThanTheCalendarCountAsZero) {
    // A caller edited the calendar without setting the track date again: one
    // task holds one record for three passed days and Ann's man-days stop
    // after day 2. What is missing counts 0 and nothing is read past it.
    test::ProjectWithIteration f(ProjectTypeScrum, 5, 3);
    TaskPtr full = f.AddTask(6.0f);
    test::SetScrumDays(*full, {{1, 5}, {1, 4}, {1, 3}});
    TaskPtr shortTask = f.AddTask(4.0f, 1, "S2");
    shortTask->days.resize(1);
    test::SetScrumDays(*shortTask, {{2, 2}});
    test::AddPerson(*f.iteration, "Ann", 1, 10.0f, {1, 1});
    const Iteration& it = *f.iteration;

    // Day 3: the short task's done and estimate are 0 there.
    std::vector<float> done, estimate;
    it.GetDaySums(-1, ScopeAll, 3, done, estimate);
    EXPECT_EQ(done, (std::vector<float>{0, 3, 2, 3}));
    EXPECT_EQ(estimate, (std::vector<float>{10, 10, 6, 6}));
    // A(3) = 0: LF = 8 * 2 / 5.
    EXPECT_TRUE(NearUlps(it.GetLoadFactor(-1), 16.0 / 5.0));
    std::vector<float> actual, extrapolated;
    it.GetExtrapolatedRemaining(-1, actual, extrapolated);
    EXPECT_EQ(actual, (std::vector<float>{7, 4, 3}));
    EXPECT_EQ(extrapolated, (std::vector<float>{3, 3}));  // no man-days after day 2
    EXPECT_EQ(it.GetAssigneeToDo(""), 3.0f);
    // L(5) = D(3) + no steps - (E(3) - I) = 3 - (6 - 10).
    EXPECT_EQ(it.GetTrackUponWorkLeft(-1, 5), 7.0f);
}

}  // namespace
}  // namespace km
