#pragma once
// The story blocks of an iteration grid, one per story in the iteration's
// order, stacked from row 7. The task rows follow the filters of the
// moment the list is built; a filter change makes a new grid.

#include "grid/StoryMatrix.h"

#include <QPoint>

#include <memory>
#include <string>
#include <vector>

namespace km {

class Iteration;
class Task;

class StoryMatrixList {
public:
    static constexpr int kFirstStoryRow = 7;

    StoryMatrixList(Iteration* iteration, GridStore* grid, int32_t workTypeFilter, int workStatusFilter,
                    const GridDocumentSettings* settings);

    void Fill();
    void FillValues();
    // Every task row into the model, with the one-time reporting reminder.
    void SaveValues();
    void FillStoryIdCells();
    bool IsModified() const;
    // The first failing task row's message, inside "Story '%1%'\n%2%".
    bool Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit);
    Task* GetTaskOfRow(int gridRow) const;
    // The story whose ID cell lies on the row; null when none does.
    Story* GetStoryOfRow(int gridRow) const;
    bool IsPointOnLink(QPoint point) const;

    // The block that failed the last validation; -1 when none did.
    static int FailingStoryIndex();

private:
    GridStore* grid_;
    Iteration* iteration_;
    std::vector<std::shared_ptr<StoryMatrix>> blocks_;
};

// "Story '%1%'\n%2%" translated and filled in one pass.
std::u16string FormatStoryError(const std::u16string& storyId, const std::u16string& message);

}  // namespace km
