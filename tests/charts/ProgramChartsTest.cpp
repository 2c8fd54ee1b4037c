// The content the program's charts compute from small projects, compared
// with golden files; the values in the golden files are worked out by hand
// in the comments here.
#include <gtest/gtest.h>

#include "charts/ChartDump.h"
#include "charts/ChartFixtures.h"
#include "charts/ProjectScopeGraph.h"
#include "charts/ScopeGraph.h"
#include "charts/ScopeGraph3.h"
#include "charts/TrackGraph.h"

namespace km::test {
namespace {

// xp-change.kstt, "Iteration 1": work days Mar 02..06, last reported Mar 04
// (P = 3). Running totals of done work on days 1..3:
//   Form    Coding  est 10        2 5 7
//   Checks  Testing est 6         1 2 3
//   Extra   Coding  est 4, change request dated Mar 03 (day 2)   0 0 1
//   Layout  Design  est 4         0 1 1
// Resources: ann Coding 1 man-day a day, bob Testing 1 a day.
// All work types: E(i) = 20, 24, 24 (the change request counts from day 2);
// D(i) = 3, 8, 12; R = E - D = 17, 16, 12. The change request falls into
// day 2: C(2) = 4 - 0 = 4, so day 2 stacks 4 under 16 - 4 = 12.
// Scale: Emax 24, initial 10+6+4 = 20, top 24: step 3, range 0..30.
// Load factor 8 * (2+2+2) / (3+5+4) = 4, so each later day removes
// 2 * 8 / 4 = 4: centre 12-4 = 8, 8-4 = 4.
// Sector: Coding velocities 2,3,3 (mean 8/3, s = sqrt(1/3)), margin
// 6.314 * s / sqrt(3) * 100 / (8/3) = 6.314 * 12.5 = 78.9 -> 78; Testing
// 1,1,1 has no spread (0); the larger is 78.
TEST(ProgramCharts, XpBurnDownWithAChangeRequest) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("xp-change.kstt");
    ScopeGraph chart(project->iterations[0].get());
    chart.RefreshGraph();
    EXPECT_EQ(ChartDump::Dump(chart), ReadGolden("xp-scope.txt"));
}

// The same iteration: D(i) = 3, 8, 12, then +4 a later day: 16, 20.
// L(i) = D(i) - (E(min(i, 3)) - 20) = 3, 8-4 = 4, 12-4 = 8, 12, 16.
// V(i) = the work done on day i: 3, 5, 4. Largest magnitude 20:
// 1.5 * 20 / 10 = 3, range -30..30 step 3. Spread 4 / 100 * 78 = 3.12.
TEST(ProgramCharts, XpTrackChart) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("xp-change.kstt");
    TrackGraph chart(project->iterations[0].get());
    chart.RefreshGraph();
    EXPECT_EQ(ChartDump::Dump(chart), ReadGolden("xp-track.txt"));
}

// Three trackable work types with work. Share left at day 3: Design 3/4,
// Testing 3/6, Coding 6/14, so Design, Testing, Coding.
//   Design  E 4:  (4-0, 4-1, 4-1) * 100 / 4 = 100, 75, 75
//   Testing E 6:  5, 4, 3 of 6 = 83.3333, 66.6667, 50
//   Coding  E 14: day 1 10-2 = 8 (the change request not yet issued),
//                 day 2 14-5 = 9, day 3 14-8 = 6: 57.1429, 64.2857, 42.8571
// Extrapolated shares of days 4 and 5:
//   Design: no Design resource, so the average 1/3 a day: (3-1/3, 3-2/3)/4
//   Testing: load factor 8*3/3 = 8, 1 a day: (2, 1)/6
//   Coding: load factor 8*3/8 = 3, 8/3 a day: (6-8/3, 6-16/3)/14
TEST(ProgramCharts, XpThreeDimensionalBurnDownOfThreeWorkTypes) {
    auto project = LoadChartProject("xp-change.kstt");
    ScopeGraph3 chart(project->iterations[0].get(), project->workTypes.get());
    chart.RefreshGraph();
    EXPECT_EQ(ChartDump::Dump(chart), ReadGolden("xp-3d.txt"));
}

// scrum-sprint.kstt, "Sprint 1": last reported Mar 03 (P = 2); done during
// the day / to do:
//   Form    Coding  est 8   2/6 3/4
//   Checks  Testing est 4   1/3 1/2
//   Extra   Coding  est 3, change request of Mar 03   0/3 1/2
// Resources: ann Coding 1.5 a day, bob Testing 0.5.
// C(i) = change requests' estimate - done: day 1 not issued 0, day 2 3-1 = 2.
// R(i) = initial scope's (estimate - done) + C: 12-3 = 9, (9+4)-(5+2)+2 = 8.
// Scale: E(i) = 12, 16; initial 12; top 16: step 2. Reference line at 12.
// Load factor 8*4/(3+5) = 4: 2*8/4 = 4 a day: centre 4, 0, -4; P = 2: no
// sector.
TEST(ProgramCharts, ScrumBurnDownWithItsInitialEstimationLine) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("scrum-sprint.kstt");
    ScopeGraph chart(project->iterations[0].get());
    chart.RefreshGraph();
    EXPECT_EQ(ChartDump::Dump(chart), ReadGolden("scrum-scope.txt"));
}

// D(i) = 3, 8, then +4 a day: 12, 16, 20. L(i) = D(i) - (E(min(i,2)) - 12)
// = 3, 8-4 = 4, 8, 12, 16. V = 3, 5. Two passed days: no spread, percent 0.
TEST(ProgramCharts, ScrumTrackChartOfTwoPassedDays) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("scrum-sprint.kstt");
    TrackGraph chart(project->iterations[0].get());
    chart.RefreshGraph();
    EXPECT_EQ(ChartDump::Dump(chart), ReadGolden("scrum-track.txt"));
}

// Shares at day 2: Testing 2/4, Coding 6/12, equal: the later work type
// first. Testing: 3/4, 2/4 -> 75, 50; Coding: day 1 8-2 = 6 of 12 -> 50,
// day 2 12-6 = 6 -> 50. Extrapolation: Testing 1 a day from 2: (1, 0, -1)/4;
// Coding load factor 8*3/6 = 4, 1.5*8/4 = 3 a day from 6: (3, 0, -3)/12.
TEST(ProgramCharts, ScrumThreeDimensionalBurnDownOrdersEqualSharesByTheLaterWorkType) {
    auto project = LoadChartProject("scrum-sprint.kstt");
    ScopeGraph3 chart(project->iterations[0].get(), project->workTypes.get());
    chart.RefreshGraph();
    EXPECT_EQ(ChartDump::Dump(chart), ReadGolden("scrum-3d.txt"));
}

// Before the first reported day every share is 0, so the work types stand
// in reverse of the project's list (Testing before Coding), no prism has a
// height and nothing is extrapolated from nothing done.
TEST(ProgramCharts, ThreeDimensionalBurnDownBeforeTheFirstReport) {
    auto project = LoadChartProject("scrum-sprint.kstt");
    Iteration& sprint = *project->iterations[0];
    sprint.SetTrackDate(sprint.workDay.front() - kSecondsPerDay);
    ScopeGraph3 chart(&sprint, project->workTypes.get());
    chart.RefreshGraph();
    const std::string dump = ChartDump::Dump(chart);
    EXPECT_NE(dump.find("legend 0: Testing (box)\nlegend 1: Coding (box)\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("series \"Mar 02\": 0=0 1=0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("matrix: 2 x 5\n  row 0: 0 0 0 0 0\n  row 1: 0 0 0 0 0\n"), std::string::npos)
        << dump;
}

// "Sprint 2" was last reported before its first work day: one unlabelled
// column, the range of a new chart.
TEST(ProgramCharts, NoPassedDayGivesOneEmptyColumn) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("scrum-sprint.kstt");
    ScopeGraph chart(project->iterations[1].get());
    chart.RefreshGraph();
    EXPECT_EQ(ChartDump::Dump(chart), ReadGolden("scrum-no-passed-day.txt"));
}

// project-backlog.kstt: "PRODUCT BACKLOG" (Feb 23..27, 50 of 100 done) is
// left out. Iteration 1, Mar 02..06, all reported: est 10, done 2 4 6 8 10.
// Iteration 2, Mar 09..13, reported Mar 09: est 8, done 2.
// S = Mar 02, E = Mar 09: span 7 + 1 = 8 days. Done 10+2 = 12, Rem 0+6 = 6;
// Whole = 18 * 100 / 50 = 36, Left = 24, pace 12/8 = 1.5, 36/1.5 = 24 days:
// columns of 1 day. Columns 0..8 (up to the span): the largest remaining
// that day: 8 6 4 2 0, the weekend 0 0, Mar 09 6, Mar 10 (after the report)
// 6. Columns 9..39: 24 - (j - 8) * 1.5, 0 at column 24. Top 22.5: step 3.
TEST(ProgramCharts, ProjectBurnDownLeavesOutTheProductBacklog) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("project-backlog.kstt");
    ProjectScopeGraph chart(project.get());
    chart.RefreshGraph();
    EXPECT_EQ(ChartDump::Dump(chart), ReadGolden("project.txt"));
}

}  // namespace
}  // namespace km::test
