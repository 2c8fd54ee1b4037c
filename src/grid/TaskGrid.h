#pragma once
// The day-by-day table of one task on its General page: the dates and
// work-day numbers of the passed days, the task's done percentage and work
// per day, and the one editable row where the team reports the task's
// figures. The page reaches that row directly for its checks and saving.

#include <memory>

#include "grid/control/CGridCtrl.h"

namespace km {

class DateRow;
class DayRow;
class DonePercentRow;
class DonePerDayRow;
class DoneSumRow;
class GridDocumentSettings;
class Task;
class TaskPageControls;

class TaskGrid : public CGridCtrl {
    Q_OBJECT
public:
    static constexpr int kFixedRows = 4;

    // `controls` are the page's estimate, change-request and date controls,
    // read while unapplied; `settings` is the task's own document.
    TaskGrid(Task* task, const TaskPageControls* controls, const GridDocumentSettings* settings,
             QWidget* parent = nullptr, std::shared_ptr<const TextMeasurer> measurer = nullptr);
    ~TaskGrid() override;

    void Rebuild();
    void LoadValues();
    DoneSumRow& GetTaskRow() const { return *taskRow_; }
    // Focuses and shows the day cell that failed the last validation.
    void FocusErrorCell();

private:
    void FitLabelColumn();

    Task* task_;
    const GridDocumentSettings* settings_;
    std::unique_ptr<DateRow> dateRow_;
    std::unique_ptr<DayRow> dayRow_;
    std::unique_ptr<DonePercentRow> percentRow_;
    std::unique_ptr<DonePerDayRow> perDayRow_;
    std::unique_ptr<DoneSumRow> taskRow_;
};

}  // namespace km
