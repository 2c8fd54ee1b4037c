#pragma once
// Row heights or column widths with prefix sums, so that positions and hit
// tests cost a lookup or a binary search instead of a walk over all rows.
// The sums are rebuilt lazily from the first changed index.

#include <cstddef>
#include <vector>

namespace km {

class SizeList {
public:
    int Count() const { return static_cast<int>(sizes_.size()); }
    int Get(int i) const { return sizes_[static_cast<size_t>(i)]; }
    void Set(int i, int size);
    void Resize(int count, int fill);
    void Insert(int i, int size);
    void Erase(int i);
    void Swap(int a, int b);
    void Clear();

    // Sum of the sizes of [0, i).
    int Prefix(int i) const;
    // Sum of the sizes of [from, to).
    int Sum(int from, int to) const { return Prefix(to) - Prefix(from); }
    int Total() const { return Prefix(Count()); }
    // The first index j in [from, Count()) whose end Prefix(j + 1) exceeds
    // `target`; Count() when none does.
    int FirstEndAbove(int from, int target) const;
    // The first index j in [from, Count()) whose end reaches `target`
    // (Prefix(j + 1) >= target); Count() when none does.
    int FirstEndReaching(int from, int target) const;

private:
    void Touch(int i) {
        if (i < valid_)
            valid_ = i;
    }
    void Build() const;

    std::vector<int> sizes_;
    mutable std::vector<int> prefix_{0};  // prefix_[i] = sum of [0, i)
    mutable int valid_ = 0;               // prefix_[0..valid_] are current
};

}  // namespace km
