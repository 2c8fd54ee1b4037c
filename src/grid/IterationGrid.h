#pragma once
// The table on which a team reports its day for a whole iteration: the
// iteration's totals per shown day, then one block per story with its
// editable task rows.
//
// A host page constructs it with its document's context and calls Rebuild
// from its refresh, LoadValues (then ScrollToLastColumn) from its load,
// IsModified and Validate from its checks, FocusErrorCell before showing a
// failed validation, and SaveValues then LoadValues from its save.

#include "grid/StoryMatrixList.h"
#include "grid/control/CGridCtrl.h"

#include <memory>
#include <vector>

namespace km {

class BaseRow;
class DateRow;
class GridDocumentContext;
class Iteration;

class IterationGrid : public CGridCtrl {
    Q_OBJECT
public:
    static constexpr int kFixedRows = 7;
    static constexpr int kFixedColumns = 5;

    // The task rows follow the context's filters as they stand now.
    IterationGrid(GridDocumentContext* context, Iteration* iteration, QWidget* parent = nullptr,
                  std::shared_ptr<const TextMeasurer> measurer = nullptr);
    ~IterationGrid() override;

    void Rebuild();
    void LoadValues();
    // Writes the task rows into the model and refreshes the totals.
    void SaveValues();
    bool IsModified() const;
    bool Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit);
    // Focuses and shows the day cell that failed the last validation.
    void FocusErrorCell();

    Iteration* GetIteration() const { return iteration_; }

    // What a click on a label cell of column 0 does after the grid's own reaction.
    void OnFixedColumnClick(CCellID& cell) override;

protected:
    void OnMouseMove(QPoint point, bool leftDown, bool rightDown) override;
    // The latest day comes into view once the grid has its size on the page.
    void resizeEvent(QResizeEvent* event) override;

private:
    GridDocumentContext* context_;
    Iteration* iteration_;
    StoryMatrixList blocks_;
    std::unique_ptr<DateRow> dateRow_;
    std::vector<std::unique_ptr<BaseRow>> totalRows_;
    bool sizedOnce_ = false;
    bool scrollOnResize_ = false;
};

}  // namespace km
