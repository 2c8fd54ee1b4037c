#pragma once
// One grid cell bound to a model object (a story's ID or name, a
// resource's rate or type). The grid that owns the cell sets it up once and
// refills it on every refresh; cell classes add their model pointers.

#include "grid/control/GridTypes.h"

#include <string>

namespace km {

class GridStore;

class BaseCell {
public:
    BaseCell(GridStore* grid, int row, int column, bool readOnly, bool bold, bool italic, COLORREF textColour,
             COLORREF backColour);
    virtual ~BaseCell() = default;
    BaseCell(const BaseCell&) = delete;
    BaseCell& operator=(const BaseCell&) = delete;

    virtual bool IsModified() { return false; }
    virtual bool Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit);
    // Writes the model's value and the cell's look (weight and colours).
    virtual void Fill();
    virtual void SaveValue() {}

    // Grows the grid to hold the cell, applies the read-only state, the
    // font and both colours, then fills the cell.
    void Setup();

    GridStore* GetGrid() const { return grid_; }
    int GetRow() const { return row_; }
    int GetColumn() const { return column_; }

protected:
    void ApplyColours();

    GridStore* grid_;
    int row_;
    int column_;
    bool readOnly_;
    bool bold_;
    bool italic_;
    COLORREF textColour_;
    COLORREF backColour_;
};

}  // namespace km
