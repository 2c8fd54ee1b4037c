#pragma once
// The head row of the time-reporting grids: the date of each shown work
// day, today's date in bold on light red.

#include "grid/BaseRow.h"
#include "grid/control/GridTypes.h"

namespace km {

class Iteration;

class DateRow : public BaseRow {
public:
    DateRow(Iteration* iteration, int firstColumn, const std::u16string& label, GridStore* grid,
            const GridDocumentSettings* settings = nullptr);

    void FillValues() override;

    static constexpr COLORREF kTodayBackground = RGB(255, 192, 192);

private:
    Iteration* iteration_;
};

}  // namespace km
