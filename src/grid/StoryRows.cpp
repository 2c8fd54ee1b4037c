/*
 * Defines the story total rows: percentage rows and per-day rows for all work (-1), coding or
 * testing, each labelled in column 4. Their values come from ComputeStoryDayFigures over the days
 * passed in the story's iteration. The named subclasses fix the work type, the grid row (2 to 6 in
 * the story grid; the caller's story row for the done percentage) and the label. The per-day
 * labels depend on whether the story is XP.
 */
#include "grid/StoryRows.h"

#include "core/Translator.h"
#include "grid/DayColumns.h"
#include "grid/StoryDayFigures.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Iteration.h"
#include "model/Story.h"

namespace km {
namespace {

constexpr int kLabelColumn = 4;
constexpr int32_t kAllWork = -1;
constexpr int32_t kCoding = 1;
constexpr int32_t kTesting = 2;

// Without a story or an owner iteration the row has no passed days.
int PassedDays(const Story* story) {
    return story && story->owner ? story->owner->GetPassedDayCount() : 0;
}

std::u16string Label(const char* text) {
    return Translator::Translate("StoryGrid", text);
}

std::u16string PerDayLabel(const Story* story, const char* xp, const char* scrum) {
    return Label(story && story->IsXP() ? xp : scrum);
}

}  // namespace

StoryPercentRow::StoryPercentRow(Story* story, int32_t workType, int gridRow, const std::u16string& label,
                                 GridStore* grid, const GridDocumentSettings* settings)
    : BaseRow(grid, {label}, gridRow, kLabelColumn, PassedDays(story), false, false, settings),
      story_(story),
      workType_(workType) {}

void StoryPercentRow::FillValues() {
    if (!story_ || !grid_)
        return;
    const int n = PassedDays(story_);
    // Day i goes to column GetFirstValueColumn() + i - first. For example, with 10 passed days and
    // first 7, days 7 to 9 fill the first three value columns.
    const int first = FirstVisibleDayIndex(settings_, n);
    // Before the first change date of a story made only of change requests
    // there is nothing to measure.
    const int scopeStart = story_->owner ? story_->owner->GetDayIndex(story_->GetFirstChangeDate()) : 0;
    const StoryDayFigures figures = ComputeStoryDayFigures(*story_, workType_, n);
    // Every day is measured against the estimate at the last passed day. Day i reads done[i + 1]
    // because entry 0 is the day before the first work day.
    const float total = figures.estimate[static_cast<size_t>(n)];
    const bool xp = story_->IsXP();
    for (int i = first; i < n; ++i) {
        const int col = GetFirstValueColumn() + i - first;
        if (i < scopeStart)
            ClearCell(grid_, gridRow_, col);
        else
            SetPercentCell(grid_, gridRow_, col, figures.done[static_cast<size_t>(i) + 1], total, xp);
    }
}

StoryPerDayRow::StoryPerDayRow(Story* story, int32_t workType, int gridRow, const std::u16string& label,
                               GridStore* grid, const GridDocumentSettings* settings)
    : BaseRow(grid, {label}, gridRow, kLabelColumn, PassedDays(story), false, false, settings),
      story_(story),
      workType_(workType) {}

void StoryPerDayRow::FillValues() {
    if (!story_ || !grid_)
        return;
    const int n = PassedDays(story_);
    const int first = FirstVisibleDayIndex(settings_, n);
    const StoryDayFigures f = ComputeStoryDayFigures(*story_, workType_, n);
    const bool xp = story_->IsXP();
    for (int i = first; i < n; ++i) {
        const size_t d = static_cast<size_t>(i) + 1;
        std::u16string text;
        float colourValue = 0.0f;
        if (xp) {
            // Against the day before, whatever day is shown first.
            const float delta = i == 0 ? f.done[d] : f.done[d] - f.done[d - 1];
            text = FormatDoneDeltaText(f.done[d], delta);
            colourValue = delta;
        } else {
            // The to-do is the estimate minus done to date: for example, 8 - 3 gives 5. The colour
            // follows the work done during the day.
            text = FormatDoneTodoText(f.doneOnDay[d], f.estimate[d] - f.done[d]);
            colourValue = f.doneOnDay[d];
        }
        const int col = GetFirstValueColumn() + i - first;
        if (CGridCellBase* cell = grid_->GetCell(gridRow_, col))
            cell->SetTextColor(colourValue == 0.0f ? RGB(0, 0, 0) : RGB(255, 0, 0));
        grid_->SetItemText(gridRow_, col, text);
    }
}

StoryDonePercentRow::StoryDonePercentRow(Story* story, int gridRow, GridStore* grid,
                                         const GridDocumentSettings* settings)
    : StoryPercentRow(story, kAllWork, gridRow, Label("Done  %:"), grid, settings) {}

StoryDoneCodingPercentRow::StoryDoneCodingPercentRow(Story* story, GridStore* grid,
                                                     const GridDocumentSettings* settings)
    : StoryPercentRow(story, kCoding, 2, Label("Coded  %:"), grid, settings) {}

StoryDoneTestingPercentRow::StoryDoneTestingPercentRow(Story* story, GridStore* grid,
                                                       const GridDocumentSettings* settings)
    : StoryPercentRow(story, kTesting, 3, Label("Tested  %:"), grid, settings) {}

StoryDonePerDayRow::StoryDonePerDayRow(Story* story, GridStore* grid, const GridDocumentSettings* settings)
    : StoryPerDayRow(story, kAllWork, 4, PerDayLabel(story, "Done/delta:", "Done today/to do:"), grid,
                     settings) {}

StoryDonePerDayCodingRow::StoryDonePerDayCodingRow(Story* story, GridStore* grid,
                                                   const GridDocumentSettings* settings)
    : StoryPerDayRow(story, kCoding, 5, PerDayLabel(story, "Coded/delta:", "Coded today/to do:"), grid,
                     settings) {}

StoryDonePerDayTestingRow::StoryDonePerDayTestingRow(Story* story, GridStore* grid,
                                                     const GridDocumentSettings* settings)
    : StoryPerDayRow(story, kTesting, 6, PerDayLabel(story, "Tested/delta:", "Tested today/to do:"), grid,
                     settings) {}

}  // namespace km
