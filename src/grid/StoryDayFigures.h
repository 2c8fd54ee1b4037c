#pragma once
// The day figures of a group of a story's tasks (all of them, or those of
// one work type): the work done to date, what the work was measured against
// and the work done during each day, worked out in one pass over the tasks'
// records so that a fill costs as much as the days it shows.

#include <cstdint>
#include <vector>

namespace km {

class Story;

struct StoryDayFigures {
    // Index d (0..P): day d, day 0 before the first work day.
    std::vector<float> done;       // done to date
    std::vector<float> estimate;   // what the tasks are measured against at day d
    std::vector<float> doneOnDay;  // work done during day d
};

// workType -1 for all tasks of the story; `passedDays` is P.
StoryDayFigures ComputeStoryDayFigures(const Story& story, int32_t workType, int passedDays);

}  // namespace km
