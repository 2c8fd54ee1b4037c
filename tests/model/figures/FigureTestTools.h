#pragma once
// The two small iterations whose figures the figure tests work out by hand,
// and a float comparison that allows a few units in the last place of the
// operands the figure was computed from.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <string>

#include "model/ModelTestTools.h"

namespace km::test {

// |actual - expected| within 4 units in the last place of `scale` (the
// magnitude of the values the figure subtracts; |expected| by default).
inline ::testing::AssertionResult NearUlps(float actual, double expected, double scale = 0.0) {
    const double magnitude = std::max({std::fabs(expected), std::fabs(scale), 1e-30});
    const double tolerance = 4.0 * FLT_EPSILON * magnitude;
    if (std::fabs(static_cast<double>(actual) - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected << " within " << tolerance;
}

inline void SetXpDone(Task& task, std::initializer_list<float> done) {
    size_t k = 0;
    for (float value : done)
        task.days.at(k++) = TaskDayRecord{value, 0.0f, 0.0f};
}

inline void SetScrumDays(Task& task, std::initializer_list<std::pair<float, float>> doneAndTodo) {
    size_t k = 0;
    for (auto [done, todo] : doneAndTodo)
        task.days.at(k++) = TaskDayRecord{0.0f, done, todo};
}

inline ResourcePtr AddPerson(Iteration& iteration, const std::string& name, int32_t type, float rate,
                             std::initializer_list<float> manDays) {
    ResourcePtr resource = iteration.resources->AddResource(name, type, rate);
    resource->workDayManDays.assign(manDays);
    return resource;
}

// XP, five work days (March 2 to 6), three passed. Work types: 0
// Management (not trackable), 1 Coding, 2 Testing.
//   S1: t1 Coding  10, Ann,       running done 2, 5, 6
//       t2 Testing  6, Ann + Bob, running done 1, 1, 3
//   S2: t3 Coding   4, nobody,    running done 0, 2, 2
//       t4 Coding   5, Bob, change request of day 2, running done 0, 1, 3
//   Ann Coding 10/h: 1, 1, 1, 0.5, 1 man-days; Bob Testing 20/h: 0.5 every
//   day; Max Management 5/h: 1 every day.
struct XpIteration : ProjectWithIteration {
    TaskPtr t1, t2, t3, t4;

    XpIteration() : ProjectWithIteration(ProjectTypeXP, 5, 3) {
        t1 = AddTask(10.0f, 1, "S1");
        t2 = AddTask(6.0f, 2, "S1");
        t3 = AddTask(4.0f, 1, "S2");
        t4 = AddTask(5.0f, 1, "S2");
        t4->change = true;
        t4->changeDate = WorkDate(2);
        SetXpDone(*t1, {2, 5, 6});
        SetXpDone(*t2, {1, 1, 3});
        SetXpDone(*t3, {0, 2, 2});
        SetXpDone(*t4, {0, 1, 3});
        t1->assignedTo = {"Ann", ""};
        t2->assignedTo = {"Ann", "Bob"};
        t4->assignedTo = {"Bob", ""};
        AddPerson(*iteration, "Ann", 1, 10.0f, {1, 1, 1, 0.5f, 1});
        AddPerson(*iteration, "Bob", 2, 20.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
        AddPerson(*iteration, "Max", 0, 5.0f, {1, 1, 1, 1, 1});
    }
};

// SCRUM, four work days (March 2 to 5), two passed; records are (done
// during the day, to do).
//   S1: t1 Coding  8, Ann + Bob, (3, 6) (2, 4)   -- re-estimated to 9 on day 1
//       t2 Testing 4, Bob,       (1, 3) (0, 3)
//   S2: t3 Coding  5, nobody, change request of day 2, (0, 5) (2, 3)
//   Ann Coding: 1 man-day every day; Bob Testing: 0, 1, 1, 1.
struct ScrumIteration : ProjectWithIteration {
    TaskPtr t1, t2, t3;

    ScrumIteration() : ProjectWithIteration(ProjectTypeScrum, 4, 2) {
        t1 = AddTask(8.0f, 1, "S1");
        t2 = AddTask(4.0f, 2, "S1");
        t3 = AddTask(5.0f, 1, "S2");
        t3->change = true;
        t3->changeDate = WorkDate(2);
        SetScrumDays(*t1, {{3, 6}, {2, 4}});
        SetScrumDays(*t2, {{1, 3}, {0, 3}});
        SetScrumDays(*t3, {{0, 5}, {2, 3}});
        t1->assignedTo = {"Ann", "Bob"};
        t2->assignedTo = {"Bob", ""};
        AddPerson(*iteration, "Ann", 1, 10.0f, {1, 1, 1, 1});
        AddPerson(*iteration, "Bob", 2, 20.0f, {0, 1, 1, 1});
    }
};

// Sets a chart page's work type for one test and puts it back.
class ChartWorkTypeScope {
public:
    ChartWorkTypeScope(int& variable, int value) : variable(variable), saved(variable) { variable = value; }
    ~ChartWorkTypeScope() { variable = saved; }
    ChartWorkTypeScope(const ChartWorkTypeScope&) = delete;
    ChartWorkTypeScope& operator=(const ChartWorkTypeScope&) = delete;

private:
    int& variable;
    int saved;
};

}  // namespace km::test
