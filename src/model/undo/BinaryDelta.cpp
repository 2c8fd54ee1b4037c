// The delta maker: for each stretch of the new image, the best-aligned
// stretch of the old one, found through the old image's suffix array.

#include "model/undo/BinaryDelta.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "model/undo/SuffixSort.h"

namespace km {

namespace {

constexpr int64_t kMaxImageSize = INT32_MAX;
const char kMagic[8] = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};

// A better alignment must win by more than this many bytes before the scan
// leaves the current one.
constexpr int64_t kAlignmentMargin = 8;

int64_t MatchLength(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    size_t limit = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < limit && a[i] == b[i])
        ++i;
    return static_cast<int64_t>(i);
}

class DeltaMaker {
public:
    DeltaMaker(std::span<const uint8_t> oldImage, std::span<const uint8_t> newImage)
        : old_(oldImage),
          new_(newImage),
          oldSize_(static_cast<int64_t>(oldImage.size())),
          newSize_(static_cast<int64_t>(newImage.size())) {}

    // Edits of one object leave most of an image in place: the bytes that
    // both images share at their start and at their end pass through the
    // diff block unchanged, and only what lies between is searched.
    void Make(std::vector<uint8_t>& patch) {
        const size_t oldLength = old_.size();
        const size_t newLength = new_.size();
        size_t prefix = 0;
        const size_t shorter = std::min(oldLength, newLength);
        while (prefix < shorter && old_[prefix] == new_[prefix])
            ++prefix;
        size_t suffix = 0;
        while (suffix < shorter - prefix && old_[oldLength - 1 - suffix] == new_[newLength - 1 - suffix])
            ++suffix;

        diff_.reserve(newLength);
        if (prefix > 0)
            AddSame(prefix);
        std::span<const uint8_t> fullOld = old_;
        old_ = fullOld.subspan(prefix, oldLength - prefix - suffix);
        new_ = new_.subspan(prefix, newLength - prefix - suffix);
        oldSize_ = static_cast<int64_t>(old_.size());
        newSize_ = static_cast<int64_t>(new_.size());
        if (newSize_ > 0) {
            BuildSuffixArray(old_, order_);
            Scan();
        }
        if (suffix > 0) {
            MoveOldPosition(static_cast<int64_t>(oldLength - suffix) - oldPosition_);
            AddSame(suffix);
        }
        // The last triple returns to the start of the old image, as the
        // search would leave it for two identical images.
        if (!control_.empty())
            MoveOldPosition(-oldPosition_);
        newSize_ = static_cast<int64_t>(newLength);
        Assemble(patch);
    }

private:
    // The longest match of `text` among the old suffixes order_[lo..hi].
    int64_t Search(std::span<const uint8_t> text, int64_t lo, int64_t hi, int64_t& pos) const {
        while (hi - lo >= 2) {
            int64_t mid = lo + (hi - lo) / 2;
            std::span<const uint8_t> suffix = old_.subspan(static_cast<size_t>(order_[mid]));
            size_t n = std::min(suffix.size(), text.size());
            if (std::memcmp(suffix.data(), text.data(), n) < 0)
                lo = mid;
            else
                hi = mid;
        }
        int64_t lower = MatchLength(old_.subspan(static_cast<size_t>(order_[lo])), text);
        int64_t upper = MatchLength(old_.subspan(static_cast<size_t>(order_[hi])), text);
        if (lower > upper) {
            pos = order_[lo];
            return lower;
        }
        pos = order_[hi];
        return upper;
    }

    bool OldEquals(int64_t oldPos, int64_t newPos) const {
        return oldPos >= 0 && oldPos < oldSize_ && old_[oldPos] == new_[newPos];
    }

    void Scan() {
        int64_t scan = 0, len = 0, pos = 0;
        int64_t lastScan = 0, lastPos = 0, lastOffset = 0;
        while (scan < newSize_) {
            int64_t oldScore = 0;
            int64_t counted = scan += len;
            for (; scan < newSize_; ++scan) {
                len = Search(new_.subspan(static_cast<size_t>(scan)), 0, oldSize_, pos);
                for (; counted < scan + len; ++counted) {
                    if (OldEquals(counted + lastOffset, counted))
                        ++oldScore;
                }
                if ((len == oldScore && len != 0) || len > oldScore + kAlignmentMargin)
                    break;
                if (OldEquals(scan + lastOffset, scan))
                    --oldScore;
            }
            if (len == oldScore && scan != newSize_)
                continue;  // the previous alignment simply goes on

            int64_t forward = ForwardExtension(lastScan, lastPos, scan);
            int64_t backward = scan < newSize_ ? BackwardExtension(lastScan, scan, pos) : 0;
            if (lastScan + forward > scan - backward) {
                int64_t shift = SplitOverlap(lastScan, lastPos, forward, scan, pos, backward);
                forward = forward + shift - (lastScan + forward - (scan - backward));
                backward -= shift;
            }
            Emit(lastScan, lastPos, forward, scan - backward, pos - backward);
            lastScan = scan - backward;
            lastPos = pos - backward;
            lastOffset = pos - scan;
        }
    }

    // How far the previous match reaches forward: the length that
    // maximises 2 x (equal bytes) - length.
    int64_t ForwardExtension(int64_t lastScan, int64_t lastPos, int64_t scan) const {
        int64_t equal = 0, bestScore = 0, best = 0;
        for (int64_t i = 0; lastScan + i < scan && lastPos + i < oldSize_;) {
            if (old_[lastPos + i] == new_[lastScan + i])
                ++equal;
            ++i;
            if (equal * 2 - i > bestScore * 2 - best) {
                bestScore = equal;
                best = i;
            }
        }
        return best;
    }

    // How far the new match reaches backward, by the same measure.
    int64_t BackwardExtension(int64_t lastScan, int64_t scan, int64_t pos) const {
        int64_t equal = 0, bestScore = 0, best = 0;
        for (int64_t i = 1; scan >= lastScan + i && pos >= i; ++i) {
            if (old_[pos - i] == new_[scan - i])
                ++equal;
            if (equal * 2 - i > bestScore * 2 - best) {
                bestScore = equal;
                best = i;
            }
        }
        return best;
    }

    // Where the overlap of the two extensions is cut: the number of its
    // bytes that go to the forward side.
    int64_t SplitOverlap(int64_t lastScan, int64_t lastPos, int64_t forward, int64_t scan, int64_t pos,
                         int64_t backward) const {
        int64_t overlap = lastScan + forward - (scan - backward);
        int64_t score = 0, bestScore = 0, best = 0;
        for (int64_t i = 0; i < overlap; ++i) {
            if (new_[lastScan + forward - overlap + i] == old_[lastPos + forward - overlap + i])
                ++score;
            if (new_[scan - backward + i] == old_[pos - backward + i])
                --score;
            if (score > bestScore) {
                bestScore = score;
                best = i + 1;
            }
        }
        return best;
    }

    void Emit(int64_t lastScan, int64_t lastPos, int64_t forward, int64_t nextScan, int64_t nextPos) {
        for (int64_t i = 0; i < forward; ++i)
            diff_.push_back(static_cast<uint8_t>(new_[lastScan + i] - old_[lastPos + i]));
        int64_t extraLength = nextScan - (lastScan + forward);
        extra_.insert(extra_.end(), new_.begin() + lastScan + forward, new_.begin() + nextScan);
        AddTriple(forward, extraLength, nextPos - (lastPos + forward));
    }

    // Bytes equal in both images at the present positions.
    void AddSame(size_t length) {
        diff_.resize(diff_.size() + length, 0);
        AddTriple(static_cast<int64_t>(length), 0, 0);
    }

    void AddTriple(int64_t x, int64_t y, int64_t z) {
        // Grown first and written in place: GCC 12 cannot follow a range
        // insert into a vector that may still be empty and warns of an
        // overflow that the reallocation rules out.
        const size_t at = control_.size();
        control_.resize(at + 24);
        uint8_t* triple = control_.data() + at;
        WritePatchNumber(triple, x);
        WritePatchNumber(triple + 8, y);
        WritePatchNumber(triple + 16, z);
        oldPosition_ += x + z;
    }

    // Moves the old position by changing the last triple's z.
    void MoveOldPosition(int64_t by) {
        if (control_.empty()) {
            AddTriple(0, 0, by);
            return;
        }
        uint8_t* z = control_.data() + control_.size() - 8;
        int64_t value = 0;
        ReadPatchNumber(z, value);
        WritePatchNumber(z, value + by);
        oldPosition_ += by;
    }

    void Assemble(std::vector<uint8_t>& patch) const {
        patch.clear();
        patch.reserve(kBinaryPatchHeaderSize + control_.size() + diff_.size() + extra_.size());
        patch.resize(kBinaryPatchHeaderSize);
        std::memcpy(patch.data(), kMagic, sizeof kMagic);
        WritePatchNumber(patch.data() + 8, static_cast<int64_t>(control_.size()));
        WritePatchNumber(patch.data() + 16, static_cast<int64_t>(diff_.size()));
        WritePatchNumber(patch.data() + 24, newSize_);
        patch.insert(patch.end(), control_.begin(), control_.end());
        patch.insert(patch.end(), diff_.begin(), diff_.end());
        patch.insert(patch.end(), extra_.begin(), extra_.end());
    }

    std::span<const uint8_t> old_;
    std::span<const uint8_t> new_;
    int64_t oldSize_;
    int64_t newSize_;
    std::vector<int32_t> order_;
    std::vector<uint8_t> control_;
    std::vector<uint8_t> diff_;
    std::vector<uint8_t> extra_;
    int64_t oldPosition_ = 0;  // where the next triple starts in the full old image
};

}  // namespace

void WritePatchNumber(uint8_t* out, int64_t value) {
    uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(magnitude >> (8 * i));
    if (value < 0)
        out[7] |= 0x80;
}

bool ReadPatchNumber(const uint8_t* in, int64_t& value) {
    if (in[4] != 0 || in[5] != 0 || in[6] != 0 || (in[7] & 0x7F) != 0 || (in[3] & 0x80) != 0)
        return false;
    int64_t magnitude = int64_t{in[0]} | int64_t{in[1]} << 8 | int64_t{in[2]} << 16 | int64_t{in[3]} << 24;
    value = (in[7] & 0x80) ? -magnitude : magnitude;
    return true;
}

bool MakeBinaryPatch(std::span<const uint8_t> oldImage, std::span<const uint8_t> newImage,
                     std::vector<uint8_t>& patch) {
    if (static_cast<int64_t>(oldImage.size()) >= kMaxImageSize ||
        static_cast<int64_t>(newImage.size()) >= kMaxImageSize)
        return false;
    try {
        DeltaMaker(oldImage, newImage).Make(patch);
        return true;
    } catch (const std::bad_alloc&) {
        patch.clear();
        patch.shrink_to_fit();
        return false;
    }
}

}  // namespace km
