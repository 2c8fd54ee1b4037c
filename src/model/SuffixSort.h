#pragma once
// The suffix array of a byte image by Larsson-Sadakane prefix doubling,
// which the delta maker searches for the longest matches.

#include <cstdint>
#include <span>
#include <vector>

namespace km {

// `order` receives size + 1 entries: the start of every suffix in
// ascending order, the empty suffix (start = size) first. Images must be
// smaller than 2 GB.
void BuildSuffixArray(std::span<const uint8_t> image, std::vector<int32_t>& order);

}  // namespace km
