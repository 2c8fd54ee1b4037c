/*
 * Sums an iteration's tasks into per-day progress figures: cumulative done work and estimate for
 * days 0 to the passed-day count, work done per passed day, availability per work day, a load
 * factor and the total initial estimate. The constructor's parts bitmask chooses which of these
 * are built, all after passed and workDays are read from the iteration. Vectors are indexed by
 * 1-based day, with slot 0 for the start, and Step turns the figures into a per-day rate.
 */
#include "model/IterationDays.h"

#include <algorithm>

#include "model/Iteration.h"
#include "model/Story.h"
#include "model/Task.h"

namespace km {

// XP records hold the cumulative done value, so the day's record is read directly. SCRUM records
// hold the work done that day and are summed, e.g. 2, 3 and 1 give 5 at day 2. Out-of-range days
// give 0.
float TaskDoneUpTo(const Task& task, bool xp, int day)
{
    if (day <= 0 || day > static_cast<int>(task.days.size()))
        return 0.0f;
    if (xp)
        return task.days[static_cast<size_t>(day - 1)].done;
    float sum = 0.0f;
    for (int i = 0; i < day; ++i)
        sum += task.days[static_cast<size_t>(i)].doneDuringDay;
    return sum;
}

namespace {

// One task's done work and estimate for k = 0..lastDay, added to its
// story's sums; a SCRUM task's done work is kept as a running total.
void AddTaskDays(const Task& task, bool xp, int lastDay, std::vector<float>& done,
                 std::vector<float>& estimate)
{
    const int records = static_cast<int>(task.days.size());
    float running = 0.0f;
    estimate[0] += task.estimation;
    for (int k = 1; k <= lastDay; ++k) {
        float doneK = 0.0f;
        if (k <= records) {
            const TaskDayRecord& record = task.days[static_cast<size_t>(k - 1)];
            if (xp) {
                doneK = record.done;
            } else {
                running += record.doneDuringDay;
                doneK = running;
            }
        }
        float estimateK = task.estimation;
        // A change counts only on the days it is issued, in XP too; otherwise XP tasks and tasks
        // without records keep their full estimation.
        if (task.change && !task.IsIssuedOnDay(k))
            estimateK = 0.0f;
        else if (!xp && records > 0)
            estimateK = k <= records ? doneK + task.days[static_cast<size_t>(k - 1)].todo : 0.0f;
        done[static_cast<size_t>(k)] += doneK;
        estimate[static_cast<size_t>(k)] += estimateK;
    }
}

void AddInto(std::vector<float>& total, const std::vector<float>& part)
{
    for (size_t k = 0; k < total.size(); ++k)
        total[k] += part[k];
}

}  // namespace

void IterationDays::SumDays(const Iteration& iteration, int32_t workType, ScopeKind scope,
                            int lastDay, std::vector<float>& done, std::vector<float>& estimate)
{
    // A negative lastDay is clamped, so the vectors keep slot 0.
    lastDay = std::max(lastDay, 0);
    const size_t size = static_cast<size_t>(lastDay) + 1;
    done.assign(size, 0.0f);
    estimate.assign(size, 0.0f);
    std::vector<float> storyDone(size);
    std::vector<float> storyEstimate(size);
    const bool xp = iteration.IsXP();
    for (const auto& story : iteration.stories) {
        std::fill(storyDone.begin(), storyDone.end(), 0.0f);
        std::fill(storyEstimate.begin(), storyEstimate.end(), 0.0f);
        bool any = false;
        for (const auto& task : story->tasks) {
            // Unlike BuildDaily, tasks are filtered by scope as well as by work type.
            if (!task->MatchesWorkType(workType) || !task->MatchesScope(scope))
                continue;
            AddTaskDays(*task, xp, lastDay, storyDone, storyEstimate);
            any = true;
        }
        // Adding a story's zero sums changes nothing, so they are skipped.
        if (any) {
            AddInto(done, storyDone);
            AddInto(estimate, storyEstimate);
        }
    }
}

IterationDays::IterationDays(const Iteration& iteration, int32_t workType, unsigned parts)
    : passed(iteration.GetPassedDayCount()), workDays(iteration.GetWorkDayCount())
{
    if (parts & kSums) {
        SumDays(iteration, workType, ScopeAll, passed, done, estimate);
        // Done(passed) over the number of passed days, e.g. 12 after 4 days gives 3; 0 while no
        // day has passed.
        average = passed > 0 ? Done(passed) / static_cast<float>(passed) : 0.0f;
    }
    if (parts & kDaily)
        BuildDaily(iteration, workType);
    if (parts & kAvailability)
        BuildAvailability(iteration, workType);
    // Needs every bit of kLoadFactor set, not just one.
    if ((parts & kLoadFactor) == kLoadFactor)
        ComputeLoadFactor();
    if (parts & kInitial) {
        for (const auto& story : iteration.stories)
            initial += story->GetInitialEstimate(workType);
    }
}

void IterationDays::BuildDaily(const Iteration& iteration, int32_t workType)
{
    const size_t size = static_cast<size_t>(passed) + 1;
    daily.assign(size, 0.0f);
    std::vector<float> storyDaily(size);
    for (const auto& story : iteration.stories) {
        std::fill(storyDaily.begin(), storyDaily.end(), 0.0f);
        bool any = false;
        for (const auto& task : story->tasks) {
            if (!task->MatchesWorkType(workType))
                continue;
            for (int k = 1; k <= passed; ++k)
                storyDaily[static_cast<size_t>(k)] += task->GetDoneOnDay(k);
            any = true;
        }
        if (any)
            AddInto(daily, storyDaily);
    }
}

void IterationDays::BuildAvailability(const Iteration& iteration, int32_t workType)
{
    // Slot 0 stays 0, and days 1 to workDays are asked of the resources.
    available.assign(static_cast<size_t>(workDays) + 1, 0.0f);
    for (int k = 1; k <= workDays; ++k)
        available[static_cast<size_t>(k)] = iteration.resources->GetAvailability(workType, k);
}

void IterationDays::ComputeLoadFactor()
{
    if (passed == 0)
        return;
    double availableSum = 0.0;
    double doneSum = 0.0;
    for (int k = 1; k <= passed; ++k) {
        availableSum += Available(k);
        doneSum += Daily(k);
    }
    // Eight times available over done: 6 available and 12 done over 3 passed days give 4. Step
    // then gives 8 × 2 / 4 = 4 on a day with 2 available, the same as an average of 12 / 3.
    loadFactor = doneSum == 0.0 ? 0.0f : static_cast<float>(8.0 * availableSum / doneSum);
}

double IterationDays::Step(int k) const
{
    if (loadFactor != 0.0f)
        return 8.0 * Available(k) / loadFactor;
    return average;
}

}  // namespace km
