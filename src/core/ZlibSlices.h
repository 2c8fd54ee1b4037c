#pragma once
// One zlib stream deflated in slices side by side: a large text (a project's
// server form) takes a fraction of the time one thread needs for it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace km {

// Appends the zlib stream (header, deflated data, Adler-32 trailer) of text
// at level 6 to out. Each slice is primed with the 32 KB of text before it
// and ends on a byte boundary, so the slices join into one stream that any
// inflater reads as it reads one deflated whole; only a little larger. False
// on a zlib failure; std::bad_alloc is thrown.
bool DeflateZlibInSlices(std::string_view text, std::vector<uint8_t>& out,
                         size_t sliceBytes = size_t{1} << 20);

}  // namespace km
