#pragma once
// Where the analysis records, their lands and their findings live. A run walks every record
// many times (the chain, the encumbrances, each rule, the stored text). Taken from the general
// heap, a large order's records end up scattered over the holes the previous order left, and
// each walk then misses the cache and the address translation on nearly every record. The pool
// hands out memory in the order it is asked for from large chunks, so records made one after
// the other lie one after the other; a chunk is reused once the last object in it is freed.
#include <cstddef>

namespace corvinel {

class TRecordPool {
 public:
  // The largest object the pool takes; a larger one comes from the general heap.
  static constexpr std::size_t kLargestObject = 4096;
  // Empty chunks kept beyond those in use, so that an order loaded after the last one was
  // cleared still finds its memory ready.
  static constexpr std::size_t kSpareChunks = 8;

  // `size` bytes aligned for any object; std::bad_alloc when there is no memory.
  static void* Allocate(std::size_t size);
  // Memory from Allocate of the same size, freed from any thread.
  static void Free(void* p, std::size_t size) noexcept;

  // For tests: chunks that hold objects or are being filled, and empty chunks kept for reuse.
  static std::size_t ChunksInUse();
  static std::size_t ChunksKept();
};

// A base that makes `new` and `delete` of the derived type go through the pool. Only for
// types deleted as themselves (the size `delete` hands over is the one `new` asked for).
struct TPooledRecord {
  static void* operator new(std::size_t size) { return TRecordPool::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { TRecordPool::Free(p, size); }
};

}  // namespace corvinel
