/*
 * Keeps four per-day counters of bugs and changes in step: each edit applies the same resize,
 * insertion or removal to all four lists, which are indexed by 1-based day.
 */
#include "model/PassedDayList.h"

#include <cstddef>

namespace km {

namespace {

void ResizeRepeatingLast(std::vector<int32_t>& list, int count) {
    // Extends with the last value, e.g. {3, 5} resized to 4 gives {3, 5, 5, 5}; a negative count
    // empties the list.
    const int32_t fill = list.empty() ? 0 : list.back();
    list.resize(static_cast<std::size_t>(count < 0 ? 0 : count), fill);
}

void InsertRepeatingPrevious(std::vector<int32_t>& list, int day) {
    // day must be 1 to size + 1, which InsertDay checks per list; day 1 gets 0.
    const int32_t value = day > 1 ? list[day - 2] : 0;
    list.insert(list.begin() + (day - 1), value);
}

}  // namespace

void PassedDayList::Clear() {
    openedBugs.clear();
    openedChanges.clear();
    closedBugs.clear();
    closedChanges.clear();
}

void PassedDayList::Resize(int count) {
    ResizeRepeatingLast(openedBugs, count);
    ResizeRepeatingLast(openedChanges, count);
    ResizeRepeatingLast(closedBugs, count);
    ResizeRepeatingLast(closedChanges, count);
}

void PassedDayList::InsertDay(int day) {
    for (auto* list : {&openedBugs, &openedChanges, &closedBugs, &closedChanges}) {
        if (day >= 1 && day <= static_cast<int>(list->size()) + 1)
            InsertRepeatingPrevious(*list, day);
    }
}

void PassedDayList::RemoveDay(int day) {
    for (auto* list : {&openedBugs, &openedChanges, &closedBugs, &closedChanges}) {
        if (day >= 1 && day <= static_cast<int>(list->size()))
            list->erase(list->begin() + (day - 1));
    }
}

void PassedDayList::CopyValuesFrom(const PassedDayList& source) {
    openedBugs = source.openedBugs;
    openedChanges = source.openedChanges;
    closedBugs = source.closedBugs;
    closedChanges = source.closedChanges;
}

}  // namespace km
