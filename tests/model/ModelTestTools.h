#pragma once
// Small builders for model tests: dates at 02:00 UTC and a project with one
// iteration whose work days are consecutive calendar days.

#include <memory>
#include <string>

#include "core/Dates.h"
#include "model/Project.h"

namespace km::test {

inline Date Day(int year, int month, int day) {
    return MakeUtcTime(year, month, day, 2, 0, 0);
}

// March 2026 from the 2nd: work day k is March (k + 1).
inline Date WorkDate(int k) {
    return Day(2026, 3, 1 + k);
}

struct ProjectWithIteration {
    std::unique_ptr<Project> project = std::make_unique<Project>();
    IterationPtr iteration;

    // passed work days of workDays, tracked up to that day.
    ProjectWithIteration(int32_t type, int workDays, int passed) {
        project->type = type;
        iteration = project->AddIteration("Sprint 1");
        for (int k = 1; k <= workDays; ++k)
            iteration->workDay.push_back(WorkDate(k));
        iteration->SetTrackDate(passed > 0 ? WorkDate(passed) : Day(2026, 2, 1));
    }

    TaskPtr AddTask(float estimation, int32_t workType = 1, const std::string& storyId = "S1") {
        StoryPtr story = iteration->FindStoryById(storyId);
        if (!story)
            story = iteration->AddStory(storyId);
        TaskPtr task = story->AddTask();
        task->estimation = estimation;
        task->workType = workType;
        task->days.assign(task->days.size(), TaskDayRecord{0.0f, 0.0f, estimation});
        task->isNew = false;
        return task;
    }
};

}  // namespace km::test
