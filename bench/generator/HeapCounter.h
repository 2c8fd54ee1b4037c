#pragma once
// Heap use of a benchmark program, counted by its own operator new. A
// program that calls these functions links the counting operators in.

#include <cstddef>

namespace km::bench {

// Bytes the program holds on the heap now.
size_t HeapInUse();
// Starts a peak measurement at the given level.
void ResetHeapPeak(size_t level);
// The highest level since the last reset.
size_t HeapPeak();

// Counted C allocation functions, for libraries that take their own
// (xmlMemSetup, for instance).
void* CountedMalloc(size_t size);
void CountedFree(void* p);
void* CountedRealloc(void* p, size_t size);
char* CountedStrdup(const char* text);

}  // namespace km::bench
