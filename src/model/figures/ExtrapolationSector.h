#pragma once
// Statistics of the 95% extrapolation sector over a sample of daily values
// (usually an iteration's velocity series).

#include <vector>

namespace km {

// The sample standard deviation; 0 for fewer than two values.
double StdDeviation(const std::vector<double>& sample);
// The upper bound of the one-sided 95% confidence interval of the mean;
// the mean itself for fewer than three values (the t table starts there).
double UpperConfidenceBound(const std::vector<double>& sample);
// How far that bound lies above the mean, in percent of the mean; 0 for an
// empty sample, a mean of 0 or fewer than three values.
double RelativeMarginPercent(const std::vector<double>& sample);
// The margin as the whole percent the track chart passes on: the fraction
// dropped, held within the range of int (0 for a margin that is not a number).
int TruncateMarginPercent(double margin);

}  // namespace km
