// Figures of the iteration track chart: the done work projected past the
// track date, and the track upon work left, that work less the scope that
// change requests added since the initial estimate.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "model/Iteration.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/figures/IterationDays.h"

namespace km {

namespace {

// L(k) for k = 1..lastDay (all work days when lastDay is below 0) in one
// pass: D(min(k, P)) continued past the track date a step per work day,
// less E(min(k, P)) - I. Returns P.
int TrackUponWorkLeft(const Iteration& iteration, int32_t workType, int lastDay, std::vector<float>& left) {
    const IterationDays days(iteration, workType,
                             IterationDays::kSums | IterationDays::kInitial | IterationDays::kProjection);
    if (lastDay < 0)
        lastDay = days.workDays;
    left.clear();
    float projected = days.Done(0);
    for (int k = 1; k <= lastDay; ++k) {
        projected = k <= days.passed ? days.Done(k) : static_cast<float>(projected + days.Step(k));
        const float growth = days.Estimate(std::min(k, days.passed)) - days.initial;
        left.push_back(projected - growth);
    }
    return days.passed;
}

}  // namespace

float Iteration::GetProjectedDoneSum(int day, int32_t workType) const {
    if (day <= PassedDays(*this))
        return GetDoneSum(workType, day, ScopeAll);
    const IterationDays days(*this, workType, IterationDays::kProjection);
    float value = days.doneAtTrackDate;
    for (int i = days.passed + 1; i <= day; ++i)
        value = static_cast<float>(value + days.Step(i));
    return value;
}

float Iteration::GetTrackUponWorkLeft(int32_t workType, int day) const {
    if (day < 1)
        return 0.0f;
    std::vector<float> left;
    TrackUponWorkLeft(*this, workType, day, left);
    return left.back();
}

void Iteration::GetTrackSeries(std::vector<float>& future, std::vector<float>& past) const {
    std::vector<float> left;
    const int passed = TrackUponWorkLeft(*this, TrackChartWorkType, -1, left);
    const auto split = left.begin() + std::clamp<std::ptrdiff_t>(passed, 0, std::ssize(left));
    past.assign(left.begin(), split);
    future.assign(split, left.end());
}

void Iteration::GetProjectedDailyDone(int percent, std::vector<float>& out) const {
    out.clear();
    const IterationDays days(*this, TrackChartWorkType, IterationDays::kProjection);
    for (int k = days.passed + 1; k <= days.workDays; ++k) {
        const float step = static_cast<float>(days.Step(k));
        out.push_back(step / 100.0f * static_cast<float>(percent));
    }
}

}  // namespace km
