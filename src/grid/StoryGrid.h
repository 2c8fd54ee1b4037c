#pragma once
// One story's time-reporting table on its Tasks tab: the story's totals
// (done, coded and tested percentages and the work per day) above one
// editable row per task that passes the document's filters.
//
// The host page calls Rebuild from its refresh, LoadValues (then
// ScrollToLastColumn) from its load, and works on GetTaskRows for its
// modified flag, validation and save (see StoryTaskPage).

#include "grid/StoryMatrix.h"
#include "grid/control/CGridCtrl.h"

#include <memory>
#include <vector>

namespace km {

class BaseRow;
class DateRow;
class GridDocumentContext;

class StoryGrid : public CGridCtrl {
    Q_OBJECT
public:
    static constexpr int kFixedRows = 7;
    static constexpr int kFixedColumns = 5;
    static constexpr int kFirstTaskRow = 7;

    StoryGrid(GridDocumentContext* context, Story* story, QWidget* parent = nullptr,
              std::shared_ptr<const TextMeasurer> measurer = nullptr);
    ~StoryGrid() override;

    void Rebuild();
    void LoadValues();
    bool IsModified() const;
    // "Task %1%\nError: %2%" of the first failing row, without a story.
    bool Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit);
    // Every task row into the model (with the one-time reporting
    // reminder), then the figures again.
    void SaveValues();
    // Focuses and shows the day cell that failed the last validation.
    void FocusErrorCell();

    TaskRowBlock& GetTaskRows() { return block_->GetTaskRows(); }
    Story* GetStory() const { return story_; }

    void OnFixedColumnClick(CCellID& cell) override;

protected:
    void OnMouseMove(QPoint point, bool leftDown, bool rightDown) override;
    // The latest day comes into view once the grid has its size on the page.
    void resizeEvent(QResizeEvent* event) override;

private:
    GridDocumentContext* context_;
    Story* story_;
    std::unique_ptr<DateRow> dateRow_;
    // Rows 2 to 6 in grid order: coded and tested percentages, the three per-day rows.
    std::vector<std::unique_ptr<BaseRow>> totalRows_;
    std::unique_ptr<StoryMatrix> block_;
    bool sizedOnce_ = false;
    bool scrollOnResize_ = false;
};

}  // namespace km
