#include "model/SuffixSort.h"

#include <utility>
#include <vector>

namespace km {

namespace {

// Groups smaller than this are sorted by repeated selection: cheaper than
// partitioning at that size.
constexpr int32_t kSelectionLimit = 16;

// While sorting, `order` holds suffixes grouped by their first h bytes; a
// negative entry -k stands for k suffixes that are already in final
// position. `rank` maps a suffix to the last position of its group.
class Sorter {
public:
    Sorter(int32_t* order, int32_t* rank) : I(order), V(rank) {}

    // Orders the group [start, start + length) by the rank of the suffix h
    // bytes further on. The parts of a split must be ranked from left to
    // right: a part still unranked carries the group's last position, which
    // must not sort it after a part to its right. The parts still to rank
    // wait on a heap stack, so that no image can exhaust the call stack.
    void Split(int32_t start, int32_t length, int32_t h)
    {
        pending_.clear();
        for (;;) {
            if (length >= kSelectionLimit) {
                int32_t pivot = Key(start + length / 2, h);
                int32_t less = 0, equal = 0;
                for (int32_t i = start; i < start + length; ++i) {
                    int32_t key = Key(i, h);
                    less += key < pivot;
                    equal += key == pivot;
                }
                int32_t lo = start + less;  // first of the equal part
                int32_t hi = lo + equal;    // first of the greater part
                Partition(start, lo, hi, pivot, h);
                pending_.push_back({lo, hi, start + length});
                length = lo - start;
                continue;
            }
            if (length > 0)
                SelectionSort(start, length, h);
            if (pending_.empty())
                return;
            Pending next = pending_.back();
            pending_.pop_back();
            for (int32_t i = next.lo; i < next.hi; ++i)
                V[I[i]] = next.hi - 1;
            if (next.lo == next.hi - 1)
                I[next.lo] = -1;
            start = next.hi;
            length = next.end - next.hi;
        }
    }

    int32_t* I;
    int32_t* V;

private:
    // The equal part [lo, hi) of a split, to be ranked once everything left
    // of it is, and the greater part [hi, end) after it.
    struct Pending {
        int32_t lo, hi, end;
    };

    int32_t Key(int32_t position, int32_t h) const { return V[I[position] + h]; }

    void SelectionSort(int32_t start, int32_t length, int32_t h)
    {
        int32_t end = start + length;
        for (int32_t k = start, run = 0; k < end; k += run) {
            run = 1;
            int32_t smallest = Key(k, h);
            for (int32_t i = 1; k + i < end; ++i) {
                int32_t key = Key(k + i, h);
                if (key < smallest) {
                    smallest = key;
                    run = 0;
                }
                if (key == smallest) {
                    std::swap(I[k + run], I[k + i]);
                    ++run;
                }
            }
            for (int32_t i = 0; i < run; ++i)
                V[I[k + i]] = k + run - 1;
            if (run == 1)
                I[k] = -1;
        }
    }

    // Three-way partition of [start, start + length) into keys below, equal
    // to and above the pivot, given the sizes of the first two parts.
    void Partition(int32_t start, int32_t lo, int32_t hi, int32_t pivot, int32_t h)
    {
        int32_t i = start, equalSeen = 0, greaterSeen = 0;
        while (i < lo) {
            int32_t key = Key(i, h);
            if (key < pivot) {
                ++i;
            } else if (key == pivot) {
                std::swap(I[i], I[lo + equalSeen]);
                ++equalSeen;
            } else {
                std::swap(I[i], I[hi + greaterSeen]);
                ++greaterSeen;
            }
        }
        while (lo + equalSeen < hi) {
            if (Key(lo + equalSeen, h) == pivot) {
                ++equalSeen;
            } else {
                std::swap(I[lo + equalSeen], I[hi + greaterSeen]);
                ++greaterSeen;
            }
        }
    }

    std::vector<Pending> pending_;
};

}  // namespace

void BuildSuffixArray(std::span<const uint8_t> image, std::vector<int32_t>& order)
{
    const int32_t size = static_cast<int32_t>(image.size());
    order.assign(static_cast<size_t>(size) + 1, 0);
    std::vector<int32_t> rank(static_cast<size_t>(size) + 1, 0);
    int32_t* I = order.data();
    int32_t* V = rank.data();

    // Bucket the suffixes by their first byte; the empty suffix sorts first.
    int32_t buckets[256] = {};
    for (uint8_t byte : image)
        ++buckets[byte];
    for (int b = 1; b < 256; ++b)
        buckets[b] += buckets[b - 1];
    for (int b = 255; b > 0; --b)
        buckets[b] = buckets[b - 1];
    buckets[0] = 0;
    for (int32_t i = 0; i < size; ++i)
        I[++buckets[image[i]]] = i;
    I[0] = size;
    for (int32_t i = 0; i < size; ++i)
        V[i] = buckets[image[i]];
    V[size] = 0;
    for (int b = 1; b < 256; ++b) {
        if (buckets[b] == buckets[b - 1] + 1)
            I[buckets[b]] = -1;
    }
    I[0] = -1;

    Sorter sorter(I, V);
    for (int32_t h = 1; I[0] != -(size + 1); h += h) {
        int32_t sortedRun = 0;
        int32_t i = 0;
        while (i < size + 1) {
            if (I[i] < 0) {
                sortedRun -= I[i];
                i -= I[i];
            } else {
                if (sortedRun)
                    I[i - sortedRun] = -sortedRun;
                int32_t length = V[I[i]] + 1 - i;
                sorter.Split(i, length, h);
                i += length;
                sortedRun = 0;
            }
        }
        if (sortedRun)
            I[i - sortedRun] = -sortedRun;
        if (h > size)
            break;  // every group is a single suffix by now
    }
    for (int32_t i = 0; i < size + 1; ++i)
        I[V[i]] = i;
}

}  // namespace km
