#pragma once
// A cell holding a check box beside its text; a click inside the box
// toggles it when the grid allows editing and the cell is not read-only.
// The owner reads the flag directly.

#include "grid/control/CGridCell.h"

namespace km {

class CGridCellCheck : public CGridCell {
public:
    static const GridCellClass* ClassRecord();
    const GridCellClass* GetRuntimeClass() const override { return ClassRecord(); }

    bool GetCheck() const { return checked_; }
    void SetCheck(bool checked) { checked_ = checked; }

    bool Draw(QPainter* dc, int row, int col, GridRect rect, bool eraseBackground = true) override;
    bool GetTextRect(GridRect& rect) override;
    QSize GetCellExtent(const TextMeasurer* measurer = nullptr) override;
    void OnClick(QPoint point) override;

    // Where the box lies in a cell drawn at `cell` (inclusive bounds).
    GridRect GetCheckPlacement(const GridRect& cell) const;
    // The box's width and height (the width of a scroll-bar arrow).
    static int CheckSize();

private:
    bool Enabled() const;

    bool checked_ = false;
    GridRect cellRect_;
};

}  // namespace km
