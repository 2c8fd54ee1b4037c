/*
 * Writes the story's name, converted from UTF-8, into its cell after the base cell's own fill.
 * Without a grid or a story it does nothing.
 */
#include "grid/StoryNameCell.h"

#include "core/TextEncoding.h"
#include "grid/control/GridStore.h"
#include "model/Story.h"

namespace km {

StoryNameCell::StoryNameCell(GridStore* grid, int row, int column, bool readOnly, bool bold, bool italic,
                             COLORREF textColour, COLORREF backColour, Story* story)
    : BaseCell(grid, row, column, readOnly, bold, italic, textColour, backColour), story_(story) {}

void StoryNameCell::Fill() {
    if (!grid_ || !story_)
        return;
    BaseCell::Fill();
    grid_->SetItemTextPlain(row_, column_, Utf8ToWide(story_->GetName()));
}

}  // namespace km
