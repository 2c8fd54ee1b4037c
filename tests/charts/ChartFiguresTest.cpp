// The charts read each figure once per refresh; what they show must be
// what the model's single-day queries give, bit for bit, on a generated
// project in both modes and under a work-type filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "charts/ChartDump.h"
#include "charts/ChartFixtures.h"
#include "charts/ProjectScopeGraph.h"
#include "charts/ScopeGraph.h"
#include "charts/TrackGraph.h"
#include "generator/ProjectGenerator.h"
#include "model/Iteration.h"
#include "model/Story.h"

namespace km::test {
namespace {

// Every call builds the same shape, 4 iterations of 6 stories of 5 tasks over 15 work days, so
// only the mode differs between the XP and SCRUM runs.
std::unique_ptr<Project> Generated(bool scrum) {
    bench::GeneratorOptions options;
    options.iterations = 4;
    options.storiesPerIteration = 6;
    options.tasksPerStory = 5;
    options.workDays = 15;
    options.scrum = scrum;
    return bench::GenerateProject(options);
}

// A figure smaller than 1.1920929e-6 in magnitude is expected as zero: 1e-7 compares as 0, while
// 2e-6 stays as it is.
float Shown(float value) {
    return std::fabs(value) < 1.1920929e-6f ? 0.0f : value;
}

TEST(ChartFigures, BurnDownAndTrackChartShowTheSingleDayFigures) {
    ChartFiltersReset filters;
    for (bool scrum : {false, true}) {
        auto project = Generated(scrum);
        // Both chart globals are set before the charts are built, so each RefreshGraph reads the
        // work type of this pass.
        for (int32_t workType : {-1, 1}) {
            ScopeChartWorkType = TrackChartWorkType = workType;
            for (const auto& iteration : project->iterations) {
                const int passed = iteration->GetPassedDayCount();
                // An iteration without a passed day has nothing to compare.
                if (passed < 1)
                    continue;
                ScopeGraph scope(iteration.get());
                TrackGraph track(iteration.get());
                scope.RefreshGraph();
                track.RefreshGraph();
                const auto& scopeSeries = ChartDump::SeriesOf(scope);
                const auto& trackSeries = ChartDump::SeriesOf(track);
                // One series per work day; series i-1 holds day i.
                ASSERT_EQ(int(scopeSeries.size()), iteration->GetWorkDayCount());
                float initial = 0.0f;
                for (const auto& story : iteration->stories)
                    initial += story->GetInitialEstimate(workType);
                // The estimate on the last passed day; when it is zero the track chart's figures
                // are not checked.
                const float estimate = iteration->GetEstimateSum(passed, workType, ScopeAll);
                for (int i = 1; i <= iteration->GetWorkDayCount(); ++i) {
                    const CGraphSeries& s = *scopeSeries[size_t(i - 1)];
                    const CGraphSeries& t = *trackSeries[size_t(i - 1)];
                    const std::string where = (scrum ? "SCRUM " : "XP ") + iteration->GetName() + " type " +
                                              std::to_string(workType) + " day " + std::to_string(i);
                    // Only days up to the report day have single-day figures; later days check
                    // just the projected values below.
                    if (i <= passed) {
                        const float remaining = iteration->GetEstimateSum(i, workType, ScopeAll) -
                                                iteration->GetDoneSum(workType, i, ScopeAll);
                        const float change = scrum ? iteration->GetEstimateSum(i, workType, ScopeChanges) -
                                                         iteration->GetDoneSum(workType, i, ScopeChanges)
                                                   : iteration->GetScopeChangeOnDay(i);
                        EXPECT_EQ(s.GetValue(0), change) << where;
                        if (!scrum) {
                            // In XP value 1 is the remaining work minus the day's change, so
                            // values 0 and 1 add up to the remaining work.
                            EXPECT_EQ(s.GetValue(1), remaining - change) << where;
                        }
                        float velocity = 0.0f;
                        for (const auto& story : iteration->stories)
                            velocity += story->GetDoneOnDay(i, workType);
                        if (estimate != 0.0f) {
                            EXPECT_EQ(t.GetValue(2), Shown(velocity)) << where;
                        }
                    }
                    if (estimate == 0.0f)
                        continue;
                    const float done = iteration->GetProjectedDoneSum(i, workType);
                    // Past the report day the growth stays at that of the last passed day: initial
                    // 40 and estimate 50 then give growth 10 on each later day.
                    const float growth =
                        iteration->GetEstimateSum(std::min(i, passed), workType, ScopeAll) - initial;
                    EXPECT_EQ(t.GetValue(1), Shown(done)) << where;
                    // The model query is checked unrounded, the chart's value 0 through Shown.
                    EXPECT_EQ(iteration->GetTrackUponWorkLeft(workType, i), done - growth) << where;
                    EXPECT_EQ(t.GetValue(0), Shown(iteration->GetTrackUponWorkLeft(workType, i))) << where;
                }
            }
        }
    }
}

// The largest remaining work of the counted iterations over the work days
// among n calendar days from `from`, day by day through the single-day
// queries; a day without work counts for nothing, a work day after the
// report date with the figures of the report date.
float LargestRemaining(const Project& project, Date from, int64_t n) {
    float sum = 0.0f;
    for (const auto& iteration : project.iterations) {
        // Product backlog iterations never count towards a column.
        if (Project::IsProductBacklog(*iteration))
            continue;
        const int passed = iteration->GetPassedDayCount();
        float best = 0.0f;
        // An iteration without passed days adds 0 to the sum.
        for (int64_t k = 0; k < n && passed > 0; ++k) {
            const Date date = from + k * kSecondsPerDay;
            for (int d = 1; d <= iteration->GetWorkDayCount(); ++d) {
                // Whole-day numbers are compared, so the time of day within a work day is ignored.
                if (iteration->workDay[size_t(d - 1)] / kSecondsPerDay != date / kSecondsPerDay)
                    continue;
                // A work day after the report date takes the report date's figures.
                const int day = std::min(d, passed);
                best = std::max(best, iteration->GetEstimateSum(day, -1, ScopeAll) -
                                          iteration->GetDoneSum(-1, day, ScopeAll));
            }
        }
        // Each iteration adds its own largest value, which may come from a different day than the
        // others'.
        sum += best;
    }
    return sum;
}

TEST(ChartFigures, ProjectColumnsShowTheLargestRemainingWorkOfTheirWorkDays) {
    ChartFiltersReset filters;
    for (bool scrum : {false, true}) {
        auto project = Generated(scrum);
        // 10% makes the columns several days wide.
        for (int percent : {50, 10}) {
            project->estimatedPercent = percent;
            ProjectScopeGraph chart(project.get());
            chart.RefreshGraph();
            const auto& series = ChartDump::SeriesOf(chart);
            ASSERT_EQ(series.size(), size_t(ProjectScopeGraph::kColumns));
            const Date start = project->GetStartDate();
            // Calendar days from start to the last tracked day, inclusive and rounded: a last
            // tracked day 14.6 days after start gives 15 + 1 = 16.
            const int64_t span =
                (project->GetLastTrackedDay() - start + kSecondsPerDay / 2) / kSecondsPerDay + 1;
            // The column length from the labels' dates is not at hand; find
            // it as the model's rule gives it.
            const float done = project->GetTotalDone(-1);
            // Done 30, remaining 20 and 50 percent give a whole of 100.
            const float whole = (done + project->GetTotalRemaining(-1)) * 100.0f / float(percent);
            const float pace = done / float(span);
            int64_t n = 1;
            // The smallest length with 40 columns covering whole / pace days: a whole of 100 at
            // pace 2 needs 50 days, so n becomes 2.
            while (40.0f * float(n) < whole / pace)
                ++n;
            // Columns are compared only while their first day lies within the tracked span.
            for (int j = 0; j < ProjectScopeGraph::kColumns && j * n <= span; ++j) {
                EXPECT_EQ(series[size_t(j)]->GetValue(1),
                          LargestRemaining(*project, start + j * n * kSecondsPerDay, n))
                    << (scrum ? "SCRUM" : "XP") << " " << percent << "% column " << j;
            }
        }
    }
}

// A pace so slow that counting the column length day by day would run for
// long and the dates would leave the calendar: the refresh still ends at
// once with 40 columns of real dates.
TEST(ChartFigures, ATinyPaceStillGivesFortyDatedColumnsAtOnce) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("project-backlog.kstt");
    for (auto& iteration : project->iterations) {
        for (auto& story : iteration->stories) {
            for (auto& task : story->tasks) {
                // Huge estimates and tiny done figures make the pace minute and whole / pace
                // enormous; days with nothing done stay at zero.
                task->estimation = 1e30f;
                for (auto& day : task->days)
                    day.done = day.done == 0.0f ? 0.0f : 1e-30f;
            }
        }
    }
    // One percent multiplies the whole a hundredfold, stretching the columns further.
    project->estimatedPercent = 1;
    ProjectScopeGraph chart(project.get());
    const auto began = std::chrono::steady_clock::now();
    chart.RefreshGraph();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    const auto& series = ChartDump::SeriesOf(chart);
    ASSERT_EQ(series.size(), size_t(ProjectScopeGraph::kColumns));
    for (const auto& column : series)
        EXPECT_EQ(column->GetLabel().size(), 6u) << WideToUtf8(column->GetLabel());
}

}  // namespace
}  // namespace km::test
