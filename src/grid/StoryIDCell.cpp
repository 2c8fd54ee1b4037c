/*
 * Fills a story's ID cell after the base cell's own fill. The cell shows the story ID converted
 * from UTF-8, underlined, with image 0 when no work is left and -1 otherwise. The story's pointer
 * is stored as item data. Nothing happens without a grid, a story or a cell.
 */
#include "grid/StoryIDCell.h"

#include "core/TextEncoding.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Iteration.h"
#include "model/Story.h"

namespace km {

StoryIDCell::StoryIDCell(GridStore* grid, int row, int column, bool readOnly, bool bold, bool italic,
                         COLORREF textColour, COLORREF backColour, Story* story)
    : BaseCell(grid, row, column, readOnly, bold, italic, textColour, backColour), story_(story) {}

void StoryIDCell::Fill() {
    if (!grid_ || !story_)
        return;
    BaseCell::Fill();
    CGridCellBase* cell = grid_->GetCell(row_, column_);
    if (!cell)
        return;
    const int passed = story_->owner ? story_->owner->GetPassedDayCount() : 0;
    // Remaining work covers all work types (-1) at the iteration's passed day, or at day 0 without
    // an owner. Only an exact 0 shows the image.
    cell->SetImage(story_->GetRemainingAt(-1, passed) == 0.0f ? 0 : -1);
    SetItemUnderline(grid_, row_, column_);
    grid_->SetItemTextPlain(row_, column_, Utf8ToWide(story_->GetStoryId()));
    cell->SetData(reinterpret_cast<intptr_t>(story_));
    // Only a visible cell is redrawn.
    if (grid_->IsCellVisible(row_, column_))
        grid_->RedrawCell(row_, column_);
}

}  // namespace km
