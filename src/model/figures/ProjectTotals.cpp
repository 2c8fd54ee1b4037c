// Project totals that rest on the iteration figures; the product backlog
// holds unplanned work and is left out.

#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/figures/IterationDays.h"

namespace km {

float Project::GetTotalDone(int32_t workType) const {
    float sum = 0.0f;
    for (const auto& iteration : iterations) {
        if (!IsProductBacklog(*iteration))
            sum += iteration->GetDoneSum(workType, PassedDays(*iteration), ScopeAll);
    }
    return sum;
}

float Project::GetTotalRemaining(int32_t workType) const {
    float sum = 0.0f;
    for (const auto& iteration : iterations) {
        if (IsProductBacklog(*iteration))
            continue;
        // Both sums of the track date in one pass over the tasks.
        float done = 0.0f;
        float estimate = 0.0f;
        IterationDays::SumDay(*iteration, workType, ScopeAll, PassedDays(*iteration), done, estimate);
        const float remaining = estimate - done;
        sum += remaining;
    }
    return sum;
}

float Project::GetTotalMaxRemaining(Date startDate, int dayCount) const {
    float sum = 0.0f;
    for (const auto& iteration : iterations) {
        if (!IsProductBacklog(*iteration))
            sum += iteration->GetMaxRemaining(dayCount, ProjectChartWorkType, startDate);
    }
    return sum;
}

}  // namespace km
