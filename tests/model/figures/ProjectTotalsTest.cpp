// Project totals over the iterations: the product backlog is left out of
// the work totals and counted in the budget.

#include <gtest/gtest.h>

#include "model/figures/ChartWorkTypes.h"
#include "model/figures/FigureTestTools.h"

namespace km {
namespace {

// The XP iteration of FigureTestTools.h plus a backlog iteration named
// `backlogName`: two work days, both passed, one Coding task of 7 with 1
// done, and Zed (Coding, 1/h, one man-day a day).
struct TotalsFixture : test::XpIteration {
    explicit TotalsFixture(const std::string& backlogName) {
        backlog = project->AddIteration(backlogName);
        backlog->workDay = {test::WorkDate(1), test::WorkDate(2)};
        backlog->SetTrackDate(test::WorkDate(2));
        TaskPtr task = backlog->AddStory("B1")->AddTask();
        task->estimation = 7.0f;
        test::SetXpDone(*task, {0, 1});
        test::AddPerson(*backlog, "Zed", 1, 1.0f, {1, 1});
    }
    IterationPtr backlog;
};

TEST(ProjectTotalsTest, BacklogSkippedByWorkTotalsCountedByBudget) {
    TotalsFixture f(Project::kProductBacklog);
    const Project& project = *f.project;
    // The XP iteration alone: D(3) = 14, R(3) = 25 - 14 = 11, I = 20.
    EXPECT_EQ(project.GetTotalDone(-1), 14.0f);
    EXPECT_EQ(project.GetTotalRemaining(-1), 11.0f);
    EXPECT_EQ(project.GetTotalScope(-1), 20.0f);
    EXPECT_EQ(project.GetTotalDone(1), 11.0f);
    EXPECT_EQ(project.GetTotalRemaining(1), 8.0f);
    // Largest remaining work from March 1 over 8 days: 17 (day 1).
    {
        test::ChartWorkTypeScope scope(ProjectChartWorkType, -1);
        EXPECT_EQ(project.GetTotalMaxRemaining(test::Day(2026, 3, 1), 8), 17.0f);
    }
    {
        test::ChartWorkTypeScope scope(ProjectChartWorkType, 2);  // Testing: 5, 5, 3
        EXPECT_EQ(project.GetTotalMaxRemaining(test::Day(2026, 3, 1), 8), 5.0f);
    }
    // Budget, rate * 8 * man-days: Ann 10 * 8 * 4.5 = 360, Bob 20 * 8 * 2.5
    // = 400, Max 5 * 8 * 5 = 200; the backlog's Zed 1 * 8 * 2 = 16.
    EXPECT_DOUBLE_EQ(project.GetTotalBudget(), 976.0);
}

TEST(ProjectTotalsTest, OnlyTheExactBacklogNameIsSkipped) {
    // Another letter case is an ordinary iteration: its 1 done, 6 left, 7
    // of scope and its remaining 7 on day 1 count.
    TotalsFixture f("Product Backlog");
    const Project& project = *f.project;
    EXPECT_EQ(project.GetTotalDone(-1), 15.0f);
    EXPECT_EQ(project.GetTotalRemaining(-1), 17.0f);
    EXPECT_EQ(project.GetTotalScope(-1), 27.0f);
    test::ChartWorkTypeScope scope(ProjectChartWorkType, -1);
    EXPECT_EQ(project.GetTotalMaxRemaining(test::Day(2026, 3, 1), 8), 24.0f);
}

TEST(ProjectTotalsTest, ProjectOfOnlyTheBacklog) {
    Project project;
    IterationPtr backlog = project.AddIteration(Project::kProductBacklog);
    backlog->workDay = {test::WorkDate(1)};
    backlog->SetTrackDate(test::WorkDate(1));
    backlog->AddStory("B1")->AddTask()->estimation = 3.0f;
    test::AddPerson(*backlog, "Zed", 1, 2.0f, {1});
    EXPECT_EQ(project.GetTotalDone(-1), 0.0f);
    EXPECT_EQ(project.GetTotalRemaining(-1), 0.0f);
    EXPECT_EQ(project.GetTotalScope(-1), 0.0f);
    EXPECT_EQ(project.GetTotalMaxRemaining(test::WorkDate(1), 5), 0.0f);
    EXPECT_EQ(project.GetStartDate(), INT32_MAX);
    EXPECT_EQ(project.GetLastTrackedDay(), INT32_MIN);
    EXPECT_DOUBLE_EQ(project.GetTotalBudget(), 16.0);
}

}  // namespace
}  // namespace km
