// The delta patcher. Patches come from memory that this process wrote, but
// every length and position is still checked, so that a damaged patch
// fails instead of reading or writing outside its buffers.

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

}  // namespace

bool ApplyBinaryPatch(std::vector<uint8_t>& newImage, std::span<const uint8_t> oldImage,
                      std::span<const uint8_t> patch) {
    PatchLayout layout;
    if (!ReadLayout(patch, layout))
        return false;
    try {
        newImage.assign(static_cast<size_t>(layout.newLength), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int64_t oldLength = static_cast<int64_t>(oldImage.size());
    const int64_t newLength = layout.newLength;
    size_t control = 0, diff = 0, extra = 0;
    int64_t n = 0, o = 0;
    while (n < newLength) {
        if (layout.control.size() - control < 24)
            return false;  // the triples end before the image is complete
        int64_t x = 0, y = 0, z = 0;
        if (!ReadPatchNumber(&layout.control[control], x) ||
            !ReadPatchNumber(&layout.control[control + 8], y) ||
            !ReadPatchNumber(&layout.control[control + 16], z))
            return false;
        control += 24;
        if (x < 0 || y < 0 || n + x > newLength || static_cast<uint64_t>(x) > layout.diff.size() - diff)
            return false;
        for (int64_t i = 0; i < x; ++i) {
            int64_t from = o + i;
            uint8_t base = from >= 0 && from < oldLength ? oldImage[static_cast<size_t>(from)] : 0;
            newImage[static_cast<size_t>(n + i)] = static_cast<uint8_t>(layout.diff[diff + i] + base);
        }
        diff += static_cast<size_t>(x);
        n += x;
        o += x;
        if (n + y > newLength || static_cast<uint64_t>(y) > layout.extra.size() - extra)
            return false;
        if (y > 0)
            std::memcpy(newImage.data() + n, layout.extra.data() + extra, static_cast<size_t>(y));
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

}  // namespace km
