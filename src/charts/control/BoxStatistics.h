#pragma once
// The five figures of one box of the box-and-whisker type.

#include <vector>

namespace km {

struct BoxStatistics {
    int minimum = 0;
    int lowerQuartile = 0;
    int median = 0;
    int upperQuartile = 0;
    int maximum = 0;
};

// Of whole values in any order (at least one). The quartiles are the medians
// of the lower and upper halves, which leave out the median of an odd count;
// means of two values are rounded down. A single value is all five figures.
BoxStatistics ComputeBoxStatistics(std::vector<int> values);

}  // namespace km
