#pragma once
// The suffix array of a byte image, which the delta maker searches for the
// longest matches. Built by induced sorting, in time linear in the image's
// length: prefix doubling took seconds per step on a large project's image,
// and the array, being unique, is the same either way.

#include <cstdint>
#include <span>
#include <vector>

namespace km {

// `order` receives size + 1 entries: the start of every suffix in
// ascending order, the empty suffix (start = size) first. Images must be
// smaller than 2 GB.
void BuildSuffixArray(std::span<const uint8_t> image, std::vector<int32_t>& order);

}  // namespace km
