#pragma once
// The three-way rule for one value: both sides agree, or only one side
// changed it against the base; otherwise the merge fails.

#include <string>
#include <vector>

namespace km {

template <typename T>
bool MergeValue(const T& base, const T& other, const T& local, T& out)
{
    if (local == other)
        out = local;
    else if (local == base)
        out = other;
    else if (other == base)
        out = local;
    else
        return false;
    return true;
}

bool MergeFloat(float base, float other, float local, float& out);
// out is emptied; the three vectors must have the same length.
bool MergeFloatVector(const std::vector<float>& base, const std::vector<float>& other,
                      const std::vector<float>& local, std::vector<float>& out);

}  // namespace km
