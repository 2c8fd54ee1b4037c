// The track chart's figures of the two small iterations of
// FigureTestTools.h, worked out by hand, and their edge cases.

#include <gtest/gtest.h>

#include "model/figures/ChartWorkTypes.h"
#include "model/figures/FigureTestTools.h"

namespace km {
namespace {

using test::NearUlps;

TEST(IterationTrackTest, XpProjectionAndTrackUponWorkLeft) {
    test::XpIteration f;
    const Iteration& it = *f.iteration;
    // Projected done: D(1..3) = 3, 9, 14, then + 8 * A / LF = 28/9 and 42/9
    // (LF = 36/14): 14 + 28/9 = 154/9, 154/9 + 42/9 = 196/9.
    const double projected[] = {3, 9, 14, 154.0 / 9, 196.0 / 9};
    // L(k) = projected - (E(min(k, 3)) - I): E - I = 0 on day 1, 5 after.
    const double left[] = {3, 4, 9, 109.0 / 9, 151.0 / 9};
    std::vector<float> expected;
    for (int k = 1; k <= 5; ++k) {
        EXPECT_TRUE(NearUlps(it.GetProjectedDoneSum(k, -1), projected[k - 1])) << k;
        EXPECT_TRUE(NearUlps(it.GetTrackUponWorkLeft(-1, k), left[k - 1], 4.0)) << k;
        expected.push_back(it.GetTrackUponWorkLeft(-1, k));
    }
    // The series splits L at the track date: days 1-3 past, 4-5 future.
    test::ChartWorkTypeScope scope(TrackChartWorkType, -1);
    std::vector<float> future, past;
    it.GetTrackSeries(future, past);
    EXPECT_EQ(past, (std::vector<float>(expected.begin(), expected.begin() + 3)));
    EXPECT_EQ(future, (std::vector<float>(expected.begin() + 3, expected.end())));
    // Projected daily done at a 50% margin: 28/9 / 100 * 50, 42/9 / 100 * 50.
    std::vector<float> daily;
    it.GetProjectedDailyDone(50, daily);
    ASSERT_EQ(daily.size(), 2u);
    EXPECT_TRUE(NearUlps(daily[0], 14.0 / 9));
    EXPECT_TRUE(NearUlps(daily[1], 21.0 / 9));
    it.GetProjectedDailyDone(0, daily);
    EXPECT_EQ(daily, (std::vector<float>{0, 0}));
}

TEST(IterationTrackTest, ScrumTrackUponWorkLeftWithChangeRequest) {
    test::ScrumIteration f;
    const Iteration& it = *f.iteration;
    // Projected: 4, 8, then + 8 * 2 / 3 per day: 40/3, 56/3.
    // E(min(k, 2)) - I = 13 - 12 = 1 on day 1, 18 - 12 = 6 after.
    const double left[] = {3, 2, 22.0 / 3, 38.0 / 3};
    test::ChartWorkTypeScope scope(TrackChartWorkType, -1);
    std::vector<float> future, past;
    it.GetTrackSeries(future, past);
    ASSERT_EQ(past.size(), 2u);
    ASSERT_EQ(future.size(), 2u);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(NearUlps(it.GetTrackUponWorkLeft(-1, k), left[k - 1], 4.0));
        EXPECT_EQ(k <= 2 ? past[k - 1] : future[k - 3], it.GetTrackUponWorkLeft(-1, k));
    }
}

TEST(IterationTrackTest, NoPassedDayNoStoriesAndDaysOutside) {
    // P = 0 and LF = 0: the projection stays 0 and nothing was added, so
    // L(k) = 0 on every day.
    test::ProjectWithIteration f(ProjectTypeScrum, 4, 0);
    f.AddTask(8.0f);
    test::AddPerson(*f.iteration, "Ann", 1, 10.0f, {1, 1, 1, 1});
    test::ChartWorkTypeScope scope(TrackChartWorkType, -1);
    std::vector<float> future{1}, past{1}, daily;
    f.iteration->GetTrackSeries(future, past);
    EXPECT_TRUE(past.empty());
    EXPECT_EQ(future, (std::vector<float>{0, 0, 0, 0}));
    f.iteration->GetProjectedDailyDone(30, daily);
    EXPECT_EQ(daily, (std::vector<float>{0, 0, 0, 0}));

    // Without stories L is the done or projected work itself; before the
    // first day there is none.
    test::ProjectWithIteration empty(ProjectTypeXP, 4, 2);
    test::AddPerson(*empty.iteration, "Ann", 1, 10.0f, {1, 1, 1, 1});
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ(empty.iteration->GetTrackUponWorkLeft(-1, k), 0.0f) << k;
    EXPECT_EQ(f.iteration->GetTrackUponWorkLeft(-1, -3), 0.0f);
}

}  // namespace
}  // namespace km
