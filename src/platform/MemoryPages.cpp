#include "platform/MemoryPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace km {

namespace {

// Below this the faults cost less than the call.
constexpr size_t kWorthAsking = size_t{1} << 20;
#ifdef MADV_HUGEPAGE
// Large pages, where the system offers them: one fault (and one entry of
// the address cache) for this many bytes instead of one per small page.
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
#endif

}  // namespace

void PreparePagesForWriting(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (!data || bytes < kWorthAsking)
        return;
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<uintptr_t>(data);
    const uintptr_t start = (from + page - 1) & ~(page - 1);  // the pages wholly inside
    const uintptr_t end = (from + bytes) & ~(page - 1);
    if (end <= start)
        return;
#ifdef MADV_HUGEPAGE
    const uintptr_t largeStart = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t largeEnd = end & ~(kLargePage - 1);
    if (largeEnd > largeStart)
        ::madvise(reinterpret_cast<void*>(largeStart), largeEnd - largeStart, MADV_HUGEPAGE);
#endif
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace km
