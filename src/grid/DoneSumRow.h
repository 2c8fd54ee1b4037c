#pragma once
// The editable row of one task, where a team reports its daily progress:
// in XP the running total of the hours done up to each passed work day, in
// SCRUM the hours done during the day, optionally with the hours still to
// do ("X" or "X/Y"). It fills its day cells from the task's day records,
// tells whether they were changed, validates them and writes them back.
//
// The task grid of a task's General page holds one such row and hands it
// the page's controls; the iteration and story grids hold one per shown
// task (see TaskRowBlock.h).

#include "grid/BaseRow.h"

namespace km {

class Task;
class TaskPageControls;

class DoneSumRow : public BaseRow {
public:
    static constexpr unsigned kGridControlId = 1023;

    // The task grid's row: grid row 4, one label, the page's controls.
    DoneSumRow(GridStore* grid, int valueCount, const std::u16string& label, Task* task,
               const TaskPageControls* controls, const GridDocumentSettings* settings = nullptr);
    // A row of a task-row block: number, name, two assignees and estimate.
    DoneSumRow(int gridRow, int valueCount, std::vector<std::u16string> labels, GridStore* grid, Task* task,
               const GridDocumentSettings* settings = nullptr);
    // The labels of a block's row as the task has them now.
    static std::vector<std::u16string> BlockLabels(const Task& task);

    bool IsModified() override;
    bool Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit) override;
    void FillValues() override;
    void FillLabels() override;
    using BaseRow::SaveValues;
    // Writes the day cells that differ from what the fill showed into the
    // task's day records. With `warn`, reminds the user once per run when
    // the last reported date looks forgotten.
    virtual void SaveValues(bool warn);

    // One day cell read as the row's tracking mode reads it.
    struct ParsedCell {
        float done = 0.0f;  // X: XP running total, SCRUM work of the day
        float toDo = 0.0f;  // Y: SCRUM only, typed or implied
        bool hasSlash = false;
    };
    // `dayNumber` is the 1-based work day of the cell.
    bool ParseDoneSumCell(const std::u16string& text, int dayNumber, ParsedCell& out) const;

    Task* GetTask() const { return task_; }

    // Where the last failed validation stopped, for the grid to focus; -1 when unset.
    static int FailingRow();
    static int FailingColumn();
    static int FailingTaskPosition();
    static void SetFailingTaskPosition(int position);
    static bool IsReportingWarningShown();
    static void ResetReportingWarningForTests();

private:
    static void SetFailingCell(int row, int column);
    bool IsXP() const;
    int PassedDays() const;
    int FirstVisibleDay() const;
    // The first counted day as the page currently shows it.
    int EditedFirstCountedDay() const;
    // `first` is the first visible day, worked out once per operation:
    // counting the passed days walks the calendar.
    int ColumnOfDay(int day, int first) const;
    std::u16string DayText(int day, int first) const;
    bool ValidateChangeDate(std::u16string& message, int& firstCounted) const;
    bool ValidateDay(int day, int first, float estimate, std::u16string& message) const;
    bool ValidateIncreasingTotals(int firstCounted, std::u16string& message) const;
    void ShowReportingWarning(bool warn) const;
    void RefreshEstimateLabel();
    // The cell still holds the text the last fill put there: the user left
    // it alone, whatever the model's value rounds to.
    bool IsAsFilled(int day, int first, const std::u16string& text) const;

    Task* task_;
    const TaskPageControls* controls_;
    bool inTaskGrid_;
    // The texts of the last fill, from its first visible day on.
    std::vector<std::u16string> filledTexts_;
    int filledFirst_ = -1;
};

// "Done Sum %1% for %2% is greater than Done Sum %3% for %4%." translated and filled.
std::u16string FormatDoneSumMessage(const std::u16string& text1, const std::u16string& date1,
                                    const std::u16string& text2, const std::u16string& date2);

}  // namespace km
