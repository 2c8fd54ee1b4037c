#include "model/undo/SuffixSort.h"

#include <algorithm>
#include <vector>

namespace km {

namespace {

// Suffix sorting by induced sorting (SA-IS): linear in the image's length.
// Text symbols are ints in [0, alphabet); the last symbol is a unique 0,
// smaller than every other, so that every suffix ends in a distinct way.
class InducedSorter {
public:
    void Sort(const int32_t* text, int32_t* order, int32_t length, int32_t alphabet) {
        std::vector<uint8_t> small(static_cast<size_t>(length));  // S-type suffixes
        small[length - 1] = 1;
        for (int32_t i = length - 2; i >= 0; --i)
            small[i] = text[i] < text[i + 1] || (text[i] == text[i + 1] && small[i + 1]);
        auto isLeftmostSmall = [&](int32_t i) { return i > 0 && small[i] && !small[i - 1]; };
        std::vector<int32_t> buckets(static_cast<size_t>(alphabet) + 1);

        // Sort the LMS substrings by inducing from their bucket ends.
        BucketEnds(text, length, alphabet, buckets);
        std::fill(order, order + length, -1);
        for (int32_t i = 1; i < length; ++i) {
            if (isLeftmostSmall(i))
                order[--buckets[text[i]]] = i;
        }
        Induce(text, order, length, alphabet, small, buckets);

        // Gather them, name them by equality, and sort the reduced text.
        int32_t count = 0;
        for (int32_t i = 0; i < length; ++i) {
            if (isLeftmostSmall(order[i]))
                order[count++] = order[i];
        }
        std::fill(order + count, order + length, -1);
        int32_t names = 0, previous = -1;
        for (int32_t i = 0; i < count; ++i) {
            int32_t position = order[i];
            bool differs = false;
            for (int32_t d = 0; d < length; ++d) {
                if (previous == -1 || text[position + d] != text[previous + d] ||
                    small[position + d] != small[previous + d]) {
                    differs = true;
                    break;
                }
                if (d > 0 && (isLeftmostSmall(position + d) || isLeftmostSmall(previous + d)))
                    break;
            }
            if (differs) {
                ++names;
                previous = position;
            }
            order[count + position / 2] = names - 1;
        }
        for (int32_t i = length - 1, j = length - 1; i >= count; --i) {
            if (order[i] >= 0)
                order[j--] = order[i];
        }
        int32_t* reduced = order + length - count;
        if (names < count) {
            Sort(reduced, order, count, names);
        } else {
            for (int32_t i = 0; i < count; ++i)
                order[reduced[i]] = i;
        }

        // Place the LMS suffixes in their sorted order and induce the rest.
        for (int32_t i = 1, j = 0; i < length; ++i) {
            if (isLeftmostSmall(i))
                reduced[j++] = i;
        }
        for (int32_t i = 0; i < count; ++i)
            order[i] = reduced[order[i]];
        std::fill(order + count, order + length, -1);
        BucketEnds(text, length, alphabet, buckets);
        for (int32_t i = count - 1; i >= 0; --i) {
            int32_t position = order[i];
            order[i] = -1;
            order[--buckets[text[position]]] = position;
        }
        Induce(text, order, length, alphabet, small, buckets);
    }

private:
    static void BucketStarts(const int32_t* text, int32_t length, int32_t alphabet,
                             std::vector<int32_t>& buckets) {
        Count(text, length, alphabet, buckets);
        int32_t sum = 0;
        for (int32_t c = 0; c <= alphabet; ++c) {
            int32_t size = buckets[c];
            buckets[c] = sum;
            sum += size;
        }
    }

    static void BucketEnds(const int32_t* text, int32_t length, int32_t alphabet,
                           std::vector<int32_t>& buckets) {
        Count(text, length, alphabet, buckets);
        int32_t sum = 0;
        for (int32_t c = 0; c <= alphabet; ++c) {
            sum += buckets[c];
            buckets[c] = sum;
        }
    }

    static void Count(const int32_t* text, int32_t length, int32_t alphabet, std::vector<int32_t>& buckets) {
        std::fill(buckets.begin(), buckets.begin() + alphabet + 1, 0);
        for (int32_t i = 0; i < length; ++i)
            ++buckets[text[i]];
    }

    // L-type suffixes from the left, then S-type suffixes from the right.
    static void Induce(const int32_t* text, int32_t* order, int32_t length, int32_t alphabet,
                       const std::vector<uint8_t>& small, std::vector<int32_t>& buckets) {
        BucketStarts(text, length, alphabet, buckets);
        for (int32_t i = 0; i < length; ++i) {
            int32_t j = order[i] - 1;
            if (j >= 0 && !small[j])
                order[buckets[text[j]]++] = j;
        }
        BucketEnds(text, length, alphabet, buckets);
        for (int32_t i = length - 1; i >= 0; --i) {
            int32_t j = order[i] - 1;
            if (j >= 0 && small[j])
                order[--buckets[text[j]]] = j;
        }
    }
};

}  // namespace

void BuildSuffixArray(std::span<const uint8_t> image, std::vector<int32_t>& order) {
    // Bytes become 1 to 256 and a 0 closes the text: the empty suffix, which
    // sorts first.
    const int32_t size = static_cast<int32_t>(image.size());
    std::vector<int32_t> text(static_cast<size_t>(size) + 1);
    for (int32_t i = 0; i < size; ++i)
        text[i] = image[i] + 1;
    text[size] = 0;
    order.assign(static_cast<size_t>(size) + 1, 0);
    if (size == 0)
        return;  // the empty suffix alone
    InducedSorter().Sort(text.data(), order.data(), size + 1, 257);
}

}  // namespace km
