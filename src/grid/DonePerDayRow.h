#pragma once
// What was done on a task on each shown day: in SCRUM the day's work and
// the work left, in XP the running total and the day's increase; red where
// something was done.

#include "grid/BaseRow.h"

namespace km {

class Task;

class DonePerDayRow : public BaseRow {
public:
    DonePerDayRow(int valueCount, const std::u16string& label, GridStore* grid, Task* task,
                  const GridDocumentSettings* settings = nullptr);

    void FillValues() override;

private:
    Task* task_;
};

}  // namespace km
