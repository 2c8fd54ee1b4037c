/*
 * Builds a task's sheet around its single General page and records in the task's project the tab
 * the user last chose, reopening on that tab unless the task is new or has no project.
 */
#include "sheets/TaskPropSheet.h"

#include "model/Project.h"
#include "model/Task.h"
#include "sheets/TaskGeneralPage.h"

namespace km {

TaskPropSheet::TaskPropSheet(KestrelmondeDoc& document, Task& task, QWidget* parent)
    : BaseSheet(&document, parent), task_(task), general_(new TaskGeneralPage(&document, task)) {
    FollowChangesOf(task);
    AddPage(general_);
    const Project* project = task.GetProject();
    Create(project && !task.isNew ? project->taskLastActiveIndex : 0);
}

void TaskPropSheet::OnPageChanged(int index) {
    if (Project* project = task_.GetProject())
        project->taskLastActiveIndex = index;
}

}  // namespace km
