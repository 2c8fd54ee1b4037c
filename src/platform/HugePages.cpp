/*
 * Advises huge pages for the 2 MB-aligned blocks inside a buffer, and grows byte vectors into
 * fresh storage that is advised before the old content is copied in.
 */
#include "platform/HugePages.h"

#include <sys/mman.h>

namespace km {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr size_t kWorthAdvising = size_t{4} << 20;

}  // namespace

void AdviseHugePages(void* data, size_t size) {
#ifdef MADV_HUGEPAGE
    if (!data || size < kWorthAdvising)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    // The start rounds up and the end rounds down to 2 MB, so only whole blocks are advised; e.g.
    // 5 MB starting at 1 MB gives begin 2 MB and end 6 MB.
    const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + size) & ~(kHugePage - 1);
    // Only a hint: a refusal leaves ordinary pages.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void ReserveLargeBuffer(std::vector<uint8_t>& buffer, size_t capacity) {
    if (capacity <= buffer.capacity())
        return;
    std::vector<uint8_t> grown;
    grown.reserve(capacity);
    AdviseHugePages(grown.data(), capacity);
    grown.insert(grown.end(), buffer.begin(), buffer.end());
    buffer.swap(grown);
}

}  // namespace km
