// The figures computed in one pass agree bit for bit with the plain,
// day-by-day reading of their definitions, on generated projects of both
// kinds (change requests, half man-days, a half-tracked last iteration).

#include <gtest/gtest.h>

#include <cstring>

#include "generator/ProjectGenerator.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/figures/FigureTestTools.h"

namespace km {
namespace {

// Plain readings, one single-day query at a time, as the definitions say.
namespace plain {

// The task queries summed per story, then the story sums.
template <typename TaskQuery>
float SumTasks(const Iteration& it, TaskQuery query) {
    // Each story's partial sum is kept apart before it joins the total. Float addition isn't
    // associative, so summing every task straight into one total could round differently and fail
    // the bit comparisons below.
    float total = 0.0f;
    for (const auto& story : it.stories) {
        float sum = 0.0f;
        for (const auto& task : story->tasks)
            sum += query(*task);
        total += sum;
    }
    return total;
}

// Takes (w, k) while EstimateSum takes (k, w), matching the argument order of Iteration's
// GetDoneSum and GetEstimateSum.
float DoneSum(const Iteration& it, int32_t w, int k, ScopeKind scope = ScopeAll) {
    return SumTasks(it, [&](const Task& task) { return task.GetDoneSum(scope, w, k); });
}

float EstimateSum(const Iteration& it, int k, int32_t w, ScopeKind scope = ScopeAll) {
    return SumTasks(it, [&](const Task& task) { return task.GetEstimateForScope(scope, w, k); });
}

// Both sums are rounded to float before subtracting, as the one-pass code's stored sums are.
float Remaining(const Iteration& it, int32_t w, int k) {
    return EstimateSum(it, k, w) - DoneSum(it, w, k);
}

float DailyDone(const Iteration& it, int32_t w, int k) {
    float sum = 0.0f;
    for (const auto& story : it.stories)
        sum += story->GetDoneOnDay(k, w);
    return sum;
}

// Adds availability and daily done over the passed days in double, then returns 8 * available /
// done. For example, an availability of 2 and a done total of 4 give 4. No passed day, or nothing
// done, gives 0 and so avoids dividing by zero.
float LoadFactor(const Iteration& it, int32_t w) {
    const int passed = it.GetPassedDayCount();
    double available = 0.0, done = 0.0;
    for (int k = 1; k <= passed; ++k) {
        available += it.resources->GetAvailability(w, k);
        done += DailyDone(it, w, k);
    }
    return passed == 0 || done == 0.0 ? 0.0f : static_cast<float>(8.0 * available / done);
}

// The done sum at the last passed day spread evenly over the passed days, or 0 when none has
// passed.
float Average(const Iteration& it, int32_t w) {
    const int passed = it.GetPassedDayCount();
    return passed > 0 ? DoneSum(it, w, passed) / static_cast<float>(passed) : 0.0f;
}

// One extrapolated day's work: 8 * availability / load factor, or the average day when the load
// factor is 0. With availability 1.5 and load factor 4 the step is 3.
double Step(const Iteration& it, int32_t w, int k) {
    const float loadFactor = LoadFactor(it, w);  // anew at every step
    return loadFactor != 0.0f ? 8.0 * it.resources->GetAvailability(w, k) / loadFactor : Average(it, w);
}

// Actual done up to min(k, passed), then one Step per later day, rounded to float after each
// addition.
float ProjectedDone(const Iteration& it, int32_t w, int k) {
    const int passed = it.GetPassedDayCount();
    float value = DoneSum(it, w, std::min(k, passed));
    for (int i = passed + 1; i <= k; ++i)
        value = static_cast<float>(value + Step(it, w, i));
    return value;
}

// Walks count calendar days from start and skips days FindWorkDay doesn't know. A day after the
// passed ones takes the remaining of the last passed day, or 0 if none has passed. Since best
// starts at 0, negative remaining never wins.
float MaxRemaining(const Iteration& it, int count, int32_t w, Date start) {
    const int passed = it.GetPassedDayCount();
    float best = 0.0f;
    for (int j = 0; j < count; ++j) {
        const int k = it.FindWorkDay(start + j * kSecondsPerDay);
        if (k == -1)
            continue;
        const float value = k > passed ? (passed > 0 ? Remaining(it, w, passed) : 0.0f) : Remaining(it, w, k);
        if (value > best)
            best = value;
    }
    return best;
}

}  // namespace plain

// Compares bits, so 0.0 and -0.0 differ and identical NaNs match; this is stricter than ==.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult SameSeries(const std::vector<float>& actual, const std::vector<float>& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " values, not " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!SameBits(actual[i], expected[i]))
            return ::testing::AssertionFailure() << "at " << i << ": " << actual[i] << " vs " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

// The parameter chooses a SCRUM project when true and an XP one when false.
class FiguresConsistencyTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        bench::GeneratorOptions options;
        options.iterations = 3;
        options.storiesPerIteration = 5;
        options.tasksPerStory = 12;
        options.workDays = 14;
        options.scrum = GetParam();
        // A fixed seed makes every run generate the same project: 3 iterations of 5 stories with
        // 12 tasks each over 14 work days.
        options.seed = 7;
        project = bench::GenerateProject(options);
    }
    std::unique_ptr<Project> project;
};

TEST_P(FiguresConsistencyTest, DaySumsLoadFactorAndVelocity) {
    for (const auto& iteration : project->iterations) {
        const Iteration& it = *iteration;
        const int passed = it.GetPassedDayCount();
        for (int32_t w : {-1, 0, 1, 2}) {
            for (ScopeKind scope : {ScopeAll, ScopeInitial, ScopeChanges}) {
                std::vector<float> done, estimate, plainDone, plainEstimate;
                // GetDaySums fills days 0 through the work-day count, so the plain loop starts at
                // k = 0 and yields count + 1 values.
                it.GetDaySums(w, scope, it.GetWorkDayCount(), done, estimate);
                for (int k = 0; k <= it.GetWorkDayCount(); ++k) {
                    plainDone.push_back(plain::DoneSum(it, w, k, scope));
                    plainEstimate.push_back(plain::EstimateSum(it, k, w, scope));
                    EXPECT_TRUE(SameBits(it.GetDoneSum(w, k, scope), plainDone.back()));
                    EXPECT_TRUE(SameBits(it.GetEstimateSum(k, w, scope), plainEstimate.back()));
                }
                EXPECT_TRUE(SameSeries(done, plainDone)) << w << " " << scope;
                EXPECT_TRUE(SameSeries(estimate, plainEstimate)) << w << " " << scope;
            }
            EXPECT_TRUE(SameBits(it.GetLoadFactor(w), plain::LoadFactor(it, w)));
            std::vector<float> velocity, plainVelocity;
            it.GetVelocitySeries(w, velocity);
            // Velocity is daily done over availability for each passed day with nonzero
            // availability. If there is no such day, the series falls back to the raw daily done
            // of every passed day.
            for (int k = 1; k <= passed; ++k) {
                const float available = it.resources->GetAvailability(w, k);
                if (available != 0.0f)
                    plainVelocity.push_back(plain::DailyDone(it, w, k) / available);
            }
            if (plainVelocity.empty()) {
                for (int k = 1; k <= passed; ++k)
                    plainVelocity.push_back(plain::DailyDone(it, w, k));
            }
            EXPECT_TRUE(SameSeries(velocity, plainVelocity));
        }
        for (int32_t w : {-1, 1}) {
            // GetScopeChangeOnDay reads its work type from ScopeChartWorkType; the scope object
            // sets it and restores it when the loop body ends.
            test::ChartWorkTypeScope scope(ScopeChartWorkType, w);
            for (int k = 1; k <= it.GetWorkDayCount(); ++k) {
                const Date to = it.workDay[k - 1];
                // Covers the day after the previous work day through this one, so changes on
                // non-work days count toward the next work day. The first work day covers only
                // itself.
                const Date from = k == 1 ? to : it.workDay[k - 2] + kSecondsPerDay;
                float sum = 0.0f;
                for (const auto& story : it.stories)
                    sum += story->GetScopeChangeBetween(w, from, to);
                EXPECT_TRUE(SameBits(it.GetScopeChangeOnDay(k), sum)) << k;
            }
        }
    }
}

TEST_P(FiguresConsistencyTest, ExtrapolationTrackAndMaxRemaining) {
    for (const auto& iteration : project->iterations) {
        const Iteration& it = *iteration;
        const int passed = it.GetPassedDayCount();
        const int workDays = it.GetWorkDayCount();
        for (int32_t w : {-1, 1, 2}) {
            SCOPED_TRACE(w);
            std::vector<float> actual, extrapolated, plainActual, plainExtrapolated;
            it.GetExtrapolatedRemaining(w, actual, extrapolated);
            for (int k = 1; k <= passed; ++k)
                plainActual.push_back(plain::Remaining(it, w, k));
            // Extrapolation starts from the remaining at the last passed day, or 0 if none has
            // passed. Each later day subtracts one Step, rounded to float each time.
            float r = passed > 0 ? plain::Remaining(it, w, passed) : 0.0f;
            for (int k = passed + 1; k <= workDays; ++k) {
                r = static_cast<float>(r - plain::Step(it, w, k));
                plainExtrapolated.push_back(r);
            }
            EXPECT_TRUE(SameSeries(actual, plainActual));
            EXPECT_TRUE(SameSeries(extrapolated, plainExtrapolated));

            // The track series against the plain L of every day.
            test::ChartWorkTypeScope scope(TrackChartWorkType, w);
            std::vector<float> future, past, plainFuture, plainPast, daily, plainDaily;
            it.GetTrackSeries(future, past);
            float initial = 0.0f;
            for (const auto& story : it.stories)
                initial += story->GetInitialEstimate(w);
            for (int k = 1; k <= workDays; ++k) {
                EXPECT_TRUE(SameBits(it.GetProjectedDoneSum(k, w), plain::ProjectedDone(it, w, k))) << k;
                // Scope added since the start: the estimate at min(k, passed) minus the stories'
                // initial estimates. The track value is projected done minus that addition.
                const float added = plain::EstimateSum(it, std::min(k, passed), w) - initial;
                const float left = plain::ProjectedDone(it, w, k) - added;
                EXPECT_TRUE(SameBits(it.GetTrackUponWorkLeft(w, k), left)) << k;
                (k <= passed ? plainPast : plainFuture).push_back(left);
            }
            EXPECT_TRUE(SameSeries(past, plainPast));
            EXPECT_TRUE(SameSeries(future, plainFuture));
            it.GetProjectedDailyDone(37, daily);
            for (int k = passed + 1; k <= workDays; ++k)
                plainDaily.push_back(static_cast<float>(plain::Step(it, w, k)) / 100.0f * 37.0f);
            EXPECT_TRUE(SameSeries(daily, plainDaily));

            // Spans that start before, inside and after the iteration.
            const Date first = it.workDay.front();
            // Spans start 10 days before the first work day, 3 days into the iteration, and on its
            // last work day. With lengths 1, 5 and 40, they end before, inside or after the
            // iteration.
            for (Date start : {first - 10 * kSecondsPerDay, first + 3 * kSecondsPerDay, it.workDay.back()}) {
                for (int count : {1, 5, 40}) {
                    EXPECT_TRUE(SameBits(it.GetMaxRemaining(count, w, start),
                                         plain::MaxRemaining(it, count, w, start)));
                }
            }
        }
    }
}

TEST_P(FiguresConsistencyTest, WorkloadAndProjectTotals) {
    for (const auto& iteration : project->iterations) {
        const Iteration& it = *iteration;
        std::vector<std::string> names;
        it.GetAssigneeNames(names);
        // The empty name is added so the unassigned bucket is checked too.
        names.push_back("");
        for (const std::string& name : names) {
            float done = 0.0f, toDo = 0.0f, lastDay = 0.0f;
            for (const auto& story : it.stories) {
                float storyDone = 0.0f, storyToDo = 0.0f, storyLastDay = 0.0f;
                for (const auto& task : story->tasks) {
                    storyDone += task->GetAssignedDone(name);
                    storyToDo += task->GetAssignedToDo(name);
                    storyLastDay += task->GetAssignedDoneOnLastDay(name);
                }
                done += storyDone;
                toDo += storyToDo;
                lastDay += storyLastDay;
            }
            EXPECT_TRUE(SameBits(it.GetAssigneeDone(name), done)) << name;
            EXPECT_TRUE(SameBits(it.GetAssigneeToDo(name), toDo)) << name;
            EXPECT_TRUE(SameBits(it.GetAssigneeDoneOnLastDay(name), lastDay)) << name;
        }
    }
    for (int32_t w : {-1, 1}) {
        float done = 0.0f, remaining = 0.0f;
        for (const auto& iteration : project->iterations) {
            // Each iteration contributes its figures at its own last passed day.
            done += plain::DoneSum(*iteration, w, iteration->GetPassedDayCount());
            remaining += plain::Remaining(*iteration, w, iteration->GetPassedDayCount());
        }
        EXPECT_TRUE(SameBits(project->GetTotalDone(w), done));
        EXPECT_TRUE(SameBits(project->GetTotalRemaining(w), remaining));
    }
    // The work type set here and the literal 1 passed to plain::MaxRemaining below must stay
    // equal.
    test::ChartWorkTypeScope scope(ProjectChartWorkType, 1);
    const Date start = project->GetStartDate();
    for (int column = 0; column < 10; ++column) {
        // Ten columns of 9 days each, covering 90 days from the project's start date.
        const Date columnStart = start + column * 9 * kSecondsPerDay;
        float sum = 0.0f;
        for (const auto& iteration : project->iterations)
            sum += plain::MaxRemaining(*iteration, 9, 1, columnStart);
        EXPECT_TRUE(SameBits(project->GetTotalMaxRemaining(columnStart, 9), sum)) << column;
    }
}

// Names the instances Xp and Scrum after the parameter.
INSTANTIATE_TEST_SUITE_P(BothKinds, FiguresConsistencyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Scrum" : "Xp"; });

}  // namespace
}  // namespace km
