/*
 * Works out, in one pass over a story's tasks, the per-day sums of done work, estimate and work
 * done during the day, for tasks matching one work type. Each vector has P+1 entries: entry 0 sums
 * the tasks' estimations, and entries 1..P hold days 1..P.
 */
#include "grid/StoryDayFigures.h"

#include "grid/TaskRowFigures.h"
#include "model/Story.h"
#include "model/Task.h"

#include <algorithm>

namespace km {

StoryDayFigures ComputeStoryDayFigures(const Story& story, int32_t workType, int passedDays) {
    // A negative passedDays is clamped to 0, leaving each vector with its single day-0 entry.
    const int n = std::max(passedDays, 0);
    const bool xp = story.IsXP();
    StoryDayFigures f;
    f.done.assign(static_cast<size_t>(n) + 1, 0.0f);
    f.estimate.assign(static_cast<size_t>(n) + 1, 0.0f);
    f.doneOnDay.assign(static_cast<size_t>(n) + 1, 0.0f);
    for (const auto& task : story.tasks) {
        if (!task->MatchesWorkType(workType))
            continue;
        f.estimate[0] += task->estimation;
        const int records = static_cast<int>(task->days.size());
        float doneSoFar = 0.0f;
        for (int d = 1; d <= n; ++d) {
            const TaskDayRecord& record = DayRecordAt(*task, d - 1);
            // A SCRUM task's running sum stops at its last record.
            if (d <= records)
                doneSoFar += record.doneDuringDay;
            // An XP task adds the done value of its record. Other tasks add the running sum, which
            // stops growing after the last record.
            f.done[d] += xp ? record.done : doneSoFar;
            f.doneOnDay[d] += record.doneDuringDay;
            // A task not issued on day d still counts towards done and doneOnDay, but not towards
            // the estimate.
            if (!task->IsIssuedOnDay(d))
                continue;
            // Without records, or for XP, the estimation is used. Otherwise it is done so far plus
            // the to-do of day d's record, or of the last record once d passes them. For example,
            // 3 done plus 5 to do gives 8.
            if (xp || records == 0)
                f.estimate[d] += task->estimation;
            else
                f.estimate[d] += doneSoFar + DayRecordAt(*task, std::min(d, records) - 1).todo;
        }
    }
    return f;
}

}  // namespace km
