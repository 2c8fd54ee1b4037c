/*
 * Counts heap bytes by replacing the global operator new and delete and by offering malloc-style
 * wrappers for C libraries. Every path goes through Count and Uncount, which share two atomics:
 * the bytes in use and the highest level reached since ResetHeapPeak last set it. Sizes are the
 * allocator's usable sizes, so a block may count for more than was asked.
 */
#include "generator/HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<size_t> g_heapInUse{0};
std::atomic<size_t> g_heapPeak{0};

void* Count(void* p) {
    if (p) {
        const size_t usable = malloc_usable_size(p);
        const size_t now = g_heapInUse.fetch_add(usable) + usable;
        size_t peak = g_heapPeak.load();
        // Raises the peak only while now is higher. A failed exchange reloads peak, so concurrent
        // callers leave the largest value.
        while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}

void Uncount(void* p) {
    if (p)
        g_heapInUse.fetch_sub(malloc_usable_size(p));
}

void* Allocate(size_t size) {
    // A zero size asks for one byte, so a request for nothing still gets a block instead of a null
    // that would throw.
    void* p = Count(std::malloc(size ? size : 1));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void Release(void* p) {
    Uncount(p);
    std::free(p);
}

}  // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}

namespace km::bench {

size_t HeapInUse() {
    return g_heapInUse.load();
}
void ResetHeapPeak(size_t level) {
    g_heapPeak.store(level);
}
size_t HeapPeak() {
    return g_heapPeak.load();
}

void* CountedMalloc(size_t size) {
    return Count(std::malloc(size));
}
void CountedFree(void* p) {
    Release(p);
}

void* CountedRealloc(void* p, size_t size) {
    // The old block leaves the count before realloc, because its usable size cannot be read once
    // realloc may have freed it. The block returned is then counted anew.
    Uncount(p);
    return Count(std::realloc(p, size));
}

char* CountedStrdup(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(CountedMalloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

}  // namespace km::bench
