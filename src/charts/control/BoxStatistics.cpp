/*
 * Computes box figures of whole values by sorting a copy. The ends give the minimum and maximum,
 * and medians of the whole and of each half give the median and quartiles.
 */
#include "charts/control/BoxStatistics.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

// Median of sorted[first, last); means round down, also below zero.
int MedianOf(const std::vector<int>& sorted, size_t first, size_t last) {
    const size_t n = last - first;
    const size_t middle = first + n / 2;
    if (n % 2 == 1)
        return sorted[middle];
    // Summing in long long keeps two large ints from overflowing.
    const long long sum = (long long)sorted[middle - 1] + sorted[middle];
    return int(std::floor(double(sum) / 2.0));
}

}  // namespace

BoxStatistics ComputeBoxStatistics(std::vector<int> values) {
    BoxStatistics box;
    if (values.empty())
        return box;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    box.minimum = values.front();
    box.maximum = values.back();
    box.median = MedianOf(values, 0, n);
    if (n == 1) {
        box.lowerQuartile = box.upperQuartile = box.median;
        return box;
    }
    box.lowerQuartile = MedianOf(values, 0, n / 2);
    // For n = 5 the halves are [0,2) and [3,5), leaving out index 2; for n = 4 they are [0,2) and
    // [2,4).
    box.upperQuartile = MedianOf(values, (n + 1) / 2, n);
    return box;
}

}  // namespace km
