// The delta patcher. Patches come from memory that this process wrote, but
// every length and position is still checked, so that a damaged patch
// fails instead of reading or writing outside its buffers.

#include <algorithm>
#include <cstring>
#include <new>

#include "model/undo/BinaryDelta.h"

namespace km {

namespace {

const char kMagic[8] = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};

struct PatchLayout {
    std::span<const uint8_t> control;
    std::span<const uint8_t> diff;
    std::span<const uint8_t> extra;
    int64_t newLength = 0;
};

bool ReadLayout(std::span<const uint8_t> patch, PatchLayout& layout) {
    if (patch.size() < kBinaryPatchHeaderSize || std::memcmp(patch.data(), kMagic, sizeof kMagic) != 0)
        return false;
    int64_t controlLength = 0, diffLength = 0;
    if (!ReadPatchNumber(patch.data() + 8, controlLength) ||
        !ReadPatchNumber(patch.data() + 16, diffLength) ||
        !ReadPatchNumber(patch.data() + 24, layout.newLength))
        return false;
    if (controlLength < 0 || diffLength < 0 || layout.newLength < 0)
        return false;
    std::span<const uint8_t> body = patch.subspan(kBinaryPatchHeaderSize);
    if (static_cast<uint64_t>(controlLength) + static_cast<uint64_t>(diffLength) > body.size())
        return false;
    layout.control = body.first(static_cast<size_t>(controlLength));
    layout.diff = body.subspan(static_cast<size_t>(controlLength), static_cast<size_t>(diffLength));
    layout.extra = body.subspan(static_cast<size_t>(controlLength + diffLength));
    return true;
}

// The diff block of a patch in its layout.
class PlainDiff {
public:
    explicit PlainDiff(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t Length() const { return bytes_.size(); }
    void AddTo(uint8_t* out, uint64_t at, uint64_t count) const {
        const uint8_t* diff = bytes_.data() + at;
        for (uint64_t i = 0; i < count; ++i)
            out[i] = static_cast<uint8_t>(out[i] + diff[i]);
    }

private:
    std::span<const uint8_t> bytes_;
};

// Applies one triple at a time, in order: the block between `at` and
// `at + count` is read through a cursor that only moves forward.
template <typename Diff>
bool ApplyTriples(std::vector<uint8_t>& newImage, std::span<const uint8_t> oldImage,
                  std::span<const uint8_t> control, Diff& diff, std::span<const uint8_t> extraBlock,
                  int64_t newLength) {
    try {
        newImage.assign(static_cast<size_t>(newLength), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int64_t oldLength = static_cast<int64_t>(oldImage.size());
    size_t at = 0;
    uint64_t diffAt = 0;
    size_t extra = 0;
    int64_t n = 0, o = 0;
    while (n < newLength) {
        if (control.size() - at < 24)
            return false;  // the triples end before the image is complete
        int64_t x = 0, y = 0, z = 0;
        if (!ReadPatchNumber(&control[at], x) || !ReadPatchNumber(&control[at + 8], y) ||
            !ReadPatchNumber(&control[at + 16], z))
            return false;
        at += 24;
        if (x < 0 || y < 0 || n + x > newLength || static_cast<uint64_t>(x) > diff.Length() - diffAt)
            return false;
        // The old bytes under the diff bytes; outside the old image they
        // count as zeros, which the output already holds.
        const int64_t from = std::max<int64_t>(o, 0);
        const int64_t to = std::min<int64_t>(o + x, oldLength);
        if (from < to)
            std::memcpy(newImage.data() + (n + from - o), oldImage.data() + from,
                        static_cast<size_t>(to - from));
        diff.AddTo(newImage.data() + n, diffAt, static_cast<uint64_t>(x));
        diffAt += static_cast<uint64_t>(x);
        n += x;
        o += x;
        if (n + y > newLength || static_cast<uint64_t>(y) > extraBlock.size() - extra)
            return false;
        if (y > 0)
            std::memcpy(newImage.data() + n, extraBlock.data() + extra, static_cast<size_t>(y));
        extra += static_cast<size_t>(y);
        n += y;
        o += z;
        // Positions far outside the old image only ever read zeros; keep
        // them bounded so that no sum can overflow.
        if (o > (int64_t{1} << 40) || o < -(int64_t{1} << 40))
            return false;
    }
    return true;
}

}  // namespace

// The blocks of a packed patch; its diff block is walked in order.
class PackedPatchReader {
public:
    explicit PackedPatchReader(const PackedPatch& patch) : patch_(patch) {}
    std::span<const uint8_t> Control() const { return patch_.control_; }
    std::span<const uint8_t> Extra() const { return patch_.extra_; }
    int64_t NewLength() const { return patch_.newLength_; }
    uint64_t Length() const { return patch_.diffLength_; }

    void AddTo(uint8_t* out, uint64_t at, uint64_t count) {
        const auto& stretches = patch_.stretches_;
        const uint64_t end = at + count;
        while (next_ < stretches.size() && stretches[next_].at + stretches[next_].length <= at) {
            bytesBefore_ += stretches[next_].length;
            ++next_;
        }
        uint64_t before = bytesBefore_;
        for (size_t k = next_; k < stretches.size() && stretches[k].at < end; ++k) {
            const auto& stretch = stretches[k];
            const uint64_t from = std::max(stretch.at, at);
            const uint64_t to = std::min(stretch.at + stretch.length, end);
            const uint8_t* diff = patch_.diffBytes_.data() + before + (from - stretch.at);
            for (uint64_t i = from; i < to; ++i)
                out[i - at] = static_cast<uint8_t>(out[i - at] + diff[i - from]);
            before += stretch.length;
        }
    }

private:
    const PackedPatch& patch_;
    size_t next_ = 0;
    uint64_t bytesBefore_ = 0;  // diff bytes of the stretches before next_
};

bool ApplyBinaryPatch(std::vector<uint8_t>& newImage, std::span<const uint8_t> oldImage,
                      std::span<const uint8_t> patch) {
    PatchLayout layout;
    if (!ReadLayout(patch, layout))
        return false;
    PlainDiff diff(layout.diff);
    return ApplyTriples(newImage, oldImage, layout.control, diff, layout.extra, layout.newLength);
}

bool ApplyBinaryPatch(std::vector<uint8_t>& newImage, std::span<const uint8_t> oldImage,
                      const PackedPatch& patch) {
    PackedPatchReader diff(patch);
    return ApplyTriples(newImage, oldImage, diff.Control(), diff, diff.Extra(), diff.NewLength());
}

}  // namespace km
