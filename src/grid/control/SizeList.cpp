/*
 * Keeps sizes in one vector and their running sums in another, rebuilt lazily. Every mutator calls
 * Touch with the lowest index whose sums may have changed, which lowers valid_. Const queries go
 * through Prefix, which calls Build to recompute only from valid_ to the end. The two search
 * methods first bring the sums up to date, then binary-search them.
 */
#include "grid/control/SizeList.h"

#include <algorithm>
#include <utility>

namespace km {

void SizeList::Set(int i, int size) {
    // An unchanged size returns early, so the cached sums stay valid.
    if (sizes_[static_cast<size_t>(i)] == size)
        return;
    sizes_[static_cast<size_t>(i)] = size;
    Touch(i);
}

void SizeList::Resize(int count, int fill) {
    // Sums stay good below the smaller of the old and new counts: shrinking 10 to 4, or growing 4
    // to 10, both invalidate from index 4.
    Touch(std::min(count, Count()));
    sizes_.resize(static_cast<size_t>(count), fill);
}

void SizeList::Insert(int i, int size) {
    sizes_.insert(sizes_.begin() + i, size);
    Touch(i);
}

void SizeList::Erase(int i) {
    sizes_.erase(sizes_.begin() + i);
    Touch(i);
}

void SizeList::Swap(int a, int b) {
    std::swap(sizes_[static_cast<size_t>(a)], sizes_[static_cast<size_t>(b)]);
    // Only positions from the lower index on hold a changed sum.
    Touch(std::min(a, b));
}

void SizeList::Clear() {
    sizes_.clear();
    // prefix_ keeps its old length; Build resizes it to one entry on the next query.
    valid_ = 0;
}

void SizeList::Build() const {
    size_t n = sizes_.size();
    prefix_.resize(n + 1);
    prefix_[0] = 0;
    // prefix_[valid_] is already current, so the loop continues from it: sizes {10,20,30} with
    // valid_ 1 gives prefix_[2] = 10 + 20 = 30 and prefix_[3] = 60.
    for (size_t i = static_cast<size_t>(valid_); i < n; ++i)
        prefix_[i + 1] = prefix_[i] + sizes_[i];
    valid_ = static_cast<int>(n);
}

int SizeList::Prefix(int i) const {
    if (valid_ < Count())
        Build();
    // Out-of-range indices are clamped: Prefix(-3) is 0 and Prefix(Count() + 5) is Total().
    return prefix_[static_cast<size_t>(std::clamp(i, 0, Count()))];
}

int SizeList::FirstEndAbove(int from, int target) const {
    if (from >= Count())
        return Count();
    Prefix(0);  // bring the sums up to date
    // prefix_ is non-decreasing; ends of [from, n) are prefix_[from + 1 .. n].
    auto first = prefix_.begin() + from + 1;
    // With sizes {10,20,30} (sums {0,10,30,60}), from 0 and target 10, upper_bound stops at sum 30
    // (index 2), so the result is 1. If no end exceeds the target, the iterator is end() at index
    // n + 1, and the result is n.
    auto it = std::upper_bound(first, prefix_.end(), target);
    return static_cast<int>(it - prefix_.begin()) - 1;
}

int SizeList::FirstEndReaching(int from, int target) const {
    if (from >= Count())
        return Count();
    Prefix(0);
    auto first = prefix_.begin() + from + 1;
    // lower_bound also accepts an end equal to target: in the same example it stops at sum 10
    // (index 1), so the result is 0.
    auto it = std::lower_bound(first, prefix_.end(), target);
    return static_cast<int>(it - prefix_.begin()) - 1;
}

}  // namespace km
