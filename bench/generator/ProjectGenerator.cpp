/*
 * Builds a synthetic project for the benchmarks from GeneratorOptions: iterations with a weekday
 * calendar, five resources, stories of tasks with daily records, and bug and change counts per
 * tracked day. Each iteration gets its own Builder, seeded from the options' seed and the
 * iteration's index. GenerateProject tracks every work day of each iteration except the last,
 * which is only partly tracked. It then clears the synchronized and new marks, so the model
 * carries no pending changes.
 */
#include "generator/ProjectGenerator.h"

#include <algorithm>
#include <random>
#include <string>

namespace km::bench {

namespace {

const char* const kPeople[] = {"Ann", "Bob", "Carla", "Dev", "Erin", "Femi", "Gus", "Hana"};

// 2025-01-06, a Monday, at 02:00 UTC.
constexpr Date kFirstMonday = 1736128800;

// Holds the options and the random engine of one iteration. Every random draw in that iteration
// comes from this engine, in call order.
struct Builder {
    const GeneratorOptions& options;
    std::mt19937 random;

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    int UniformInt(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    // Weekdays from start; Saturdays and Sundays become days without work,
    // and two days before the first work day are not tracked.
    void BuildCalendar(Iteration& iteration, Date start) {
        Date day = start;
        while (static_cast<int>(iteration.workDay.size()) < options.workDays) {
            // Starts are whole weeks after kFirstMonday, so the remainder is never negative and 0
            // to 4 are Monday to Friday. For example, 10 work days from a Monday give days 0 to 4
            // and 7 to 11 as work days, and days 5 and 6 as days without work.
            const int64_t weekday = ((day - kFirstMonday) / kSecondsPerDay) % 7;
            (weekday < 5 ? iteration.workDay : iteration.noWorkDay).push_back(day);
            day += kSecondsPerDay;
        }
        iteration.notTrackedDay = {start - 3 * kSecondsPerDay, start - 2 * kSecondsPerDay};
        iteration.startDate = start;
        iteration.length = options.workDays;
    }

    void BuildResources(Iteration& iteration) {
        for (int i = 0; i < 5; ++i) {
            ResourcePtr resource =
                iteration.resources->AddResource(kPeople[i], i % 3, 20.0f + 5.0f * static_cast<float>(i));
            for (float& manDays : resource->workDayManDays)
                manDays = UniformInt(0, 9) == 0 ? 0.5f : 1.0f;
        }
    }

    void FillRecords(Task& task, int passed) {
        task.days.resize(static_cast<size_t>(passed));
        float done = 0.0f;
        float todo = task.estimation;
        for (int d = 0; d < passed; ++d) {
            // A day never does more than is left to do. With one chance in twenty, one unit is
            // added back afterwards, so the remaining work can grow.
            const float step = std::min(todo, Uniform(0.0f, 2.0f));
            done += step;
            todo = std::max(0.0f, todo - step + (UniformInt(0, 19) == 0 ? 1.0f : 0.0f));
            // Scrum tasks record the day's step and what remains. Other tasks record the running
            // total done, capped at the estimate.
            if (options.scrum)
                task.days[d] = {0.0f, step, todo};
            else
                task.days[d] = {std::min(done, task.estimation), 0.0f, 0.0f};
        }
    }

    void BuildTask(Story& story, const Iteration& iteration, int index, int passed) {
        TaskPtr task = story.AddTask();
        task->name = "Task " + std::to_string(index + 1);
        task->workType = index % 3;
        task->estimation = static_cast<float>(UniformInt(1, 16));
        // The tenth task of every ten (index 9, 19, …) is a change, dated on a random work day of
        // the iteration.
        if (index % 10 == 9 && !iteration.workDay.empty()) {
            task->change = true;
            task->changeDate = iteration.workDay[static_cast<size_t>(
                UniformInt(0, static_cast<int>(iteration.workDay.size()) - 1))];
        }
        task->assignedTo[0] = kPeople[UniformInt(0, 7)];
        // Every fourth task, starting with the first, gets a second assignee. It may be the same
        // person as the first.
        if (index % 4 == 0)
            task->assignedTo[1] = kPeople[UniformInt(0, 7)];
        FillRecords(*task, passed);
    }

    void BuildPassedDays(Iteration& iteration, int passed) {
        PassedDayList& counts = *iteration.passedDays;
        int opened = 0;
        int closed = 0;
        for (int d = 0; d < passed; ++d) {
            opened += UniformInt(0, 2);
            // Closed counts grow by 0 to 2 a day but never pass the opened count. The change
            // counts are half of each, rounded down.
            closed = std::min(opened, closed + UniformInt(0, 2));
            counts.openedBugs.push_back(opened);
            counts.openedChanges.push_back(opened / 2);
            counts.closedBugs.push_back(closed);
            counts.closedChanges.push_back(closed / 2);
        }
    }
};

}  // namespace

IterationPtr GenerateIteration(Project& project, const GeneratorOptions& options, int index, int passed) {
    // A separate engine per index makes an iteration's content depend only on the seed and its
    // index, not on the iterations built before it.
    Builder builder{options, std::mt19937(options.seed * 7919u + static_cast<uint32_t>(index))};
    IterationPtr iteration = project.AddIteration("Iteration " + std::to_string(index + 1));
    // Each iteration starts on the Monday after the previous one ends.
    const int weeks = (options.workDays + 4) / 5;
    builder.BuildCalendar(*iteration, kFirstMonday + static_cast<Date>(index) * weeks * 7 * kSecondsPerDay);
    passed = std::clamp(passed, 0, options.workDays);
    // The tracking date is the last passed work day, or the day before the start when no day has
    // passed.
    iteration->trackDate = passed > 0 ? iteration->workDay[static_cast<size_t>(passed - 1)]
                                      : iteration->startDate - kSecondsPerDay;
    builder.BuildResources(*iteration);
    for (int s = 0; s < options.storiesPerIteration; ++s) {
        StoryPtr story = iteration->AddStory("US-" + std::to_string(index + 1) + "." + std::to_string(s + 1));
        story->name = "Story " + std::to_string(s + 1);
        story->priority = 1 + s % 5;
        for (int t = 0; t < options.tasksPerStory; ++t)
            builder.BuildTask(*story, *iteration, t, passed);
    }
    builder.BuildPassedDays(*iteration, passed);
    return iteration;
}

std::unique_ptr<Project> GenerateProject(const GeneratorOptions& options) {
    auto project = std::make_unique<Project>();
    project->name = "Generated project";
    project->type = options.scrum ? ProjectTypeScrum : ProjectTypeXP;
    project->units = 0;
    for (int i = 0; i < options.iterations; ++i) {
        const bool last = i == options.iterations - 1;
        // For example, 10 work days and a lastIterationPassed of 0.5 leave 5 days tracked in the
        // last iteration. The value is truncated, and GenerateIteration clamps it to the range 0
        // to workDays.
        const int passed =
            last ? static_cast<int>(options.workDays * options.lastIterationPassed) : options.workDays;
        GenerateIteration(*project, options, i, passed);
    }
    project->MarkAllSynchronized();
    project->isNew = false;
    // Clears the new flag on the project, every iteration, story and task.
    for (auto& iteration : project->iterations) {
        iteration->isNew = false;
        for (auto& story : iteration->stories) {
            story->isNew = false;
            for (auto& task : story->tasks)
                task->isNew = false;
        }
    }
    return project;
}

}  // namespace km::bench
