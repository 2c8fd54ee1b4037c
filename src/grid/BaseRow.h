#pragma once
// A grid row bound to a model object: it fills its labels and value cells
// from the model, tells whether the user changed them, validates the input
// and writes it back. The grid that owns the row calls these operations;
// each row class keeps a typed pointer to its own model object.

#include <QPoint>

#include <memory>
#include <string>
#include <vector>

namespace km {

class GridStore;
class GridDocumentSettings;

class BaseRow {
public:
    // `valueCount` gives the first value of the last column; Fill recomputes it.
    BaseRow(GridStore* grid, std::vector<std::u16string> labels, int gridRow, int firstColumn, int valueCount,
            bool editable, bool boldLabels, const GridDocumentSettings* settings = nullptr);
    virtual ~BaseRow() = default;
    BaseRow(const BaseRow&) = delete;
    BaseRow& operator=(const BaseRow&) = delete;

    // The user's text in the value cells differs from the model.
    virtual bool IsModified() { return false; }
    // False with a message (and the control to focus) when the input cannot be saved.
    virtual bool Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit);
    // Grows the grid to hold the row and `valueCount` value cells, then
    // applies the read-only state, the labels and the values.
    virtual void Fill(int valueCount);
    virtual void FillValues() = 0;
    virtual void SaveValues() {}
    virtual void FillLabels();
    virtual void ApplyReadOnly();

    GridStore* GetGrid() const { return grid_; }
    int GetGridRow() const { return gridRow_; }
    int GetFirstColumn() const { return firstColumn_; }
    int GetLastColumn() const { return lastColumn_; }
    int GetLabelColumns() const { return labelColumns_; }
    // The column of the first value cell.
    int GetFirstValueColumn() const { return firstColumn_ + labelColumns_; }
    bool IsEditable() const { return editable_; }
    const GridDocumentSettings* GetSettings() const { return settings_; }

protected:
    GridStore* grid_;
    std::vector<std::u16string> labels_;
    int gridRow_;
    int firstColumn_;
    int lastColumn_;
    bool editable_;
    int labelColumns_;
    bool boldLabels_;
    const GridDocumentSettings* settings_;
};

// Whether `point` (client coordinates) lies on the first label of `row`.
bool IsPointOnFirstLabel(QPoint point, const BaseRow& row);

// Whether `point` lies on the first label of any row of the list (pointers
// or smart pointers to rows).
template <typename Rows>
bool IsPointOnRowLabel(QPoint point, const Rows& rows) {
    for (const auto& row : rows) {
        if (row && IsPointOnFirstLabel(point, *row))
            return true;
    }
    return false;
}

}  // namespace km
