// The track chart's figures of the two small iterations of
// FigureTestTools.h, worked out by hand, and their edge cases.

#include <gtest/gtest.h>

#include "model/figures/ChartWorkTypes.h"
#include "model/figures/FigureTestTools.h"

namespace km {
namespace {

using test::NearUlps;

TEST(IterationTrackTest, XpPlanProjectionAndTrackValues) {
    test::XpIteration f;
    const Iteration& it = *f.iteration;
    // Plan: 8 * A summed over the five days = 8 * (1.5 + 1.5 + 1.5 + 1.0 + 1.5)
    // = 56 hours for I = 20, so PLF = 2.8 and planned(k) = hours up to k / 2.8:
    // 12/2.8, 24/2.8, 36/2.8, 44/2.8, 56/2.8 = 4.2857, 8.5714, 12.857, 15.714, 20.
    EXPECT_TRUE(NearUlps(it.GetPlannedLoadFactor(-1), 2.8));
    const double planned[] = {12 / 2.8, 24 / 2.8, 36 / 2.8, 44 / 2.8, 20};
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(NearUlps(it.GetPlannedDoneAt(-1, k), planned[k - 1])) << k;
    // Projected done: D(1..3) = 3, 9, 14, then + 8 * A / LF = 28/9 and 42/9
    // (LF = 36/14): 14 + 28/9 = 154/9, 154/9 + 42/9 = 196/9.
    const double projected[] = {3, 9, 14, 154.0 / 9, 196.0 / 9};
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(NearUlps(it.GetProjectedDoneSum(k, -1), projected[k - 1])) << k;
    // TL(k) = projected - planned: -1.2857, 0.4286, 1.1429, 1.3968, 1.7778.
    // TC(k) = TL(k) - (E(min(k, 3)) - I): E - I = 0 on day 1, 5 after.
    const double scopeAdded[] = {0, 5, 5, 5, 5};
    std::vector<float> expectedComplete;
    for (int k = 1; k <= 5; ++k) {
        const double left = projected[k - 1] - planned[k - 1];
        EXPECT_TRUE(NearUlps(it.GetTrackUponWorkLeft(k, -1), left, 22.0)) << k;
        EXPECT_TRUE(NearUlps(it.GetTrackUponWorkComplete(-1, k), left - scopeAdded[k - 1], 22.0)) << k;
        expectedComplete.push_back(it.GetTrackUponWorkComplete(-1, k));
    }
    // The series splits TC at the track date: days 1-3 past, 4-5 future.
    test::ChartWorkTypeScope scope(TrackChartWorkType, -1);
    std::vector<float> future, past;
    it.GetTrackSeries(future, past);
    EXPECT_EQ(past, (std::vector<float>(expectedComplete.begin(), expectedComplete.begin() + 3)));
    EXPECT_EQ(future, (std::vector<float>(expectedComplete.begin() + 3, expectedComplete.end())));
    // Projected daily done at a 50% margin: 28/9 / 100 * 50, 42/9 / 100 * 50.
    std::vector<float> daily;
    it.GetProjectedDailyDone(50, daily);
    ASSERT_EQ(daily.size(), 2u);
    EXPECT_TRUE(NearUlps(daily[0], 14.0 / 9));
    EXPECT_TRUE(NearUlps(daily[1], 21.0 / 9));
    it.GetProjectedDailyDone(0, daily);
    EXPECT_EQ(daily, (std::vector<float>{0, 0}));
}

TEST(IterationTrackTest, ScrumTrackValuesWithChangeRequest) {
    test::ScrumIteration f;
    const Iteration& it = *f.iteration;
    // Hours 8 * (1 + 2 + 2 + 2) = 56 for I = 12: PLF = 14/3; planned(k) =
    // 8, 24, 40, 56 hours / (14/3) = 1.7143, 5.1429, 8.5714, 12.
    EXPECT_TRUE(NearUlps(it.GetPlannedLoadFactor(-1), 14.0 / 3));
    const double planned[] = {12.0 / 7, 36.0 / 7, 60.0 / 7, 12};
    // Projected: 4, 8, then + 8 * 2 / 3 per day: 40/3, 56/3.
    const double projected[] = {4, 8, 40.0 / 3, 56.0 / 3};
    // E(min(k, 2)) - I = 13 - 12 = 1 on day 1, 18 - 12 = 6 after.
    const double scopeAdded[] = {1, 6, 6, 6};
    test::ChartWorkTypeScope scope(TrackChartWorkType, -1);
    std::vector<float> future, past;
    it.GetTrackSeries(future, past);
    ASSERT_EQ(past.size(), 2u);
    ASSERT_EQ(future.size(), 2u);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(NearUlps(it.GetPlannedDoneAt(-1, k), planned[k - 1]));
        EXPECT_TRUE(NearUlps(it.GetProjectedDoneSum(k, -1), projected[k - 1]));
        const double left = projected[k - 1] - planned[k - 1];
        EXPECT_TRUE(NearUlps(it.GetTrackUponWorkLeft(k, -1), left, 19.0));
        const double complete = left - scopeAdded[k - 1];
        EXPECT_TRUE(NearUlps(k <= 2 ? past[k - 1] : future[k - 3], complete, 19.0));
    }
}

TEST(IterationTrackTest, PlanWithoutAvailabilityOrStories) {
    // No availability on any day, I = 12 over N = 6: planned(k) = 2k.
    test::ProjectWithIteration f(ProjectTypeXP, 6, 2);
    f.AddTask(12.0f);
    EXPECT_EQ(f.iteration->GetPlannedLoadFactor(-1), 0.0f);
    for (int k = 0; k <= 6; ++k)
        EXPECT_EQ(f.iteration->GetPlannedDoneAt(-1, k), 2.0f * k);

    // Without stories I = 0, PLF = 0 and planned(k) = 0: TL is the done or
    // projected work itself.
    test::ProjectWithIteration empty(ProjectTypeXP, 4, 2);
    test::AddPerson(*empty.iteration, "Ann", 1, 10.0f, {1, 1, 1, 1});
    EXPECT_EQ(empty.iteration->GetPlannedLoadFactor(-1), 0.0f);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(empty.iteration->GetPlannedDoneAt(-1, k), 0.0f);
        EXPECT_EQ(empty.iteration->GetTrackUponWorkLeft(k, -1), 0.0f);
    }
}

TEST(IterationTrackTest, NoPassedDayAndTcEqualsTlWithoutChanges) {
    // P = 0 and LF = 0: the projection stays 0, so TL(k) = -planned(k).
    test::ProjectWithIteration f(ProjectTypeScrum, 4, 0);
    f.AddTask(8.0f);
    test::AddPerson(*f.iteration, "Ann", 1, 10.0f, {1, 1, 1, 1});
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(f.iteration->GetTrackUponWorkLeft(k, -1), -2.0f * k);
        EXPECT_EQ(f.iteration->GetTrackUponWorkComplete(-1, k), -2.0f * k);
    }
    test::ChartWorkTypeScope scope(TrackChartWorkType, -1);
    std::vector<float> future{1}, past{1}, daily;
    f.iteration->GetTrackSeries(future, past);
    EXPECT_TRUE(past.empty());
    EXPECT_EQ(future, (std::vector<float>{-2, -4, -6, -8}));
    f.iteration->GetProjectedDailyDone(30, daily);
    EXPECT_EQ(daily, (std::vector<float>{0, 0, 0, 0}));

    // With work done but no change request the estimate stays at I: TC = TL.
    test::ProjectWithIteration g(ProjectTypeXP, 4, 2);
    test::SetXpDone(*g.AddTask(8.0f), {1, 3});
    test::AddPerson(*g.iteration, "Ann", 1, 10.0f, {1, 1, 1, 1});
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(g.iteration->GetTrackUponWorkComplete(-1, k), g.iteration->GetTrackUponWorkLeft(k, -1));
}

}  // namespace
}  // namespace km
