#pragma once
// The rows one story occupies in a time-reporting grid: the story row (ID
// and name cells, done percentage) and one editable row per task that
// passes the filters of the moment the block is built.

#include "grid/TaskRowBlock.h"

#include <cstdint>
#include <memory>

namespace km {

class StoryDonePercentRow;
class StoryIDCell;
class StoryNameCell;

class StoryMatrix {
public:
    // Flag bit 0: the block shows the story's ID and name cells.
    static constexpr unsigned kWithStoryCells = 1;

    StoryMatrix(Story* story, unsigned flags, int storyRow, GridStore* grid, int firstTaskRow,
                int32_t workTypeFilter, int workStatusFilter, const GridDocumentSettings* settings);
    ~StoryMatrix();
    StoryMatrix(const StoryMatrix&) = delete;
    StoryMatrix& operator=(const StoryMatrix&) = delete;

    // Sets up the cells and fills every row with the shown day columns.
    void Fill();
    void FillValues();
    // The ID cell again: its finished sign follows the saved figures.
    void FillStoryIdCell();

    Story* GetStory() const { return story_; }
    TaskRowBlock& GetTaskRows() { return taskRows_; }
    const TaskRowBlock& GetTaskRows() const { return taskRows_; }
    StoryIDCell* GetStoryIdCell() const { return idCell_.get(); }

private:
    GridStore* grid_;
    Story* story_;
    TaskRowBlock taskRows_;
    std::unique_ptr<StoryDonePercentRow> percentRow_;
    std::unique_ptr<StoryIDCell> idCell_;
    std::unique_ptr<StoryNameCell> nameCell_;
    const GridDocumentSettings* settings_;
};

}  // namespace km
