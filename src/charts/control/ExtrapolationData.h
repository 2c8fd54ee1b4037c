#pragma once
// A matrix of extrapolated values: one row per data set index, one column
// per later day.

#include <cstddef>
#include <vector>

namespace km {

class ExtrapolationData {
public:
    virtual ~ExtrapolationData() = default;

    void Clear();
    // Clears, then makes rows x columns cells of 0.
    void SetSize(size_t rows, size_t columns);
    // Throws std::out_of_range outside the matrix.
    float& Cell(size_t row, size_t column) { return rows_.at(row).at(column); }
    float Cell(size_t row, size_t column) const { return rows_.at(row).at(column); }
    size_t RowCount() const { return rows_.size(); }
    // Cells of the first row; 0 without rows.
    size_t ColumnCount() const { return rows_.empty() ? 0 : rows_.front().size(); }

private:
    std::vector<std::vector<float>> rows_;
};

}  // namespace km
