#pragma once
// The 1-based number of each shown work day.

#include "grid/BaseRow.h"

namespace km {

class Iteration;

class DayRow : public BaseRow {
public:
    DayRow(Iteration* iteration, const std::u16string& label, GridStore* grid,
           const GridDocumentSettings* settings = nullptr);

    void FillValues() override;

private:
    Iteration* iteration_;
};

}  // namespace km
