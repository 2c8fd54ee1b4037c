// Every figure of the two small iterations of FigureTestTools.h, worked out
// by hand in the comments.

#include <gtest/gtest.h>

#include "model/figures/ChartWorkTypes.h"
#include "model/figures/FigureTestTools.h"

namespace km {
namespace {

using test::NearUlps;

TEST(IterationFiguresTest, XpSumsPerDayWorkTypeAndScope) {
    test::XpIteration f;
    const Iteration& it = *f.iteration;
    // Done, all work: D(1) = (2 + 1) + (0 + 0) = 3, D(2) = (5 + 1) + (2 + 1) = 9,
    // D(3) = (6 + 3) + (2 + 3) = 14; day 0 is before any work.
    EXPECT_EQ(it.GetDoneSum(-1, 0, ScopeAll), 0.0f);
    EXPECT_EQ(it.GetDoneSum(-1, 1, ScopeAll), 3.0f);
    EXPECT_EQ(it.GetDoneSum(-1, 2, ScopeAll), 9.0f);
    EXPECT_EQ(it.GetDoneSum(-1, 3, ScopeAll), 14.0f);
    // Estimate: day 0 holds every initial estimation, 10 + 6 + 4 + 5 = 25; the
    // change request t4 is issued on day 2, so E(1) = 20, E(2) = E(3) = 25.
    EXPECT_EQ(it.GetEstimateSum(0, -1, ScopeAll), 25.0f);
    EXPECT_EQ(it.GetEstimateSum(1, -1, ScopeAll), 20.0f);
    EXPECT_EQ(it.GetEstimateSum(2, -1, ScopeAll), 25.0f);
    EXPECT_EQ(it.GetEstimateSum(3, -1, ScopeAll), 25.0f);
    // Coding only: done 6 + 2 + 3 = 11 at day 3, estimate 10 + 4 + 5 = 19.
    EXPECT_EQ(it.GetDoneSum(1, 3, ScopeAll), 11.0f);
    EXPECT_EQ(it.GetEstimateSum(3, 1, ScopeAll), 19.0f);
    // Initial scope leaves t4 out (done 11, estimate 20); changes are t4 alone.
    EXPECT_EQ(it.GetDoneSum(-1, 3, ScopeInitial), 11.0f);
    EXPECT_EQ(it.GetEstimateSum(3, -1, ScopeInitial), 20.0f);
    EXPECT_EQ(it.GetDoneSum(-1, 3, ScopeChanges), 3.0f);
    EXPECT_EQ(it.GetEstimateSum(1, -1, ScopeChanges), 0.0f);
    EXPECT_EQ(it.GetEstimateSum(2, -1, ScopeChanges), 5.0f);

    // The one-pass series of every day gives the same values.
    std::vector<float> done, estimate;
    it.GetDaySums(-1, ScopeAll, 3, done, estimate);
    EXPECT_EQ(done, (std::vector<float>{0, 3, 9, 14}));
    EXPECT_EQ(estimate, (std::vector<float>{25, 20, 25, 25}));

    EXPECT_TRUE(it.HasTaskIssuedBy(test::Day(2026, 2, 1)));  // t1 is initial scope
}

TEST(IterationFiguresTest, XpLoadFactorVelocityAndAverage) {
    test::XpIteration f;
    const Iteration& it = *f.iteration;
    // Daily done (running totals differenced): d(1) = 2 + 1 + 0 + 0 = 3,
    // d(2) = 3 + 0 + 2 + 1 = 6, d(3) = 1 + 2 + 0 + 2 = 5; sum 14.
    // Availability of trackable people: Ann 1 + Bob 0.5 = 1.5 on days 1-3
    // (Max works in Management, which is not trackable); sum 4.5.
    // LF = 8 * 4.5 / 14 = 36 / 14 = 2.5714...
    EXPECT_TRUE(NearUlps(it.GetLoadFactor(-1), 36.0 / 14.0));
    EXPECT_EQ(it.FormatLoadFactor(-1), u"2.57");
    // Average daily done 14 / 3 = 4.666...
    EXPECT_EQ(it.FormatAverageDailyDone(-1), u"4.67");
    // Velocity d(k) / A(k): 3 / 1.5, 6 / 1.5, 5 / 1.5.
    std::vector<float> velocity;
    it.GetVelocitySeries(-1, velocity);
    ASSERT_EQ(velocity.size(), 3u);
    EXPECT_TRUE(NearUlps(velocity[0], 2.0));
    EXPECT_TRUE(NearUlps(velocity[1], 4.0));
    EXPECT_TRUE(NearUlps(velocity[2], 10.0 / 3.0));
    // Testing alone: d = 1, 0, 2 against Bob's 0.5 a day: LF = 8 * 1.5 / 3 = 4.
    EXPECT_TRUE(NearUlps(it.GetLoadFactor(2), 4.0));
    EXPECT_EQ(it.FormatLoadFactor(2), u"4");
    // Management has neither done work nor availability.
    EXPECT_EQ(it.FormatLoadFactor(0), u"n/a");
}

TEST(IterationFiguresTest, XpExtrapolationAndDeviation) {
    test::XpIteration f;
    const Iteration& it = *f.iteration;
    // Remaining R(k) = E(k) - D(k): 20 - 3 = 17, 25 - 9 = 16, 25 - 14 = 11.
    // Step after the track date = 8 * A(k) / LF = 8 * A(k) * 14 / 36:
    // day 4 (A = 1.0): 3.111..., 11 - 3.111 = 7.888...;
    // day 5 (A = 1.5): 4.666..., 7.888 - 4.666 = 3.222...
    std::vector<float> actual, extrapolated;
    it.GetExtrapolatedRemaining(-1, actual, extrapolated);
    EXPECT_EQ(actual, (std::vector<float>{17, 16, 11}));
    ASSERT_EQ(extrapolated.size(), 2u);
    EXPECT_TRUE(NearUlps(extrapolated[0], 71.0 / 9.0, 11.0));
    EXPECT_TRUE(NearUlps(extrapolated[1], 29.0 / 9.0, 11.0));
    // Past day 5 each day removes the average 14 / 3: 29/9 - 42/9 < 0, so
    // the zero lies at 5 + (29/9) / (14/3) = 5 + 87/126; deviation 0.690...
    EXPECT_TRUE(NearUlps(it.GetPredictedDeviation(-1), 87.0 / 126.0, 11.0));
}

TEST(IterationFiguresTest, XpMaxRemainingScopeAndScopeChange) {
    test::XpIteration f;
    const Iteration& it = *f.iteration;
    // March 1 to 8: the 1st lies before day 1 and is skipped, the 2nd-4th are
    // days 1-3 (17, 16, 11), the 5th-6th are after the track date (R(3) = 11),
    // the 7th-8th lie after the last work day.
    EXPECT_EQ(it.GetMaxRemaining(8, -1, test::Day(2026, 3, 1)), 17.0f);
    EXPECT_EQ(it.GetMaxRemaining(2, -1, test::WorkDate(4)), 11.0f);
    EXPECT_EQ(it.GetMaxRemaining(3, -1, test::Day(2026, 3, 7)), 0.0f);
    EXPECT_EQ(it.GetMaxRemaining(0, -1, test::Day(2026, 3, 1)), 0.0f);
    // Coding: R = (10 + 4) - 2 = 12, 19 - 8 = 11, 19 - 11 = 8.
    EXPECT_EQ(it.GetMaxRemaining(8, 1, test::Day(2026, 3, 1)), 12.0f);

    // Max scope: the initial estimate I = 10 + 6 + 4 = 20 beats 17;
    // Coding I = 14 beats 12; Testing I = 6 beats 5, 5, 3.
    EXPECT_EQ(it.GetMaxScope(-1), 20.0f);
    EXPECT_EQ(it.GetMaxScope(1), 14.0f);
    EXPECT_EQ(it.GetMaxScope(2), 6.0f);

    // t4 (issued March 3, day 2) is counted on day 2 with its remaining work
    // there: 5 - 1 = 4. For Testing it adds nothing.
    {
        test::ChartWorkTypeScope scope(ScopeChartWorkType, -1);
        EXPECT_EQ(it.GetScopeChangeOnDay(1), 0.0f);
        EXPECT_EQ(it.GetScopeChangeOnDay(2), 4.0f);
        EXPECT_EQ(it.GetScopeChangeOnDay(3), 0.0f);
        EXPECT_EQ(it.GetScopeChangeOnDay(6), 0.0f);
    }
    test::ChartWorkTypeScope scope(ScopeChartWorkType, 2);
    EXPECT_EQ(it.GetScopeChangeOnDay(2), 0.0f);
}

TEST(IterationFiguresTest, XpWorkTypeOrderAndWorkload) {
    test::XpIteration f;
    const Iteration& it = *f.iteration;
    // Share left at day 3: Coding 8 / 19 = 0.42, Testing 3 / 6 = 0.5;
    // Management is not trackable.
    std::vector<int32_t> order;
    it.GetWorkTypesByRemainingShare(order);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1}));

    // Assignees in task order, then the resource Max.
    std::vector<std::string> names;
    it.GetAssigneeNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Max"}));
    // Ann: t1 whole, t2 half (shared with Bob). Bob: t2 half, t4 whole.
    // Unassigned (""): t3.
    // Done at day 3:     Ann 6 + 3/2 = 7.5, Bob 3/2 + 3 = 4.5, "" 2.
    // To do at day 3:    Ann (10 - 6) + (6 - 3)/2 = 5.5, Bob 1.5 + (5 - 3) = 3.5, "" 2.
    // Done on day 3:     Ann 1 + 2/2 = 2, Bob 1 + 2 = 3, "" 0.
    const struct {
        const char* name;
        float done, toDo, lastDay;
    } expected[] = {{"Ann", 7.5f, 5.5f, 2.0f},
                    {"Bob", 4.5f, 3.5f, 3.0f},
                    {"", 2.0f, 2.0f, 0.0f},
                    {"Max", 0.0f, 0.0f, 0.0f}};
    for (const auto& row : expected) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(it.GetAssigneeDone(row.name), row.done);
        EXPECT_EQ(it.GetAssigneeToDo(row.name), row.toDo);
        EXPECT_EQ(it.GetAssigneeDoneOnLastDay(row.name), row.lastDay);
    }
}

TEST(IterationFiguresTest, ScrumFiguresWithChangeRequest) {
    test::ScrumIteration f;
    const Iteration& it = *f.iteration;
    // D(1) = (3 + 1) + 0 = 4, D(2) = (5 + 1) + 2 = 8.
    // E(0) = 8 + 4 + 5 = 17; E(1) = (3 + 6) + (1 + 3) + 0 (t3 not issued) = 13;
    // E(2) = (5 + 4) + (1 + 3) + (2 + 3) = 18. R = 9, 10.
    std::vector<float> done, estimate;
    it.GetDaySums(-1, ScopeAll, 2, done, estimate);
    EXPECT_EQ(done, (std::vector<float>{0, 4, 8}));
    EXPECT_EQ(estimate, (std::vector<float>{17, 13, 18}));
    EXPECT_EQ(it.GetDoneSum(-1, 2, ScopeAll), 8.0f);
    EXPECT_EQ(it.GetEstimateSum(2, -1, ScopeAll), 18.0f);
    EXPECT_EQ(it.GetEstimateSum(2, -1, ScopeChanges), 5.0f);

    // d(1) = 3 + 1 + 0 = 4, d(2) = 2 + 0 + 2 = 4; A = 1 (Bob has 0 on day 1),
    // 2, 2, 2. LF = 8 * (1 + 2) / 8 = 3; average 8 / 2 = 4.
    EXPECT_TRUE(NearUlps(it.GetLoadFactor(-1), 3.0));
    EXPECT_EQ(it.FormatLoadFactor(-1), u"3");
    EXPECT_EQ(it.FormatAverageDailyDone(-1), u"4.00");
    std::vector<float> velocity;
    it.GetVelocitySeries(-1, velocity);
    EXPECT_EQ(velocity, (std::vector<float>{4, 2}));

    // Extrapolation from 10: step 8 * 2 / 3 = 5.333 a day: 4.667, -0.667
    // (the line runs on below zero).
    std::vector<float> actual, extrapolated;
    it.GetExtrapolatedRemaining(-1, actual, extrapolated);
    EXPECT_EQ(actual, (std::vector<float>{9, 10}));
    ASSERT_EQ(extrapolated.size(), 2u);
    EXPECT_TRUE(NearUlps(extrapolated[0], 14.0 / 3.0, 10.0));
    EXPECT_TRUE(NearUlps(extrapolated[1], -2.0 / 3.0, 10.0));
    // The zero lies between day 3 and 4: 3 + (14/3) / (16/3) = 3.875; -0.125.
    EXPECT_TRUE(NearUlps(it.GetPredictedDeviation(-1), -0.125, 4.0));

    // Max scope: I = 8 + 4 = 12 beats 9 and 10. Coding: I = 8, R = 9 - 3 = 6,
    // 14 - 7 = 7. Testing: I = 4, R = 3, 3.
    EXPECT_EQ(it.GetMaxScope(-1), 12.0f);
    EXPECT_EQ(it.GetMaxScope(1), 8.0f);
    EXPECT_EQ(it.GetMaxScope(2), 4.0f);
    EXPECT_EQ(it.GetMaxRemaining(10, -1, test::Day(2026, 3, 1)), 10.0f);

    // t3 comes in on day 2 with 3 still to do there.
    test::ChartWorkTypeScope scope(ScopeChartWorkType, -1);
    EXPECT_EQ(it.GetScopeChangeOnDay(1), 0.0f);
    EXPECT_EQ(it.GetScopeChangeOnDay(2), 3.0f);

    // Shares left: Coding 7 / 14 = 0.5, Testing 3 / 4 = 0.75.
    std::vector<int32_t> order;
    it.GetWorkTypesByRemainingShare(order);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1}));
}

TEST(IterationFiguresTest, ScrumWorkloadHalvesSharedTasks) {
    test::ScrumIteration f;
    const Iteration& it = *f.iteration;
    std::vector<std::string> names;
    it.GetAssigneeNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));
    // t1 is shared by Ann and Bob (half each), t2 is Bob's, t3 nobody's.
    // Done by day 2:  Ann 5/2 = 2.5, Bob 2.5 + 1 = 3.5, "" 2.
    // To do on day 2: Ann 4/2 = 2, Bob 2 + 3 = 5, "" 3.
    // Done on day 2:  Ann 2/2 = 1, Bob 1 + 0 = 1, "" 2.
    EXPECT_EQ(it.GetAssigneeDone("Ann"), 2.5f);
    EXPECT_EQ(it.GetAssigneeDone("Bob"), 3.5f);
    EXPECT_EQ(it.GetAssigneeDone(""), 2.0f);
    EXPECT_EQ(it.GetAssigneeToDo("Ann"), 2.0f);
    EXPECT_EQ(it.GetAssigneeToDo("Bob"), 5.0f);
    EXPECT_EQ(it.GetAssigneeToDo(""), 3.0f);
    EXPECT_EQ(it.GetAssigneeDoneOnLastDay("Ann"), 1.0f);
    EXPECT_EQ(it.GetAssigneeDoneOnLastDay("Bob"), 1.0f);
    EXPECT_EQ(it.GetAssigneeDoneOnLastDay(""), 2.0f);
}

}  // namespace
}  // namespace km
