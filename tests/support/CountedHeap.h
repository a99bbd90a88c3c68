#pragma once
// The heap of a program that counts it: tests/support/CountedHeap.cpp, compiled into that one
// program (never into a library), replaces operator new and delete with allocations through
// CountedMalloc and CountedFree, which keep the bytes held now and the most held since the last
// ResetHeapPeak (as malloc_usable_size gives them). A C library's own allocator can be pointed at
// the same functions (libxml2's xmlMemSetup).
#include <cstddef>
#include <cstdint>

namespace corvinel::testing {

int64_t HeapNow();
int64_t HeapPeak();
// From now on the peak counts from what is held now.
void ResetHeapPeak();

void* CountedMalloc(size_t size);
void CountedFree(void* p);
void* CountedRealloc(void* p, size_t size);
char* CountedStrdup(const char* s);

}  // namespace corvinel::testing
