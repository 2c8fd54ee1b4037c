#pragma once
// Memory fresh from the system costs a page fault per page when it is
// first written, and on virtual machines a fault can cost more than the
// writing. A buffer about to be filled whole can ask for its pages at once.

#include <cstddef>

namespace km {

// Asks the system to put in place, writable, the pages of `bytes` bytes
// at `data` now instead of one fault at a time later. Only a hint: where
// the system cannot, the pages come as they are written.
void PreparePagesForWriting(void* data, size_t bytes);

}  // namespace km
