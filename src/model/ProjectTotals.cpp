// Project totals that rest on the iteration figures; the product backlog
// holds unplanned work and is left out.

#include "model/ChartWorkTypes.h"
#include "model/Project.h"

namespace km {

float Project::GetTotalDone(int32_t workType) const
{
    float sum = 0.0f;
    for (const auto& iteration : iterations) {
        if (!IsProductBacklog(*iteration))
            sum += iteration->GetDoneSum(workType, iteration->GetPassedDayCount(), ScopeAll);
    }
    return sum;
}

float Project::GetTotalRemaining(int32_t workType) const
{
    float sum = 0.0f;
    for (const auto& iteration : iterations) {
        if (IsProductBacklog(*iteration))
            continue;
        const int passed = iteration->GetPassedDayCount();
        // Estimate and done are both read at the same passed day; an iteration with more done than
        // estimated adds a negative amount and lowers the total.
        const float remaining = iteration->GetEstimateSum(passed, workType, ScopeAll) -
                                iteration->GetDoneSum(workType, passed, ScopeAll);
        sum += remaining;
    }
    return sum;
}

float Project::GetTotalMaxRemaining(Date startDate, int dayCount) const
{
    float sum = 0.0f;
    for (const auto& iteration : iterations) {
        if (!IsProductBacklog(*iteration))
            sum += iteration->GetMaxRemaining(dayCount, ProjectChartWorkType, startDate);
    }
    return sum;
}

}  // namespace km
