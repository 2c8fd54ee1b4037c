/*
 * Sums task work over an iteration's work days for the chart figures. For each day k (1-based,
 * with index 0 as the start), it adds up the done work and the estimate of all stories' tasks,
 * filtered by work type and scope. SumDays fills whole series up to a last day, and SumDay
 * computes one day alone. The IterationDays constructor picks between them through the parts
 * bitmask, then derives the average, the daily done work, the availability, the load factor and
 * the initial estimate. XP records hold cumulative done work and use the fixed estimation; other
 * records hold work done during the day and the work left, from which a running total is built.
 * Change requests count toward the estimate only from their issue day on, as IssueTest decides.
 */
#include "model/figures/IterationDays.h"

#include <algorithm>

#include "core/Dates.h"
#include "model/Iteration.h"
#include "model/Story.h"
#include "model/Task.h"

namespace km {

// Day 0, negative days and days past the task's records all give 0. XP records are already
// cumulative, so day k reads its own entry. Otherwise doneDuringDay is summed over days 1..k:
// values 2, 3, 1 give 6 on day 3.
float TaskDoneUpTo(const Task& task, bool xp, int day) {
    if (day <= 0 || day > static_cast<int>(task.days.size()))
        return 0.0f;
    if (xp)
        return task.days[static_cast<size_t>(day - 1)].done;
    float sum = 0.0f;
    for (int i = 0; i < day; ++i)
        sum += task.days[static_cast<size_t>(i)].doneDuringDay;
    return sum;
}

// Dates are compared as day numbers, so the time of day plays no part.
int64_t CalendarDay(int64_t date) {
    return UtcDayNumber(date);
}

// Counts the work days up to and including the track date's day, stopping at the first later one;
// this relies on workDay being in ascending order.
int PassedDays(const Iteration& iteration) {
    const int64_t trackDay = CalendarDay(iteration.trackDate);
    int count = 0;
    for (Date date : iteration.workDay) {
        if (CalendarDay(date) > trackDay)
            break;
        ++count;
    }
    return count;
}

namespace {

// Whether a change request is issued by the date of work day k, answered
// from the day numbers of the work days (the same answer as
// Task::IsIssuedOnDay without a date conversion per day).
class IssueTest {
public:
    // Converts work days 1..min(lastDay, work day count) to day numbers once, so each IssuedOnDay
    // call is a plain lookup.
    IssueTest(const Iteration& iteration, int lastDay) {
        const int known = std::min(lastDay, iteration.GetWorkDayCount());
        for (int k = 1; k <= known; ++k)
            workDayNumber.push_back(CalendarDay(iteration.workDay[static_cast<size_t>(k - 1)]));
    }

    // A task that is not a change request counts on every day; for a change request, a day outside
    // the converted work days counts as not issued.
    bool IssuedOnDay(const Task& task, int k) const {
        if (!task.change)
            return true;
        if (k < 1 || k > static_cast<int>(workDayNumber.size()))
            return false;
        // Issued on or before day k, compared by calendar day.
        return CalendarDay(task.changeDate) <= workDayNumber[static_cast<size_t>(k - 1)];
    }

private:
    std::vector<int64_t> workDayNumber;  // index k - 1
};

// A task's estimate on day k >= 1 given its done work there, as
// Task::GetEstimateForScope has it.
float EstimateOnDay(const Task& task, bool xp, int k, float doneK, const IssueTest& issue) {
    // A change request not yet issued adds no estimate.
    if (!issue.IssuedOnDay(task, k))
        return 0.0f;
    const int records = static_cast<int>(task.days.size());
    if (xp || records == 0)
        return task.estimation;
    // For SCRUM, the estimate is the work done so far plus the work left that day; past the last
    // record it is 0.
    return k <= records ? doneK + task.days[static_cast<size_t>(k - 1)].todo : 0.0f;
}

// One task's done work and estimate for k = firstDay..lastDay, added to its
// story's sums; a SCRUM task's done work is kept as a running total from
// day 1. Adding 0 to a sum that started at +0 changes nothing, so the days
// without records (and an XP change request before its issue) are skipped.
void AddTaskDays(const Task& task, bool xp, int firstDay, int lastDay, const IssueTest& issue,
                 std::vector<float>& done, std::vector<float>& estimate) {
    const int records = static_cast<int>(task.days.size());
    const TaskDayRecord* record = task.days.data();  // record[k - 1] is day k's
    float* doneSum = done.data();
    float* estimateSum = estimate.data();
    // Day 0 is the start: every task adds its initial estimate there, change requests included,
    // and no done work.
    if (firstDay == 0)
        estimateSum[0] += task.estimation;
    const int first = std::max(firstDay, 1);
    if (xp) {
        // XP done values are already cumulative, so they are copied per day; days past the records
        // add nothing.
        for (int k = first; k <= std::min(lastDay, records); ++k)
            doneSum[k] += record[k - 1].done;
        const float estimation = task.estimation;
        // An XP estimate stays at the initial value on every issued day, including days past the
        // records.
        for (int k = first; k <= lastDay; ++k) {
            if (issue.IssuedOnDay(task, k))
                estimateSum[k] += estimation;
        }
        return;
    }
    float running = 0.0f;
    // The running total must start at day 1 even when firstDay is later, so that the cumulative
    // done on day firstDay is right; earlier days are summed but not stored.
    for (int k = 1; k <= std::min(lastDay, records); ++k) {
        running += record[k - 1].doneDuringDay;
        if (k >= first) {
            doneSum[k] += running;
            if (issue.IssuedOnDay(task, k))
                estimateSum[k] += running + record[k - 1].todo;
        }
    }
    // No records at all: the estimate is the initial one; past the records, 0.
    if (records == 0) {
        for (int k = first; k <= lastDay; ++k) {
            if (issue.IssuedOnDay(task, k))
                estimateSum[k] += task.estimation;
        }
    }
}

// part must be at least as long as total. Indices before first are skipped, because they stay 0
// when firstDay > 0.
void AddInto(std::vector<float>& total, const std::vector<float>& part, size_t first) {
    for (size_t k = first; k < total.size(); ++k)
        total[k] += part[k];
}

// The work a task did during day k, as Task::GetDoneOnDay has it.
float DoneOnDay(const Task& task, bool xp, int k) {
    if (k <= 0 || k > static_cast<int>(task.days.size()))
        return 0.0f;
    const TaskDayRecord& record = task.days[static_cast<size_t>(k - 1)];
    if (!xp)
        return record.doneDuringDay;
    // XP done values are cumulative, so one day's work is the difference from the previous day: 5
    // then 8 gives 3 on day 2.
    return k == 1 ? record.done : record.done - task.days[static_cast<size_t>(k - 2)].done;
}

}  // namespace

void IterationDays::SumDays(const Iteration& iteration, int32_t workType, ScopeKind scope, int lastDay,
                            std::vector<float>& done, std::vector<float>& estimate) {
    // This overload starts the series at day 0.
    SumDays(iteration, workType, scope, 0, lastDay, done, estimate);
}

void IterationDays::SumDays(const Iteration& iteration, int32_t workType, ScopeKind scope, int firstDay,
                            int lastDay, std::vector<float>& done, std::vector<float>& estimate) {
    // A negative lastDay becomes 0 and firstDay is held within 0..lastDay, so both vectors get at
    // least one entry.
    lastDay = std::max(lastDay, 0);
    firstDay = std::clamp(firstDay, 0, lastDay);
    const size_t size = static_cast<size_t>(lastDay) + 1;
    done.assign(size, 0.0f);
    estimate.assign(size, 0.0f);
    // One pair of per-story buffers is reset for each story, instead of allocating new vectors per
    // story.
    std::vector<float> storyDone(size);
    std::vector<float> storyEstimate(size);
    const bool xp = iteration.IsXP();
    // Built once for lastDay and shared by every task.
    const IssueTest issue(iteration, lastDay);
    for (const auto& story : iteration.stories) {
        std::fill(storyDone.begin(), storyDone.end(), 0.0f);
        std::fill(storyEstimate.begin(), storyEstimate.end(), 0.0f);
        bool any = false;
        for (const auto& task : story->tasks) {
            // Tasks are filtered by both work type and scope; a story with no matching task adds
            // nothing.
            if (!task->MatchesWorkType(workType) || !task->MatchesScope(scope))
                continue;
            AddTaskDays(*task, xp, firstDay, lastDay, issue, storyDone, storyEstimate);
            any = true;
        }
        // Adding a story's zero sums changes nothing, so they are skipped.
        if (any) {
            AddInto(done, storyDone, static_cast<size_t>(firstDay));
            AddInto(estimate, storyEstimate, static_cast<size_t>(firstDay));
        }
    }
}

// Gives the same sums as SumDays for a single day without building vectors; a negative day leaves
// both at 0.
void IterationDays::SumDay(const Iteration& iteration, int32_t workType, ScopeKind scope, int day,
                           float& done, float& estimate) {
    done = 0.0f;
    estimate = 0.0f;
    if (day < 0)
        return;
    const bool xp = iteration.IsXP();
    const IssueTest issue(iteration, day);
    for (const auto& story : iteration.stories) {
        float storyDone = 0.0f;
        float storyEstimate = 0.0f;
        for (const auto& task : story->tasks) {
            if (!task->MatchesWorkType(workType) || !task->MatchesScope(scope))
                continue;
            const float doneK = TaskDoneUpTo(*task, xp, day);
            storyDone += doneK;
            // Day 0 counts every task's initial estimate, as SumDays does.
            storyEstimate += day == 0 ? task->estimation : EstimateOnDay(*task, xp, day, doneK, issue);
        }
        done += storyDone;
        estimate += storyEstimate;
    }
}

// passed is the track date's day index, so the values at the track date are the sums for that day.
IterationDays::IterationDays(const Iteration& iteration, int32_t workType, unsigned parts)
    : passed(PassedDays(iteration)), workDays(iteration.GetWorkDayCount()) {
    // kSums wins: the full series already hold the track-date values, so SumDay runs only when the
    // series were not requested.
    if (parts & kSums) {
        SumDays(iteration, workType, ScopeAll, passed, done, estimate);
        doneAtTrackDate = Done(passed);
        estimateAtTrackDate = Estimate(passed);
    } else if (parts & kTrackDate) {
        SumDay(iteration, workType, ScopeAll, passed, doneAtTrackDate, estimateAtTrackDate);
    }
    // The average done work per passed day: 30 done over 6 days gives 5; with no day passed it is
    // 0.
    average = passed > 0 ? doneAtTrackDate / static_cast<float>(passed) : 0.0f;
    if (parts & kDaily)
        BuildDaily(iteration, workType);
    if (parts & kAvailability)
        BuildAvailability(iteration, workType);
    // Every bit of kLoadFactor must be set, not just one of them.
    if ((parts & kLoadFactor) == kLoadFactor)
        ComputeLoadFactor();
    if (parts & kInitial) {
        // Initial estimates come from the stories and are filtered only by work type.
        for (const auto& story : iteration.stories)
            initial += story->GetInitialEstimate(workType);
    }
}

void IterationDays::BuildDaily(const Iteration& iteration, int32_t workType) {
    // daily[0] stays 0. Days 1..passed hold each day's work, summed over tasks of the work type
    // whatever their scope.
    const size_t size = static_cast<size_t>(passed) + 1;
    daily.assign(size, 0.0f);
    std::vector<float> storyDaily(size);
    const bool xp = iteration.IsXP();
    for (const auto& story : iteration.stories) {
        std::fill(storyDaily.begin(), storyDaily.end(), 0.0f);
        bool any = false;
        for (const auto& task : story->tasks) {
            if (!task->MatchesWorkType(workType))
                continue;
            for (int k = 1; k <= passed; ++k)
                storyDaily[static_cast<size_t>(k)] += DoneOnDay(*task, xp, k);
            any = true;
        }
        if (any)
            AddInto(daily, storyDaily, 0);
    }
}

void IterationDays::BuildAvailability(const Iteration& iteration, int32_t workType) {
    // Index 0 stays 0; days 1..workDays take the resources' availability for the work type.
    available.assign(static_cast<size_t>(workDays) + 1, 0.0f);
    for (int k = 1; k <= workDays; ++k)
        available[static_cast<size_t>(k)] = iteration.resources->GetAvailability(workType, k);
}

void IterationDays::ComputeLoadFactor() {
    if (passed == 0)
        return;
    double availableSum = 0.0;
    double doneSum = 0.0;
    for (int k = 1; k <= passed; ++k) {
        availableSum += Available(k);
        doneSum += Daily(k);
    }
    // Sums Available and Daily over the passed days and takes 8 times their ratio: availability 40
    // and done work 20 give 16. With no work done, the factor stays 0, and Step falls back to the
    // average.
    loadFactor = doneSum == 0.0 ? 0.0f : static_cast<float>(8.0 * availableSum / doneSum);
}

// With a load factor, day k's step scales that day's availability: availability 5 with factor 16
// gives 8 * 5 / 16 = 2.5; without one, the step is the average.
double IterationDays::Step(int k) const {
    if (loadFactor != 0.0f)
        return 8.0 * Available(k) / loadFactor;
    return average;
}

}  // namespace km
