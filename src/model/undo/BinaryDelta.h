#pragma once
// Binary deltas in the BSDIFF40 layout with uncompressed blocks: the undo
// history keeps one per step, turning an object's image after an edit back
// into its image before it.
//
// Layout: "BSDIFF40", then three numbers (control length, diff length, new
// length), then the control block of (x, y, z) triples, the diff block and
// the extra block. Numbers are 8 bytes, sign-magnitude, little-endian.

#include <cstdint>
#include <span>
#include <vector>

#include "model/UndoPatch.h"

namespace km {

// Writes `value` (|value| < 2^31) as an 8-byte sign-magnitude number.
void WritePatchNumber(uint8_t* out, int64_t value);
// Reads one; false for a magnitude of 2^31 or more, which no patch of ours
// holds.
bool ReadPatchNumber(const uint8_t* in, int64_t& value);

// The patch that turns `oldImage` into `newImage`. False when memory runs
// out or an image is too large for the layout (2 GB).
bool MakeBinaryPatch(std::span<const uint8_t> oldImage, std::span<const uint8_t> newImage,
                     PackedPatch& patch);
bool MakeBinaryPatch(std::span<const uint8_t> oldImage, std::span<const uint8_t> newImage,
                     std::vector<uint8_t>& patch);

// Rebuilds the new image from the old one. False, with `newImage` left
// unspecified, for a patch that is malformed or does not fit the old image.
bool ApplyBinaryPatch(std::vector<uint8_t>& newImage, std::span<const uint8_t> oldImage,
                      std::span<const uint8_t> patch);
bool ApplyBinaryPatch(std::vector<uint8_t>& newImage, std::span<const uint8_t> oldImage,
                      const PackedPatch& patch);

}  // namespace km
