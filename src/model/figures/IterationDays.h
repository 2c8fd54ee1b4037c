#pragma once
// The day series that the iteration figures share, built once per call in
// one pass over the tasks: a figure over many days reads every record once
// instead of re-summing a task's days for each day it asks about. The
// series add in the same order as the single-day queries (a task's days in
// order, each story's tasks, then the story sums), so they agree bit for
// bit with them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/ScopeKind.h"

namespace km {

class Iteration;
class Task;

// A date's UTC calendar day, by which dates compare.
int64_t CalendarDay(int64_t date);
// GetPassedDayCount, answered from the calendar days of the dates.
int PassedDays(const Iteration& iteration);

// A task's done work up to day k, as Task::GetDoneSum gives it without its
// filters (0 outside the records).
float TaskDoneUpTo(const Task& task, bool xp, int day);

class IterationDays {
public:
    enum Parts : unsigned {
        kSums = 1,          // D(k) and E(k) for k = 0..P
        kTrackDate = 2,     // D(P) and E(P) alone
        kDaily = 4,         // d(k) for k = 1..P
        kAvailability = 8,  // A(k) for k = 1..N
        kInitial = 16,      // I
        // The load factor is computed when the daily done and the
        // availability are built; the average with D(P).
        kLoadFactor = kDaily | kAvailability,
        kProjection = kTrackDate | kDaily | kAvailability,
    };

    IterationDays(const Iteration& iteration, int32_t workType, unsigned parts);

    // The sums of one scope for k = 0..lastDay into done and estimate.
    static void SumDays(const Iteration& iteration, int32_t workType, ScopeKind scope, int lastDay,
                        std::vector<float>& done, std::vector<float>& estimate);
    // The same for k = firstDay..lastDay; the entries before are 0.
    static void SumDays(const Iteration& iteration, int32_t workType, ScopeKind scope, int firstDay,
                        int lastDay, std::vector<float>& done, std::vector<float>& estimate);
    // The sums of one day, as GetDoneSum and GetEstimateSum give them.
    static void SumDay(const Iteration& iteration, int32_t workType, ScopeKind scope, int day, float& done,
                       float& estimate);

    int passed = 0;    // P
    int workDays = 0;  // N
    float initial = 0.0f;
    float loadFactor = 0.0f;
    float average = 0.0f;
    float doneAtTrackDate = 0.0f;      // D(P)
    float estimateAtTrackDate = 0.0f;  // E(P)

    // With kSums; outside the days built, 0.
    float Done(int k) const { return At(done, k); }
    float Estimate(int k) const { return At(estimate, k); }
    float Remaining(int k) const { return Estimate(k) - Done(k); }
    float RemainingAtTrackDate() const { return estimateAtTrackDate - doneAtTrackDate; }
    float Daily(int k) const { return At(daily, k); }
    float Available(int k) const { return At(available, k); }
    // The work projected for a day after the track date; the caller rounds
    // what it adds or subtracts it to single precision.
    double Step(int k) const;

private:
    static float At(const std::vector<float>& values, int k) {
        return k >= 0 && k < static_cast<int>(values.size()) ? values[static_cast<size_t>(k)] : 0.0f;
    }
    void BuildDaily(const Iteration& iteration, int32_t workType);
    void BuildAvailability(const Iteration& iteration, int32_t workType);
    void ComputeLoadFactor();

    std::vector<float> done;       // index k = 0..P
    std::vector<float> estimate;   // index k = 0..P
    std::vector<float> daily;      // index k = 0..P (0 unused)
    std::vector<float> available;  // index k = 0..N (0 unused)
};

}  // namespace km
