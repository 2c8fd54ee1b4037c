/*
 * Holds the matrix as rows of floats; SetSize always rebuilds it from scratch with cells of 0.
 */
#include "charts/control/ExtrapolationData.h"

namespace km {

void ExtrapolationData::Clear() {
    for (auto& row : rows_)
        row.clear();
    rows_.clear();
}

void ExtrapolationData::SetSize(size_t rows, size_t columns) {
    Clear();
    rows_.assign(rows, std::vector<float>(columns, 0.0f));
}

}  // namespace km
