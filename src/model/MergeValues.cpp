/*
 * Three-way merge of floats by MergeValue, element by element for vectors.
 */
#include "model/MergeValues.h"

namespace km {

bool MergeFloat(float base, float other, float local, float& out)
{
    return MergeValue(base, other, local, out);
}

bool MergeFloatVector(const std::vector<float>& base, const std::vector<float>& other,
                      const std::vector<float>& local, std::vector<float>& out)
{
    out.clear();
    // Mismatched sizes fail with out empty; a conflicting element fails with out partly merged.
    if (base.size() != other.size() || base.size() != local.size())
        return false;
    out.resize(base.size());
    for (size_t i = 0; i < base.size(); ++i) {
        if (!MergeFloat(base[i], other[i], local[i], out[i]))
            return false;
    }
    return true;
}

}  // namespace km
