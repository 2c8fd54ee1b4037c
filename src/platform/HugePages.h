#pragma once
// Large buffers (the undo images of a big project run to tens of
// megabytes) are backed by huge pages where the system grants them on
// request: the first writes into a fresh buffer then take a few dozen page
// faults instead of ten thousand, which otherwise cost more than the
// writing itself.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace km {

// Asks for huge pages for the whole 2 MB blocks inside [data, data + size),
// for buffers of a few megabytes or more; nothing else is touched, and
// where the system has no such request nothing happens.
void AdviseHugePages(void* data, size_t size);

// Gives `buffer` room for `capacity` bytes, keeping its content; new
// storage of a few megabytes or more is advised as above before anything
// is written into it.
void ReserveLargeBuffer(std::vector<uint8_t>& buffer, size_t capacity);

}  // namespace km
