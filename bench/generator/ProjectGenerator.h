#pragma once
// Builds large, deterministic projects for benchmarks and tests: every
// iteration has a calendar of weekdays with weekends off and two
// not-tracked days, resources of every work type, stories and tasks with
// day records that look like real tracking in the chosen mode.

#include <cstdint>
#include <memory>

#include "model/Project.h"

namespace km::bench {

struct GeneratorOptions {
    int iterations = 50;
    int storiesPerIteration = 50;
    int tasksPerStory = 20;
    int workDays = 60;
    bool scrum = false;
    // Share of each iteration's work days that have passed; the last
    // iteration is tracked to half of this, the earlier ones completely.
    double lastIterationPassed = 0.5;
    uint32_t seed = 1;
};

std::unique_ptr<Project> GenerateProject(const GeneratorOptions& options = {});

// One iteration of that shape added to an existing project (tracked to
// `passed` work days).
IterationPtr GenerateIteration(Project& project, const GeneratorOptions& options, int index, int passed);

}  // namespace km::bench
