// Patches without the zero runs of their diff block.

#include <algorithm>
#include <cstring>

#include "model/undo/BinaryDelta.h"

namespace km {

namespace {

// This is the same magic as the unpacked layout: Pack rejects input without it and Unpack writes
// it.
const char kMagic[8] = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};
constexpr size_t kTripleSize = 24;
// Zeros between two stretches cost less kept than a stretch of their own.
constexpr uint64_t kJoinGap = sizeof(uint64_t) * 2;

// The first byte from `from` on that is not zero; `count` when there is none.
size_t NextNonZero(const uint8_t* bytes, size_t from, size_t count) {
    // The scan runs in three passes: single bytes until the index is a multiple of 8, then 8-byte
    // words, then single bytes again, which also locate the byte inside the word that stopped the
    // second pass. For example, from 3 with count 20 checks bytes 3 to 7, the word 8 to 15, then
    // 16 to 19. memcpy reads the word whatever the pointer's alignment.
    while (from < count && (from & 7) != 0) {
        if (bytes[from] != 0)
            return from;
        ++from;
    }
    while (from + 8 <= count) {
        uint64_t word;
        std::memcpy(&word, bytes + from, 8);
        if (word != 0)
            break;
        from += 8;
    }
    while (from < count && bytes[from] == 0)
        ++from;
    return from;
}

}  // namespace

void PackedPatch::Clear() {
    control_.clear();
    stretches_.clear();
    diffBytes_.clear();
    diffLength_ = 0;
    extra_.clear();
    newLength_ = 0;
}

void PackedPatch::AddControl(int64_t x, int64_t y, int64_t z) {
    const size_t at = control_.size();
    control_.resize(at + kTripleSize);
    WritePatchNumber(control_.data() + at, x);
    WritePatchNumber(control_.data() + at + 8, y);
    WritePatchNumber(control_.data() + at + 16, z);
}

bool PackedPatch::MoveLastOldPosition(int64_t by) {
    if (control_.empty())
        return false;
    // z is the last 8 bytes of the control block, the third number of the final triple.
    uint8_t* z = control_.data() + control_.size() - 8;
    int64_t value = 0;
    ReadPatchNumber(z, value);
    WritePatchNumber(z, value + by);
    return true;
}

void PackedPatch::AddDiffZeros(size_t count) {
    // Zeros only lengthen the diff block; nothing is stored for them, but the positions of later
    // stretches move on by count.
    diffLength_ += count;
}

void PackedPatch::AddDiff(const uint8_t* bytes, size_t count) {
    size_t i = NextNonZero(bytes, 0, count);
    while (i < count) {
        size_t end = i + 1;
        while (end < count && bytes[end] != 0)
            ++end;
        // Positions are absolute in the whole diff block, counting earlier calls. For example, a
        // stretch at 100 of length 4 and a run at 115 of length 3 leave a gap of 11, which is
        // within 16, so 11 zeros are stored and the stretch grows to 18.
        const uint64_t at = diffLength_ + i;
        if (!stretches_.empty() && at - (stretches_.back().at + stretches_.back().length) <= kJoinGap) {
            Stretch& last = stretches_.back();
            const uint64_t gap = at - (last.at + last.length);
            diffBytes_.resize(diffBytes_.size() + gap, 0);
            last.length += gap + (end - i);
        } else {
            stretches_.push_back({at, end - i});
        }
        // diffBytes_ holds the stretch bytes back to back in stretch order, which
        // PackedPatchReader::AddTo and Unpack walk in step.
        diffBytes_.insert(diffBytes_.end(), bytes + i, bytes + end);
        i = NextNonZero(bytes, end, count);
    }
    diffLength_ += count;
}

void PackedPatch::AddExtra(const uint8_t* bytes, size_t count) {
    extra_.insert(extra_.end(), bytes, bytes + count);
}

size_t PackedPatch::StoredBytes() const {
    return kBinaryPatchHeaderSize + control_.size() + stretches_.size() * sizeof(Stretch) +
           diffBytes_.size() + extra_.size();
}

std::vector<uint8_t> PackedPatch::Unpack() const {
    // The buffer is zero-filled, so the gaps between stretches come out as the zeros that were
    // left out.
    std::vector<uint8_t> patch(kBinaryPatchHeaderSize + control_.size() + diffLength_ + extra_.size(), 0);
    std::memcpy(patch.data(), kMagic, sizeof kMagic);
    WritePatchNumber(patch.data() + 8, static_cast<int64_t>(control_.size()));
    WritePatchNumber(patch.data() + 16, static_cast<int64_t>(diffLength_));
    WritePatchNumber(patch.data() + 24, newLength_);
    uint8_t* out = patch.data() + kBinaryPatchHeaderSize;
    // This is guarded because data() of an empty vector may be null, and memcpy must not get a
    // null pointer even for zero bytes.
    if (!control_.empty())
        std::memcpy(out, control_.data(), control_.size());
    out += control_.size();
    const uint8_t* bytes = diffBytes_.data();
    for (const Stretch& stretch : stretches_) {
        std::memcpy(out + stretch.at, bytes, stretch.length);
        bytes += stretch.length;
    }
    out += diffLength_;
    if (!extra_.empty())
        std::memcpy(out, extra_.data(), extra_.size());
    return patch;
}

bool PackedPatch::Pack(std::span<const uint8_t> patch, PackedPatch& packed) {
    // Clearing first means a rejected patch leaves packed empty. The header checks mirror
    // ReadLayout.
    packed.Clear();
    if (patch.size() < kBinaryPatchHeaderSize || std::memcmp(patch.data(), kMagic, sizeof kMagic) != 0)
        return false;
    int64_t controlLength = 0, diffLength = 0, newLength = 0;
    if (!ReadPatchNumber(patch.data() + 8, controlLength) ||
        !ReadPatchNumber(patch.data() + 16, diffLength) || !ReadPatchNumber(patch.data() + 24, newLength) ||
        controlLength < 0 || diffLength < 0 || newLength < 0)
        return false;
    std::span<const uint8_t> body = patch.subspan(kBinaryPatchHeaderSize);
    if (static_cast<uint64_t>(controlLength) + static_cast<uint64_t>(diffLength) > body.size())
        return false;
    const auto control = static_cast<size_t>(controlLength);
    const auto diff = static_cast<size_t>(diffLength);
    packed.control_.assign(body.begin(), body.begin() + control);
    // diffLength_ is zero after Clear, so stretch positions count from the start of the diff
    // block. Everything after the diff block becomes the extra block.
    packed.AddDiff(body.data() + control, diff);
    packed.AddExtra(body.data() + control + diff, body.size() - control - diff);
    packed.newLength_ = newLength;
    return true;
}

}  // namespace km
