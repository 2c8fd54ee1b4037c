#pragma once
// The story's ID as a link cell: underlined, ticked when the story has no
// work left, and keeping its story as item data so a click finds it again.

#include "grid/BaseCell.h"

namespace km {

class Story;

class StoryIDCell : public BaseCell {
public:
    StoryIDCell(GridStore* grid, int row, int column, bool readOnly, bool bold, bool italic,
                COLORREF textColour, COLORREF backColour, Story* story);
    void Fill() override;

private:
    Story* story_;
};

}  // namespace km
