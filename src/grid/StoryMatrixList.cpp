/*
 * Stacks one StoryMatrix per story of an iteration, each story row directly followed by its task
 * rows. Fill, save, modified check and validation are passed on to every block, and grid rows are
 * mapped back to tasks and stories. The index of the block that failed validation is kept in one
 * file-level variable shared by all lists. It is reset when a list is built and at each Validate.
 */
#include "grid/StoryMatrixList.h"

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "grid/StoryIDCell.h"
#include "grid/control/GridStore.h"
#include "model/Iteration.h"
#include "model/Story.h"

namespace km {
namespace {

// User-interface thread only, like the task rows' failure positions.
int failingStoryIndex = -1;

}  // namespace

int StoryMatrixList::FailingStoryIndex() {
    return failingStoryIndex;
}

std::u16string FormatStoryError(const std::u16string& storyId, const std::u16string& message) {
    return FormatTranslatedMessage2("Story '%1%'\n%2%", storyId, message);
}

StoryMatrixList::StoryMatrixList(Iteration* iteration, GridStore* grid, int32_t workTypeFilter,
                                 int workStatusFilter, const GridDocumentSettings* settings)
    : grid_(grid), iteration_(iteration) {
    // The reset comes before the null check, so even an empty list clears an index left by an
    // earlier list.
    failingStoryIndex = -1;
    if (!iteration)
        return;
    int row = kFirstStoryRow;
    blocks_.reserve(iteration->stories.size());
    for (const auto& story : iteration->stories) {
        blocks_.push_back(std::make_shared<StoryMatrix>(story.get(), StoryMatrix::kWithStoryCells, row, grid,
                                                        row + 1, workTypeFilter, workStatusFilter, settings));
        // The next story row comes after this story's row and task rows. For example, a story at
        // row 7 with 3 task rows puts the next story at row 11.
        row += 1 + static_cast<int>(blocks_.back()->GetTaskRows().rows.size());
    }
}

void StoryMatrixList::Fill() {
    for (const auto& block : blocks_)
        block->Fill();
}

void StoryMatrixList::FillValues() {
    for (const auto& block : blocks_)
        block->FillValues();
}

void StoryMatrixList::SaveValues() {
    // No refill follows here; the values written stay as they are in the grid.
    for (const auto& block : blocks_) {
        for (const auto& row : block->GetTaskRows().rows)
            row->SaveValues(true);
    }
}

void StoryMatrixList::FillStoryIdCells() {
    for (const auto& block : blocks_)
        block->FillStoryIdCell();
}

bool StoryMatrixList::IsModified() const {
    for (const auto& block : blocks_) {
        for (const auto& row : block->GetTaskRows().rows) {
            if (row->IsModified())
                return true;
        }
    }
    return false;
}

bool StoryMatrixList::Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit) {
    // Validation stops at the first failing block. Its task-row message is wrapped with the
    // story's short name, or an empty name when the block has no story.
    failingStoryIndex = -1;
    for (size_t b = 0; b < blocks_.size(); ++b) {
        if (!ValidateTaskRows(blocks_[b]->GetTaskRows(), message, controlId, controlIsEdit)) {
            failingStoryIndex = static_cast<int>(b);
            const Story* story = blocks_[b]->GetStory();
            message = FormatStoryError(story ? Utf8ToWide(story->shortName) : std::u16string(), message);
            return false;
        }
    }
    return true;
}

// A matching row with no task ends the search in that block only; later blocks are still searched.
// Null is returned when no row matches.
Task* StoryMatrixList::GetTaskOfRow(int gridRow) const {
    for (const auto& block : blocks_) {
        for (const auto& row : block->GetTaskRows().rows) {
            if (row->GetGridRow() != gridRow)
                continue;
            if (row->GetTask())
                return row->GetTask();
            break;
        }
    }
    return nullptr;
}

Story* StoryMatrixList::GetStoryOfRow(int gridRow) const {
    for (const auto& block : blocks_) {
        if (const StoryIDCell* cell = block->GetStoryIdCell(); cell && cell->GetRow() == gridRow)
            return block->GetStory();
    }
    return nullptr;
}

// A point is a link when it lies on a task row's label, or exactly on a story's ID cell. Blocks
// without ID cells test only their task rows.
bool StoryMatrixList::IsPointOnLink(QPoint point) const {
    for (const auto& block : blocks_) {
        if (IsPointOnRowLabel(point, block->GetTaskRows().rows))
            return true;
        if (const StoryIDCell* cell = block->GetStoryIdCell()) {
            const CCellID id = grid_->GetCellFromPt(point, true);
            if (id.row == cell->GetRow() && id.col == cell->GetColumn())
                return true;
        }
    }
    return false;
}

}  // namespace km
