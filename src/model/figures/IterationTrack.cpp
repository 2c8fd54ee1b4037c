// Figures of the iteration track chart: the plan that spends the initial
// estimate in proportion to the available man-days, the done work
// projected past the track date, and how far the two lie apart.

#include <algorithm>

#include "model/Iteration.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/figures/IterationDays.h"

namespace km {

namespace {

class TrackFigures {
public:
    // `extra`: the parts of the projection or the series a figure needs on
    // top of the plan.
    TrackFigures(const Iteration& iteration, int32_t workType, unsigned extra)
        : iteration(iteration),
          workType(workType),
          days(iteration, workType, IterationDays::kAvailability | IterationDays::kInitial | extra) {
        // The plan's hours up to each work day, added in single precision.
        plannedHours.assign(static_cast<size_t>(days.workDays) + 1, 0.0f);
        float hours = 0.0f;
        for (int k = 1; k <= days.workDays; ++k) {
            hours += 8.0f * days.Available(k);
            plannedHours[static_cast<size_t>(k)] = hours;
        }
        plannedLoadFactor = days.initial == 0.0f ? 0.0f : hours / days.initial;
    }

    // The parts that ProjectedDoneAt(day) needs beyond the plan.
    static unsigned PartsFor(const Iteration& iteration, int day) {
        return day > PassedDays(iteration) ? IterationDays::kProjection : 0u;
    }

    float PlannedDoneAt(int k) const {
        if (plannedLoadFactor != 0.0f)
            return PlannedHoursUpTo(k) / plannedLoadFactor;
        if (days.workDays == 0)
            return 0.0f;
        return static_cast<float>(k) * days.initial / static_cast<float>(days.workDays);
    }

    // D(min(k, P)), continued past the track date a step per work day.
    float ProjectedDoneAt(int k) const {
        if (k <= days.passed)
            return iteration.GetDoneSum(workType, k, ScopeAll);
        float value = days.doneAtTrackDate;
        for (int i = days.passed + 1; i <= k; ++i)
            value = NextProjected(value, i);
        return value;
    }

    float NextProjected(float value, int k) const { return static_cast<float>(value + days.Step(k)); }

    float TrackUponWorkLeft(int k, float projected) const {
        return static_cast<float>(static_cast<double>(projected) - PlannedDoneAt(k));
    }

    // Less the scope that change requests added since the initial estimate.
    float TrackUponWorkComplete(float left, float estimate) const {
        const float added = estimate - days.initial;
        return left - added;
    }

    const Iteration& iteration;
    const int32_t workType;
    IterationDays days;
    float plannedLoadFactor = 0.0f;

private:
    float PlannedHoursUpTo(int k) const {
        if (k <= 0)
            return 0.0f;
        return plannedHours[static_cast<size_t>(std::min(k, days.workDays))];
    }

    std::vector<float> plannedHours;  // index k = 0..N
};

}  // namespace

float Iteration::GetPlannedLoadFactor(int32_t workType) const {
    return TrackFigures(*this, workType, 0).plannedLoadFactor;
}

float Iteration::GetPlannedDoneAt(int32_t workType, int day) const {
    return TrackFigures(*this, workType, 0).PlannedDoneAt(day);
}

float Iteration::GetProjectedDoneSum(int day, int32_t workType) const {
    if (day <= PassedDays(*this))
        return GetDoneSum(workType, day, ScopeAll);
    const IterationDays days(*this, workType, IterationDays::kProjection);
    float value = days.doneAtTrackDate;
    for (int i = days.passed + 1; i <= day; ++i)
        value = static_cast<float>(value + days.Step(i));
    return value;
}

float Iteration::GetTrackUponWorkLeft(int day, int32_t workType) const {
    const TrackFigures track(*this, workType, TrackFigures::PartsFor(*this, day));
    return track.TrackUponWorkLeft(day, track.ProjectedDoneAt(day));
}

float Iteration::GetTrackUponWorkComplete(int32_t workType, int day) const {
    const TrackFigures track(*this, workType, TrackFigures::PartsFor(*this, day));
    const float left = track.TrackUponWorkLeft(day, track.ProjectedDoneAt(day));
    const float estimate = GetEstimateSum(std::min(day, track.days.passed), workType, ScopeAll);
    return track.TrackUponWorkComplete(left, estimate);
}

void Iteration::GetTrackSeries(std::vector<float>& future, std::vector<float>& past) const {
    future.clear();
    past.clear();
    const TrackFigures track(*this, TrackChartWorkType, IterationDays::kSums | IterationDays::kDaily);
    const IterationDays& days = track.days;
    // The projection of day k continues that of day k-1, so one running
    // value serves the whole series.
    float projected = days.Done(0);
    for (int k = 1; k <= days.workDays; ++k) {
        projected = k <= days.passed ? days.Done(k) : track.NextProjected(projected, k);
        const float left = track.TrackUponWorkLeft(k, projected);
        const float value = track.TrackUponWorkComplete(left, days.Estimate(std::min(k, days.passed)));
        (k <= days.passed ? past : future).push_back(value);
    }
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
