#pragma once
// Moving and sorting by the display number shared by iterations, stories
// and tasks: list order and numbers are separate, the tree sorts afterwards.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace km {

// Gives the element numbered `from` the number `to`, shifting the others in
// three passes; every changed element is marked modified.
template <typename Ptr>
void MoveNumber(std::vector<Ptr>& list, int32_t from, int32_t to) {
    for (auto& item : list) {
        if (item->no == from) {
            item->no = -1;
            item->MarkModified();
        } else if (item->no > from) {
            if (item->no == to)
                --to;
            --item->no;
            item->MarkModified();
        }
    }
    for (auto& item : list) {
        if (item->no >= to) {
            ++item->no;
            item->MarkModified();
        }
    }
    for (auto& item : list) {
        if (item->no == -1) {
            item->no = to;
            item->MarkModified();
        }
    }
}

// Equal numbers keep their relative order.
template <typename Ptr>
void SortByNumber(std::vector<Ptr>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Ptr& a, const Ptr& b) { return a->no < b->no; });
}

// Shifts every element numbered at least `number` up by one.
template <typename Ptr>
void OpenNumber(std::vector<Ptr>& list, int32_t number) {
    for (auto& item : list) {
        if (item->no >= number) {
            ++item->no;
            item->MarkModified();
        }
    }
}

}  // namespace km
