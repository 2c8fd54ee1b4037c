#pragma once
// One story of the readiness report: its ID and name, and the share of its
// coding, testing and whole work done by the last reported day.

#include "grid/BaseRow.h"
#include "grid/StoryIDCell.h"
#include "grid/StoryNameCell.h"

#include <memory>

namespace km {

class Story;

class ReadinessRow : public BaseRow {
public:
    ReadinessRow(GridStore* grid, int gridRow, int firstColumn, Story* story);

    void FillValues() override;
    Story* GetStory() const { return story_; }

private:
    Story* story_;
    std::unique_ptr<StoryIDCell> idCell_;
    std::unique_ptr<StoryNameCell> nameCell_;
};

}  // namespace km
