#include "charts/ChartScale.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/Iteration.h"
#include "model/TaskText.h"
#include "model/figures/ExtrapolationSector.h"

namespace km {

namespace {

constexpr int32_t kCoding = 1;
constexpr int32_t kTesting = 2;

int MarginOf(const Iteration& iteration, int32_t workType) {
    std::vector<float> velocities;
    iteration.GetVelocitySeries(workType, velocities);
    if (velocities.size() < 3)
        return 0;
    const std::vector<double> sample(velocities.begin(), velocities.end());
    return TruncateMarginPercent(RelativeMarginPercent(sample));
}

}  // namespace

float TenTickStep(float top) {
    if (!(top > 10.0f))
        return 1.0f;
    // Start from the quotient and settle by the very comparison the rule
    // states, so that a top just above a multiple of ten takes the next step.
    float n = std::max(1.0f, std::ceil(top / 10.0f));
    // Beyond 2^24 single precision holds no neighbouring whole numbers.
    if (!std::isfinite(n) || n >= 16777216.0f)
        return n;
    while (n > 1.0f && 10.0f * (n - 1.0f) >= top)
        n -= 1.0f;
    while (10.0f * n < top)
        n += 1.0f;
    return n;
}

float TrackStep(float largest) {
    return RoundToOneDigit(largest * 1.5f / 10.0f);
}

int SectorPercent(const Iteration& iteration, int32_t workType) {
    if (iteration.GetPassedDayCount() < 3)
        return 0;
    if (workType != -1)
        return MarginOf(iteration, workType);
    return std::max({0, MarginOf(iteration, kCoding), MarginOf(iteration, kTesting)});
}

}  // namespace km
