// The scale rules of the burn-down and track charts, and what a refresh
// without a passed day leaves of an earlier one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "charts/ChartDump.h"
#include "charts/ChartFixtures.h"
#include "charts/ChartScale.h"
#include "charts/ProjectScopeGraph.h"
#include "charts/ScopeGraph.h"
#include "charts/TrackGraph.h"

namespace km::test {
namespace {

TEST(ChartScale, TenTickStepIsTheSmallestWholeStepWhoseTenTicksReachTheTop) {
    struct Case {
        float top;
        float step;
    };
    for (const Case& c : {Case{0.3f, 1}, Case{10.0f, 1}, Case{10.000001f, 2}, Case{37.5f, 4}, Case{40.0f, 4},
                          Case{40.01f, 5}, Case{1234.0f, 124}}) {
        EXPECT_EQ(TenTickStep(c.top), c.step) << c.top;
    }
    // Far beyond whole-number precision it still answers at once.
    EXPECT_GE(TenTickStep(1e30f), 1e29f);
    EXPECT_TRUE(std::isinf(TenTickStep(std::numeric_limits<float>::infinity())));
}

TEST(ChartScale, TrackStepRoundsOneAndAHalfTenthsToOneDigitWithHalvesAwayFromZero) {
    struct Case {
        float largest;
        float step;
    };
    // 10: 1.5 -> 2; 37: 5.55 -> 6; 70: 10.5 -> 10 (one digit); 50: 7.5 -> 8.
    // 30: 4.5 and 300: 45 are exact halves, where printf would give 4 and 40.
    for (const Case& c : {Case{10, 2}, Case{37, 6}, Case{70, 10}, Case{50, 8}, Case{30, 5}, Case{300, 50}}) {
        EXPECT_EQ(TrackStep(c.largest), c.step) << c.largest;
    }
}

// A chart's range as the dump shows it.
std::string RangeLine(const CGraph& chart) {
    const std::string dump = ChartDump::Dump(chart);
    const size_t at = dump.find("range: ");
    return dump.substr(at, dump.find('\n', at) - at);
}

std::string Line(const CGraph& chart, const std::string& start) {
    const std::string dump = ChartDump::Dump(chart);
    const size_t at = dump.find(start);
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
}

TEST(ChartScale, TrackChartRangeFollowsTheLargestMagnitude) {
    ChartFiltersReset filters;
    // Scaling every estimate and done figure by k scales every value of the
    // chart: the largest magnitude is 20k (the projected done work of the
    // last day), the step 3k rounded to one digit.
    struct Case {
        float factor;
        const char* range;
    };
    // 0.25: largest 5, the floor 10 holds: 1.5 -> 2. 1.5: 30 -> 4.5 -> 5
    // (a half). 3.5: 70 -> 10.5 -> 10. 12.5: 250 -> 37.5 -> 40.
    for (const Case& c :
         {Case{0.25f, "range: -20 .. 20 step 2 ticks 20"}, Case{1.5f, "range: -50 .. 50 step 5 ticks 20"},
          Case{3.5f, "range: -100 .. 100 step 10 ticks 20"},
          Case{12.5f, "range: -400 .. 400 step 40 ticks 20"}}) {
        auto scaled = LoadChartProject("xp-change.kstt");
        for (auto& story : scaled->iterations[0]->stories) {
            for (auto& task : story->tasks) {
                task->estimation *= c.factor;
                for (auto& day : task->days)
                    day.done *= c.factor;
            }
        }
        TrackGraph scaledChart(scaled->iterations[0].get());
        scaledChart.RefreshGraph();
        EXPECT_EQ(RangeLine(scaledChart), c.range) << c.factor;
    }
}

TEST(ChartScale, BurnDownRangeTakesTheLargerOfScopeAndRemainingWork) {
    ChartFiltersReset filters;
    struct Case {
        float factor;
        const char* range;
    };
    // The top is 24k (the largest estimate). 1.25: 30 -> step 3.
    // 1.6666666: 40 (within float) -> 4; 0.01: 0.24 -> 1.
    for (const Case& c :
         {Case{1.25f, "range: 0 .. 30 step 3 ticks 10"}, Case{5.0f / 3.0f, "range: 0 .. 40 step 4 ticks 10"},
          Case{0.01f, "range: 0 .. 10 step 1 ticks 10"}}) {
        auto scaled = LoadChartProject("xp-change.kstt");
        for (auto& story : scaled->iterations[0]->stories) {
            for (auto& task : story->tasks) {
                task->estimation *= c.factor;
                for (auto& day : task->days)
                    day.done *= c.factor;
            }
        }
        ScopeGraph chart(scaled->iterations[0].get());
        chart.RefreshGraph();
        EXPECT_EQ(RangeLine(chart), c.range) << c.factor;
    }
}

// An iteration whose report date moves before its first work day: the
// forecast, the sector and the reference line of the earlier refresh go;
// the range stays.
TEST(ChartScale, ARefreshWithoutAPassedDayClearsTheEarlierForecast) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("scrum-sprint.kstt");
    Iteration& sprint = *project->iterations[0];
    ScopeGraph scope(&sprint);
    TrackGraph track(&sprint);
    scope.RefreshGraph();
    track.RefreshGraph();
    ASSERT_EQ(Line(scope, "reference: "), "reference: 12");
    ASSERT_EQ(Line(track, "extrapolation centre: "), "extrapolation centre: 8 12 16");

    sprint.SetTrackDate(sprint.workDay.front() - kSecondsPerDay);
    scope.RefreshGraph();
    track.RefreshGraph();
    for (const CGraph* chart : {static_cast<const CGraph*>(&scope), static_cast<const CGraph*>(&track)}) {
        EXPECT_EQ(Line(*chart, "extrapolation line:"), "extrapolation line:");
        EXPECT_EQ(Line(*chart, "extrapolation centre:"), "extrapolation centre:");
        EXPECT_EQ(Line(*chart, "sector percent: "), "sector percent: 0");
        EXPECT_EQ(Line(*chart, "reference: "), "reference: 0");
    }
    EXPECT_EQ(RangeLine(scope), "range: 0 .. 20 step 2 ticks 10");
    EXPECT_EQ(RangeLine(track), "range: -30 .. 30 step 3 ticks 20");
}

}  // namespace
}  // namespace km::test
