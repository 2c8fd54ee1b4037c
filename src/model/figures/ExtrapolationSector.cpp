/*
 * Computes the sample statistics behind the 95% extrapolation sector: the mean, the sample
 * standard deviation, the one-sided upper confidence bound of the mean, and that bound's margin as
 * a percentage of the mean. The bound adds t times the standard error to the mean, with t read
 * from a fixed table by sample size. Samples too small for the table get the plain mean.
 * TruncateMarginPercent then turns a margin into a whole int.
 */
#include "model/figures/ExtrapolationSector.h"

#include <cmath>
#include <limits>

namespace km {

namespace {

// One-sided 95% quantiles of Student's t for 1..30 degrees of freedom, then
// 40, 50, 60, 80, 100 and 120, and last the normal quantile. A sample of n
// values reads position n - 3.
constexpr double kStudentT[] = {
    6.314, 2.920, 2.353, 2.132, 2.015, 1.943, 1.895, 1.860, 1.833, 1.812, 1.796, 1.782, 1.771,
    1.761, 1.753, 1.746, 1.740, 1.734, 1.729, 1.725, 1.721, 1.717, 1.714, 1.711, 1.708, 1.706,
    1.703, 1.701, 1.699, 1.697, 1.684, 1.676, 1.671, 1.664, 1.660, 1.658, 1.645,
};
// 37 entries: 30 single steps, six wider ones and the normal quantile; the assert catches an edit
// that changes this count.
constexpr size_t kTableSize = sizeof kStudentT / sizeof kStudentT[0];
static_assert(kTableSize == 37);

// An empty sample gives 0 rather than dividing by zero.
double Mean(const std::vector<double>& sample) {
    if (sample.empty())
        return 0.0;
    double sum = 0.0;
    for (double value : sample)
        sum += value;
    return sum / static_cast<double>(sample.size());
}

// Called only with count >= 3, so count - 3 cannot wrap. Positions past the end clamp to the last
// entry: 200 values read position 197, which becomes entry 36, 1.645.
double StudentT(size_t count) {
    const size_t position = count - 3;
    return kStudentT[position < kTableSize ? position : kTableSize - 1];
}

}  // namespace

double StdDeviation(const std::vector<double>& sample) {
    if (sample.size() < 2)
        return 0.0;
    const double mean = Mean(sample);
    double squares = 0.0;
    for (double value : sample)
        squares += (value - mean) * (value - mean);
    // Divides by n - 1, the sample form: for {1, 3}, the mean is 2, the squares sum to 2, and the
    // result is sqrt(2).
    return std::sqrt(squares / static_cast<double>(sample.size() - 1));
}

double UpperConfidenceBound(const std::vector<double>& sample) {
    const double mean = Mean(sample);
    if (sample.size() < 3)
        return mean;
    // For {2, 4, 6}: mean 4, deviation 2, t at position 0 is 6.314, so the bound is 4 + 6.314 * 2
    // / sqrt(3), about 11.29.
    return mean +
           StudentT(sample.size()) * StdDeviation(sample) / std::sqrt(static_cast<double>(sample.size()));
}

double RelativeMarginPercent(const std::vector<double>& sample) {
    const double mean = Mean(sample);
    if (sample.size() < 3 || mean == 0.0)
        return 0.0;
    // For {2, 4, 6}: (11.29 - 4) * 100 / 4 is about 182.3 percent; a negative mean gives a
    // negative margin.
    return (UpperConfidenceBound(sample) - mean) * 100.0 / mean;
}

// Converting NaN or an out-of-range double to int is undefined, so those cases are settled before
// the cast. The cast truncates toward zero: 182.3 becomes 182 and -2.7 becomes -2.
int TruncateMarginPercent(double margin) {
    if (std::isnan(margin))
        return 0;
    if (margin >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (margin <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(margin);
}

}  // namespace km
