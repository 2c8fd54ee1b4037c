// The delta maker: for each stretch of the new image, the best-aligned
// stretch of the old one. Where the images differ over a short middle, it
// is found through the old middle's suffix array; over a long one (a
// project whose later iterations all changed a number), building that
// array would take most of a second, and blocks of the old middle found by
// their hash give the alignments instead, in one pass over both images.

#include "model/undo/BinaryDelta.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "model/undo/SuffixSort.h"

namespace km {

namespace {

constexpr int64_t kMaxImageSize = INT32_MAX;

// A better alignment must win by more than this many bytes before the scan
// leaves the current one.
constexpr int64_t kAlignmentMargin = 8;

// Middles longer than this are aligned by blocks rather than searched
// through a suffix array.
constexpr size_t kSuffixSearchLimit = 128 * 1024;
// Blocks: the old middle is indexed at every kBlockStride-th byte by the
// hash of the kBlockSize bytes there, so a shared stretch of kBlockSize +
// kBlockStride bytes or more is always found. The stride keeps the index
// of a large project's middle (tens of megabytes) within the caches:
// filling a denser one cost more than the rest of the delta, and the
// present alignment, not the index, carries across small changes.
constexpr size_t kBlockSize = 32;
constexpr size_t kBlockStride = 128;
// A present alignment that fails on a byte is kept when it holds again for
// kResumeBytes within this many bytes (a changed number inside a record).
constexpr int64_t kResumeWithin = 64;
constexpr int64_t kResumeBytes = 8;
// The diff bytes of a long stretch are worked out in pieces of this size.
constexpr int64_t kDiffPiece = 64 * 1024;

int64_t MatchLength(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    size_t limit = std::min(a.size(), b.size());
    size_t i = 0;
    while (i + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y)
            break;
        i += 8;
    }
    while (i < limit && a[i] == b[i])
        ++i;
    return static_cast<int64_t>(i);
}

// How many bytes the two end with alike, at most `limit`; a word at a time,
// as images of a large project run to megabytes.
size_t SharedEndLength(std::span<const uint8_t> a, std::span<const uint8_t> b, size_t limit) {
    const uint8_t* x = a.data() + a.size();
    const uint8_t* y = b.data() + b.size();
    size_t i = 0;
    while (i + 8 <= limit) {
        uint64_t p, q;
        std::memcpy(&p, x - i - 8, 8);
        std::memcpy(&q, y - i - 8, 8);
        if (p != q)
            break;
        i += 8;
    }
    while (i < limit && x[-1 - static_cast<ptrdiff_t>(i)] == y[-1 - static_cast<ptrdiff_t>(i)])
        ++i;
    return i;
}

uint64_t BlockHash(const uint8_t* bytes) {
    uint64_t w[4];
    std::memcpy(w, bytes, sizeof w);
    uint64_t h = w[0] * 0x9E3779B97F4A7C15ull ^ w[1] * 0xC2B2AE3D27D4EB4Full ^ w[2] * 0x165667B19E3779F9ull ^
                 w[3] * 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 29);
}

// Where a block of the old image starts, by the hash of its bytes; the
// first such block wins.
class BlockIndex {
public:
    explicit BlockIndex(std::span<const uint8_t> old) : old_(old) {
        const size_t blocks = old.size() >= kBlockSize ? (old.size() - kBlockSize) / kBlockStride + 1 : 0;
        size_t slots = 1024;
        while (slots < blocks * 2)
            slots *= 2;
        mask_ = slots - 1;
        slots_.assign(slots, 0);
        for (size_t k = 0; k < blocks; ++k) {
            const size_t at = k * kBlockStride;
            uint32_t& slot = slots_[BlockHash(old.data() + at) & mask_];
            if (slot == 0)
                slot = static_cast<uint32_t>(at + 1);
        }
    }

    // The old position of a block equal to the kBlockSize bytes at `bytes`,
    // or -1.
    int64_t Find(const uint8_t* bytes) const {
        const uint32_t slot = slots_[BlockHash(bytes) & mask_];
        if (slot == 0)
            return -1;
        const size_t at = slot - 1;
        return std::memcmp(old_.data() + at, bytes, kBlockSize) == 0 ? static_cast<int64_t>(at) : -1;
    }

private:
    std::span<const uint8_t> old_;
    std::vector<uint32_t> slots_;
    size_t mask_ = 0;
};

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
    void Make(PackedPatch& patch) {
        const size_t oldLength = old_.size();
        const size_t newLength = new_.size();
        const size_t shorter = std::min(oldLength, newLength);
        const size_t prefix = static_cast<size_t>(MatchLength(old_, new_));
        const size_t suffix = SharedEndLength(old_.first(oldLength), new_.first(newLength), shorter - prefix);

        if (prefix > 0)
            AddSame(prefix);
        std::span<const uint8_t> fullOld = old_;
        old_ = fullOld.subspan(prefix, oldLength - prefix - suffix);
        new_ = new_.subspan(prefix, newLength - prefix - suffix);
        oldSize_ = static_cast<int64_t>(old_.size());
        newSize_ = static_cast<int64_t>(new_.size());
        if (newSize_ > 0 && (old_.size() > kSuffixSearchLimit || new_.size() > kSuffixSearchLimit)) {
            ScanByBlocks();
        } else if (newSize_ > 0) {
            BuildSuffixArray(old_, order_);
            Scan();
        }
        if (suffix > 0) {
            MoveOldPosition(static_cast<int64_t>(oldLength - suffix) - oldPosition_);
            AddSame(suffix);
        }
        // The last triple returns to the start of the old image, as the
        // search would leave it for two identical images.
        if (triples_ > 0)
            MoveOldPosition(-oldPosition_);
        patch_.SetNewLength(static_cast<int64_t>(newLength));
        patch = std::move(patch_);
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

    // Alignments by blocks: the present alignment is followed as long as
    // it holds (allowing a few changed bytes); where it ends for good, the
    // next stretch of the new image that a block of the old one matches
    // starts the next, extended backward as far as the bytes agree.
    void ScanByBlocks() {
        const BlockIndex blocks(old_);
        int64_t lastScan = 0, lastPos = 0, end = 0;
        while (true) {
            end = Follow(lastScan, lastPos, end);
            int64_t scan = end, pos = -1;
            for (; scan + static_cast<int64_t>(kBlockSize) <= newSize_; ++scan) {
                pos = blocks.Find(new_.data() + scan);
                if (pos >= 0)
                    break;
            }
            if (pos < 0)
                break;
            while (scan > end && pos > 0 && new_[scan - 1] == old_[pos - 1])
                --scan, --pos;
            Emit(lastScan, lastPos, end - lastScan, scan, pos);
            lastScan = scan;
            lastPos = pos;
            end = scan;
        }
        Emit(lastScan, lastPos, end - lastScan, newSize_, lastPos + (end - lastScan));
    }

    // How far the alignment of new position `scan` with old position `pos`
    // reaches from `from` on, across changed bytes where it soon holds again.
    int64_t Follow(int64_t scan, int64_t pos, int64_t from) const {
        const int64_t offset = pos - scan;
        int64_t at = from;
        while (at < newSize_ && at + offset < oldSize_) {
            at += MatchLength(new_.subspan(static_cast<size_t>(at)),
                              old_.subspan(static_cast<size_t>(at + offset)));
            int64_t resume = 1;
            for (; resume <= kResumeWithin; ++resume) {
                const int64_t next = at + resume;
                if (next + kResumeBytes > newSize_ || next + offset + kResumeBytes > oldSize_)
                    return at;
                if (std::memcmp(new_.data() + next, old_.data() + next + offset, kResumeBytes) == 0)
                    break;
            }
            if (resume > kResumeWithin)
                return at;
            at += resume;
        }
        return std::min(at, newSize_);
    }

    void Emit(int64_t lastScan, int64_t lastPos, int64_t forward, int64_t nextScan, int64_t nextPos) {
        // Most of an aligned stretch is equal bytes, zeros in the diff
        // block that the patch does not keep: they are skipped a word at a
        // time, and only the bytes between them are subtracted.
        const uint8_t* fresh = new_.data() + lastScan;
        const uint8_t* stale = old_.data() + lastPos;
        for (int64_t done = 0; done < forward;) {
            const int64_t same =
                std::min(MatchLength(std::span(fresh + done, static_cast<size_t>(forward - done)),
                                     std::span(stale + done, static_cast<size_t>(forward - done))),
                         forward - done);
            patch_.AddDiffZeros(static_cast<size_t>(same));
            done += same;
            int64_t end = done;
            while (end < forward && end - done < kDiffPiece &&
                   (forward - end < kResumeBytes || std::memcmp(fresh + end, stale + end, kResumeBytes) != 0))
                ++end;
            piece_.resize(static_cast<size_t>(end - done));
            for (int64_t i = done; i < end; ++i)
                piece_[static_cast<size_t>(i - done)] = static_cast<uint8_t>(fresh[i] - stale[i]);
            patch_.AddDiff(piece_.data(), piece_.size());
            done = end;
        }
        int64_t extraLength = nextScan - (lastScan + forward);
        patch_.AddExtra(new_.data() + lastScan + forward, static_cast<size_t>(extraLength));
        AddTriple(forward, extraLength, nextPos - (lastPos + forward));
    }

    // Bytes equal in both images at the present positions.
    void AddSame(size_t length) {
        patch_.AddDiffZeros(length);
        AddTriple(static_cast<int64_t>(length), 0, 0);
    }

    void AddTriple(int64_t x, int64_t y, int64_t z) {
        patch_.AddControl(x, y, z);
        ++triples_;
        oldPosition_ += x + z;
    }

    // Moves the old position by changing the last triple's z.
    void MoveOldPosition(int64_t by) {
        if (triples_ == 0) {
            AddTriple(0, 0, by);
            return;
        }
        patch_.MoveLastOldPosition(by);
        oldPosition_ += by;
    }

    std::span<const uint8_t> old_;
    std::span<const uint8_t> new_;
    int64_t oldSize_;
    int64_t newSize_;
    std::vector<int32_t> order_;
    PackedPatch patch_;
    size_t triples_ = 0;
    std::vector<uint8_t> piece_;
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
                     PackedPatch& patch) {
    if (static_cast<int64_t>(oldImage.size()) >= kMaxImageSize ||
        static_cast<int64_t>(newImage.size()) >= kMaxImageSize)
        return false;
    try {
        DeltaMaker(oldImage, newImage).Make(patch);
        return true;
    } catch (const std::bad_alloc&) {
        patch = PackedPatch();
        return false;
    }
}

bool MakeBinaryPatch(std::span<const uint8_t> oldImage, std::span<const uint8_t> newImage,
                     std::vector<uint8_t>& patch) {
    PackedPatch packed;
    if (!MakeBinaryPatch(oldImage, newImage, packed))
        return false;
    try {
        patch = packed.Unpack();
        return true;
    } catch (const std::bad_alloc&) {
        patch.clear();
        patch.shrink_to_fit();
        return false;
    }
}

}  // namespace km
