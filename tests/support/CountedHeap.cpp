/*
 * Replaces the program's global new and delete so that their blocks pass through one pair of
 * atomic counters. Taking a block adds its usable size to a running total and lifts the peak if
 * passed; freeing subtracts it. Sizes are read from the block itself, so no header is stored.
 */
#include "tests/support/CountedHeap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace corvinel::testing {

namespace {

std::atomic<int64_t> heapNow{0};
std::atomic<int64_t> heapPeak{0};

void* Counted(void* p) {
  if (p != nullptr) {
    const int64_t now = heapNow += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = heapPeak.load();
    // A failed exchange reloads peak: with now 500 and peak 400, another thread storing 600 ends
    // the loop.
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
  }
  return p;
}

// Must run before the block is freed, while its size can still be read.
void Uncount(void* p) {
  if (p != nullptr) heapNow -= static_cast<int64_t>(malloc_usable_size(p));
}

}  // namespace

int64_t HeapNow() { return heapNow.load(); }
int64_t HeapPeak() { return heapPeak.load(); }
void ResetHeapPeak() { heapPeak = heapNow.load(); }

// Out of line: the compiler would otherwise pair operator new with free and warn.
[[gnu::noinline]] void* CountedMalloc(size_t size) { return Counted(std::malloc(size)); }
[[gnu::noinline]] void CountedFree(void* p) {
  Uncount(p);
  std::free(p);
}
void* CountedRealloc(void* p, size_t size) {
  // realloc may free p, so its size is taken off first.
  Uncount(p);
  void* q = std::realloc(p, size);
  if (q == nullptr && p != nullptr && size != 0) Counted(p);  // the old block stays
  return Counted(q);
}
char* CountedStrdup(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* copy = static_cast<char*>(CountedMalloc(n));
  if (copy != nullptr) std::memcpy(copy, s, n);
  return copy;
}

}  // namespace corvinel::testing

using corvinel::testing::CountedFree;
using corvinel::testing::CountedMalloc;

void* operator new(size_t size) {
  // malloc(0) may return null, which would look like exhaustion here.
  if (void* p = CountedMalloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return CountedMalloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return CountedMalloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
