#pragma once
// The story's name beside its ID in the lists of stories.

#include "grid/BaseCell.h"

namespace km {

class Story;

class StoryNameCell : public BaseCell {
public:
    StoryNameCell(GridStore* grid, int row, int column, bool readOnly, bool bold, bool italic,
                  COLORREF textColour, COLORREF backColour, Story* story);
    void Fill() override;

private:
    Story* story_;
};

}  // namespace km
