/*
 * Fills one story's row of the readiness table. The ID and name cells set themselves up through
 * their own cell objects. Three percent cells are summed from the story's tasks, one work type at
 * a time, up to the owner iteration's passed day count.
 */
#include "grid/ReadinessRow.h"

#include "grid/control/GridValueHelpers.h"
#include "model/Iteration.h"
#include "model/Story.h"

namespace km {

ReadinessRow::ReadinessRow(GridStore* grid, int gridRow, int firstColumn, Story* story)
    : BaseRow(grid, {}, gridRow, firstColumn, 5, false, false),
      story_(story),
      idCell_(std::make_unique<StoryIDCell>(grid, gridRow, firstColumn, true, true, false, RGB(0, 0, 128),
                                            RGB(235, 235, 250), story)),
      nameCell_(std::make_unique<StoryNameCell>(grid, gridRow, firstColumn + 1, true, true, false,
                                                RGB(0, 0, 128), RGB(240, 240, 255), story)) {}

void ReadinessRow::FillValues() {
    if (!story_ || !grid_)
        return;
    idCell_->Setup();
    nameCell_->Setup();
    // A story with no owner counts 0 passed days, so nothing counts as done.
    const int passed = story_->owner ? story_->owner->GetPassedDayCount() : 0;
    static constexpr struct {
        int32_t workType;
        int column;
    } kShown[] = {{-1, 4}, {1, 2}, {2, 3}};
    for (const auto& shown : kShown) {
        float estimate = 0.0f;
        float done = 0.0f;
        for (const auto& task : story_->tasks) {
            estimate += task->GetEstimateForScope(ScopeAll, shown.workType, passed);
            // Done work is added only once at least one day has passed; estimates are always
            // summed.
            if (passed > 0)
                done += task->GetDoneSum(ScopeAll, shown.workType, passed);
        }
        // Done is shown as a share of the estimate; for example 3 done of 12 estimated is a
        // quarter.
        SetPercentCell(grid_, gridRow_, firstColumn_ + shown.column, done, estimate, true);
    }
}

}  // namespace km
