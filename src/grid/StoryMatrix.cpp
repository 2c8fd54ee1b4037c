/*
 * Builds the rows one story occupies. These are the optional ID and name cells in columns 0 and 1
 * of the story row, a done-percentage row on that same row, and task rows from firstTaskRow chosen
 * by the filters given at construction. Fill sets up the cells and row layout; FillValues then
 * writes their values. FillStoryIdCell repeats only the ID cell's fill.
 */
#include "grid/StoryMatrix.h"

#include "grid/DayColumns.h"
#include "grid/StoryIDCell.h"
#include "grid/StoryNameCell.h"
#include "grid/StoryRows.h"
#include "model/Iteration.h"
#include "model/Story.h"

namespace km {
namespace {

constexpr COLORREF kStoryTextColour = RGB(0, 0, 128);
constexpr COLORREF kIdBackground = RGB(235, 235, 250);
constexpr COLORREF kNameBackground = RGB(240, 240, 255);

}  // namespace

StoryMatrix::StoryMatrix(Story* story, unsigned flags, int storyRow, GridStore* grid, int firstTaskRow,
                         int32_t workTypeFilter, int workStatusFilter, const GridDocumentSettings* settings)
    : grid_(grid), story_(story), settings_(settings) {
    // Without kWithStoryCells, idCell_ and nameCell_ stay null, and every method checks them
    // before use.
    if (flags & kWithStoryCells) {
        idCell_ = std::make_unique<StoryIDCell>(grid, storyRow, 0, true, true, false, kStoryTextColour,
                                                kIdBackground, story);
        nameCell_ = std::make_unique<StoryNameCell>(grid, storyRow, 1, true, true, false, kStoryTextColour,
                                                    kNameBackground, story);
    }
    percentRow_ = std::make_unique<StoryDonePercentRow>(story, storyRow, grid, settings);
    BuildTaskRows(taskRows_, firstTaskRow, grid, story, workTypeFilter, workStatusFilter, settings);
}

StoryMatrix::~StoryMatrix() = default;

void StoryMatrix::Fill() {
    if (idCell_)
        idCell_->Setup();
    if (nameCell_)
        nameCell_->Setup();
    // Without a story or an owner iteration the passed day count is 0, so no day columns are
    // shown.
    const int passed = story_ && story_->owner ? story_->owner->GetPassedDayCount() : 0;
    percentRow_->Fill(ShownDayCount(settings_, passed));
    FillTaskRows(taskRows_);
}

void StoryMatrix::FillValues() {
    if (idCell_)
        idCell_->Fill();
    if (nameCell_)
        nameCell_->Fill();
    percentRow_->FillValues();
    for (const auto& row : taskRows_.rows)
        row->FillValues();
}

void StoryMatrix::FillStoryIdCell() {
    if (idCell_)
        idCell_->Fill();
}

}  // namespace km
