#pragma once
// The sheet of a task: its General page, on the tab the user last chose
// for tasks (tab 0 while the task is new).

#include "sheets/BaseSheet.h"

namespace km {

class Task;
class TaskGeneralPage;

class TaskPropSheet : public BaseSheet {
    Q_OBJECT
public:
    TaskPropSheet(KestrelmondeDoc& document, Task& task, QWidget* parent = nullptr);

    TaskGeneralPage* GeneralPage() const { return general_; }
    Task& GetTask() const { return task_; }

protected:
    void OnPageChanged(int index) override;

private:
    Task& task_;
    TaskGeneralPage* general_;
};

}  // namespace km
