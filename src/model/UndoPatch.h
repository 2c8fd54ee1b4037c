#pragma once
// A binary delta as the undo history keeps it: the BSDIFF40 layout
// ("BSDIFF40", the control, diff and new lengths, then the control block of
// (x, y, z) triples, the diff block and the extra block; numbers of 8
// bytes, sign-magnitude, little-endian), with the diff block held without
// its runs of zero bytes. The members are defined with the delta code
// (model/undo).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace km {

constexpr size_t kBinaryPatchHeaderSize = 32;

// Every byte that an edit left alone is a zero in the diff block, so a
// step of one field in a large image keeps a few bytes instead of the
// image's length.
class PackedPatch {
public:
    // False when `patch` is not in the layout (header or block lengths).
    static bool Pack(std::span<const uint8_t> patch, PackedPatch& packed);
    // The patch in its layout, byte for byte.
    std::vector<uint8_t> Unpack() const;
    // What the patch holds in memory.
    size_t StoredBytes() const;
    // The length of the image that applying the patch yields.
    int64_t NewLength() const { return newLength_; }

    void Clear();
    // Building: header fields come last, from the blocks.
    void AddControl(int64_t x, int64_t y, int64_t z);
    void AddDiffZeros(size_t count);
    void AddDiff(const uint8_t* bytes, size_t count);
    void AddExtra(const uint8_t* bytes, size_t count);
    void SetNewLength(int64_t length) { newLength_ = length; }
    // Changes the z of the last triple by `by`; false without a triple.
    bool MoveLastOldPosition(int64_t by);

private:
    friend class PackedPatchReader;
    // A stretch of the diff block that holds other bytes than zeros; its
    // bytes follow those of the stretches before it in `diffBytes_`.
    struct Stretch {
        uint64_t at;
        uint64_t length;
    };

    std::vector<uint8_t> control_;
    std::vector<Stretch> stretches_;
    std::vector<uint8_t> diffBytes_;
    uint64_t diffLength_ = 0;
    std::vector<uint8_t> extra_;
    int64_t newLength_ = 0;
};

}  // namespace km
