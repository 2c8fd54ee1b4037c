#pragma once
// Per passed work day of an iteration: bugs and changes opened and closed.

#include <cstdint>
#include <vector>

namespace km {

class BinaryArchive;
class Iteration;

class PassedDayList {
public:
    PassedDayList() = default;
    explicit PassedDayList(Iteration* owner) : owner(owner) {}

    void Clear();
    // Cuts, or extends repeating each list's last entry (0 for an empty one).
    void Resize(int count);
    // A day inserted before 1-based day `day` repeats the day before it
    // (0 at day 1); removal drops that day. Out-of-range days do nothing.
    void InsertDay(int day);
    void RemoveDay(int day);
    int GetCount() const { return static_cast<int>(openedBugs.size()); }
    void CopyValuesFrom(const PassedDayList& source);
    // The four lists in order; reading replaces them.
    bool Serialize(BinaryArchive& ar);
    // Each of the four lists by MergeVector (ListMerge.cpp).
    static bool Merge(const PassedDayList& base, const PassedDayList& other, const PassedDayList& local,
                      PassedDayList& result);

    Iteration* owner = nullptr;
    std::vector<int32_t> openedBugs;
    std::vector<int32_t> openedChanges;
    std::vector<int32_t> closedBugs;
    std::vector<int32_t> closedChanges;
};

}  // namespace km
