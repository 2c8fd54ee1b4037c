// Remaining work of an iteration: the extrapolation to the deadline, the
// predicted deviation from it, the largest remaining work and scope, the
// scope added by change requests and the order of work types by the share
// of work left.

#include <algorithm>
#include <cmath>

#include "core/Dates.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/figures/IterationDays.h"

namespace km {

namespace {

// Walking day by day past the last work day keeps the single-precision
// steps of the walk within it; past this many days the crossing is
// computed directly, as it is when a step no longer changes the value.
constexpr int kMaxWalkPastEnd = 1000;

// Deviation of the zero between day i-1 (remaining r) and day i
// (remaining next), both steps rounded to single precision.
float CrossingDeviation(int i, float r, float next, int workDays) {
    const double fraction = r == next ? 0.0 : static_cast<double>(r) / (static_cast<double>(r) - next);
    const float day = static_cast<float>((i - 1) + fraction);
    return static_cast<float>(static_cast<double>(day) - workDays);
}

// From day `day` on, each day removes `decrement` (> 0) from r (>= 0).
float DeviationPastEnd(int day, float r, float decrement, int workDays) {
    for (int walked = 0; walked < kMaxWalkPastEnd; ++walked) {
        const float next = static_cast<float>(static_cast<double>(r) - decrement);
        if (next <= 0.0f)
            return CrossingDeviation(day + 1, r, next, workDays);
        if (next == r)
            break;
        r = next;
        ++day;
    }
    const float crossing = static_cast<float>(day + static_cast<double>(r) / decrement);
    return static_cast<float>(static_cast<double>(crossing) - workDays);
}

// The larger of the initial estimate and the largest remaining work of
// the passed days; a later value replaces only a strictly smaller one.
float MaxScope(const IterationDays& days) {
    float best = days.initial;
    for (int k = 1; k <= days.passed; ++k) {
        if (days.Remaining(k) > best)
            best = days.Remaining(k);
    }
    return best;
}

}  // namespace

void Iteration::GetExtrapolatedRemaining(int32_t workType, std::vector<float>& actual,
                                         std::vector<float>& extrapolated) const {
    actual.clear();
    extrapolated.clear();
    const IterationDays days(*this, workType, IterationDays::kSums | IterationDays::kLoadFactor);
    for (int k = 1; k <= days.passed; ++k)
        actual.push_back(days.Remaining(k));
    float r = days.passed > 0 ? days.Remaining(days.passed) : 0.0f;
    for (int k = days.passed + 1; k <= days.workDays; ++k) {
        r = static_cast<float>(r - days.Step(k));
        extrapolated.push_back(r);
    }
}

float Iteration::GetPredictedDeviation(int32_t workType) const {
    const IterationDays days(*this, workType, IterationDays::kProjection);
    const int passed = days.passed;
    const int workDays = days.workDays;
    if (passed == 0 || workDays == 0)
        return 0.0f;
    if (days.loadFactor == 0.0f && days.average == 0.0f)
        return 0.0f;
    float r = days.RemainingAtTrackDate();
    if (r == 0.0f)
        return static_cast<float>(passed - workDays);
    for (int i = passed + 1; i <= workDays; ++i) {
        const float next = static_cast<float>(r - days.Step(i));
        if (r >= 0.0f && next <= 0.0f)
            return CrossingDeviation(i, r, next, workDays);
        r = next;
    }
    // Past the last work day every day removes the average daily done.
    const float decrement = days.average;
    if (std::isnan(r) || std::isnan(decrement))
        return 0.0f;
    // Below zero without a crossing: more was done than estimated by the
    // track date, so the work counts as finished then.
    if (r < 0.0f)
        return static_cast<float>(passed - workDays);
    // No progress to extrapolate: no prediction, as without any done work.
    if (!(decrement > 0.0f))
        return 0.0f;
    return DeviationPastEnd(workDays, r, decrement, workDays);
}

float Iteration::GetMaxRemaining(int dayCount, int32_t workType, Date startDate) const {
    if (dayCount <= 0 || workDay.empty())
        return 0.0f;
    // Calendar days compare by their UTC day number; the days before the
    // first work day and after the last are skipped without a look-up.
    const int64_t start = CalendarDay(startDate);
    const int64_t first = std::max<int64_t>(0, CalendarDay(workDay.front()) - start);
    const int64_t last = std::min<int64_t>(dayCount - 1, CalendarDay(workDay.back()) - start);
    if (first > last)
        return 0.0f;

    // The work-day index of consecutive days only grows, so one cursor
    // walks the calendar once.
    std::vector<int> dayIndex;
    dayIndex.reserve(static_cast<size_t>(last - first + 1));
    size_t k = 0;
    for (int64_t j = first; j <= last; ++j) {
        while (k < workDay.size() && CalendarDay(workDay[k]) <= start + j)
            ++k;
        dayIndex.push_back(static_cast<int>(k));
    }

    // Only the days the span reaches are summed; a day after the track date
    // reads day P.
    const int passed = PassedDays(*this);
    if (passed == 0)
        return 0.0f;
    std::vector<float> done;
    std::vector<float> estimate;
    IterationDays::SumDays(*this, workType, ScopeAll, std::min(dayIndex.front(), passed),
                           std::min(dayIndex.back(), passed), done, estimate);
    float best = 0.0f;
    for (int index : dayIndex) {
        float value = 0.0f;
        if (index > passed)
            value = estimate[static_cast<size_t>(passed)] - done[static_cast<size_t>(passed)];
        else
            value = estimate[static_cast<size_t>(index)] - done[static_cast<size_t>(index)];
        if (value > best)
            best = value;
    }
    return best;
}

float Iteration::GetMaxScope(int32_t workType) const {
    return MaxScope(IterationDays(*this, workType, IterationDays::kSums | IterationDays::kInitial));
}

float Iteration::GetScopeChangeOnDay(int day) const {
    if (day < 1 || day > GetWorkDayCount())
        return 0.0f;
    const int32_t workType = ScopeChartWorkType;
    const Date to = workDay[static_cast<size_t>(day - 1)];
    // Days without work before a work day count with it.
    const Date from = day == 1 ? workDay.front() : AddDays(workDay[static_cast<size_t>(day - 2)], 1);
    // Story::GetScopeChangeBetween of every story, with the calendar look-ups
    // it makes per story made once: the day index of `to` and the calendar
    // days of the span.
    const int64_t fromDay = CalendarDay(from);
    const int64_t toDay = CalendarDay(to);
    const int countedDay = GetDayIndex(to) + 1;
    const bool xp = IsXP();
    float total = 0.0f;
    for (const auto& story : stories) {
        float sum = 0.0f;
        for (const auto& task : story->tasks) {
            const int64_t changeDay = CalendarDay(task->changeDate);
            if (!task->change || changeDay < fromDay || changeDay > toDay)
                continue;
            if (xp) {
                const float initial = task->MatchesWorkType(workType) ? task->estimation : 0.0f;
                sum += initial - task->GetDoneSum(ScopeAll, workType, countedDay);
            } else {
                sum += task->GetToDoAt(countedDay, workType);
            }
        }
        total += sum;
    }
    return total;
}

void Iteration::GetWorkTypesByRemainingShare(std::vector<int32_t>& out) const {
    out.clear();
    if (!owner)
        return;
    const WorkTypeList& types = *owner->workTypes;
    struct Candidate {
        int32_t id = -1;
        float share = 0.0f;
        bool counts = false;  // trackable, with some scope in this iteration
    };
    std::vector<Candidate> candidates;
    for (int index = 0; index < types.GetCount(); ++index) {
        WorkType workType;
        Candidate candidate;
        if (!types.GetByIndex(index, workType) || !types.FindIdByName(workType.name, candidate.id) ||
            !types.IsTrackable(candidate.id)) {
            candidates.push_back(candidate);
            continue;
        }
        const IterationDays days(*this, candidate.id, IterationDays::kSums | IterationDays::kInitial);
        const float remaining = days.passed > 0 ? days.Remaining(days.passed) : 0.0f;
        const float base = days.passed > 0 ? days.Estimate(days.passed) : days.initial;
        candidate.share = base == 0.0f ? 0.0f : remaining / base;
        candidate.counts = MaxScope(days) != 0.0f;
        candidates.push_back(candidate);
    }
    // One pass per work type picks the largest share left; on equal shares
    // the later (larger id) wins.
    for (int pass = 0; pass < types.GetCount(); ++pass) {
        int32_t best = -1;
        float bestShare = 0.0f;
        for (const Candidate& candidate : candidates) {
            if (!candidate.counts || std::find(out.begin(), out.end(), candidate.id) != out.end())
                continue;
            if (candidate.share >= bestShare) {
                best = candidate.id;
                bestShare = candidate.share;
            }
        }
        if (best != -1)
            out.push_back(best);
    }
}

}  // namespace km
