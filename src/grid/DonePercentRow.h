#pragma once
// How much of a task is done on each shown day, in percent of what the
// task is measured against.

#include "grid/BaseRow.h"

namespace km {

class Task;

class DonePercentRow : public BaseRow {
public:
    DonePercentRow(int valueCount, const std::u16string& label, GridStore* grid, Task* task,
                   const GridDocumentSettings* settings = nullptr);

    void FillValues() override;

private:
    Task* task_;
};

}  // namespace km
