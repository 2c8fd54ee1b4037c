#include "platform/MemoryPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace km {

namespace {

// Below this the faults cost less than the call.
constexpr size_t kWorthAsking = size_t{1} << 20;

}  // namespace

void PreparePagesForWriting(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (!data || bytes < kWorthAsking)
        return;
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<uintptr_t>(data);
    const uintptr_t start = (from + page - 1) & ~(page - 1);  // the pages wholly inside
    const uintptr_t end = (from + bytes) & ~(page - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace km
