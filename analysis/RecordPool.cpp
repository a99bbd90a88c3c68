#include "analysis/RecordPool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define CORVINEL_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVINEL_POOL_ASAN 1
#endif
#endif

#if defined(CORVINEL_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#elif defined(__linux__)
#include <sys/mman.h>
#endif

namespace corvinel {

namespace {

// One huge page: a large order's records then cost one address translation per 2 MB instead
// of one per 4 KB, and the chunk is taken from the system in one fault.
constexpr size_t kChunkSize = size_t{2} << 20;
constexpr size_t kAlignment = alignof(std::max_align_t);

#if defined(CORVINEL_POOL_ASAN)
// Room between objects that the address checker keeps poisoned, so that a write past the end of
// one record is caught as it is on the general heap.
constexpr size_t kGap = 32;
#else
constexpr size_t kGap = 0;
#endif

struct alignas(64) TChunkHead {
  // Objects in the chunk, plus one while a thread fills it.
  std::atomic<size_t> live{0};
  TChunkHead* nextKept = nullptr;
};
constexpr size_t kFirstObject = sizeof(TChunkHead);

TChunkHead* HeadOf(void* p) {
  return reinterpret_cast<TChunkHead*>(reinterpret_cast<uintptr_t>(p) & ~(kChunkSize - 1));
}

// Under the address checker the chunks come from the general heap, so that the leak checker
// still sees the memory the records point to; elsewhere straight from the system.
void* NewChunk() {
#if defined(CORVINEL_POOL_ASAN) || !defined(__linux__)
  void* chunk = std::aligned_alloc(kChunkSize, kChunkSize);
  if (!chunk) throw std::bad_alloc();
  return chunk;
#else
  // Twice the size, then the parts outside one aligned chunk are handed back.
  const size_t span = 2 * kChunkSize;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kChunkSize - 1) & ~(kChunkSize - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t end = start + span;
  if (end > aligned + kChunkSize)
    munmap(reinterpret_cast<void*>(aligned + kChunkSize), end - aligned - kChunkSize);
  void* chunk = reinterpret_cast<void*>(aligned);
  // Only a hint: without huge pages the chunk is taken a page at a time.
  madvise(chunk, kChunkSize, MADV_HUGEPAGE);
  return chunk;
#endif
}

void DeleteChunk(TChunkHead* head) noexcept {
  head->~TChunkHead();
#if defined(CORVINEL_POOL_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(head, kChunkSize);
#endif
#if defined(CORVINEL_POOL_ASAN) || !defined(__linux__)
  std::free(head);
#else
  munmap(head, kChunkSize);
#endif
}

// The chunks not being filled by a thread. Empty chunks are kept for reuse, at most as many as
// are in use and a few more: when one order's records replace another's, the new ones take the
// chunks the old ones left (also when the old ones went first), and when the records are gone
// all but the few go back to the system.
struct TChunks {
  std::mutex mutex;
  size_t inUse = 0;
  size_t keptCount = 0;
  TChunkHead* kept = nullptr;

  TChunkHead* Take() {
    {
      std::lock_guard lock(mutex);
      ++inUse;
      if (kept) {
        TChunkHead* head = kept;
        kept = head->nextKept;
        --keptCount;
        head->nextKept = nullptr;
        return head;
      }
    }
    try {
      return new (NewChunk()) TChunkHead;
    } catch (...) {
      std::lock_guard lock(mutex);
      --inUse;
      throw;
    }
  }

  void Give(TChunkHead* head) noexcept {
    TChunkHead* surplus = nullptr;
    {
      std::lock_guard lock(mutex);
      --inUse;
      head->nextKept = kept;
      kept = head;
      ++keptCount;
      while (keptCount > inUse + TRecordPool::kSpareChunks) {
        TChunkHead* last = kept;
        kept = last->nextKept;
        --keptCount;
        last->nextKept = surplus;
        surplus = last;
      }
    }
    while (surplus) {
      TChunkHead* next = surplus->nextKept;
      DeleteChunk(surplus);
      surplus = next;
    }
  }
};

// Never destroyed: records freed by other static objects at exit still find it.
TChunks& Chunks() {
  static TChunks* chunks = new TChunks;
  return *chunks;
}

void Release(TChunkHead* head) noexcept {
  if (head->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
#if defined(CORVINEL_POOL_ASAN)
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(head) + kFirstObject,
                              kChunkSize - kFirstObject);
#endif
    Chunks().Give(head);
  }
}

// The chunk this thread fills, objects placed one after the other.
struct TFilling {
  TChunkHead* head = nullptr;
  size_t used = 0;
  ~TFilling() {
    // A record made after this, by an object destroyed later at exit, starts a chunk of its own.
    if (head) Release(head);
    head = nullptr;
  }
};
thread_local TFilling filling;

}  // namespace

void* TRecordPool::Allocate(size_t size) {
  if (size > kLargestObject) return ::operator new(size);
  const size_t room = (size + kGap + kAlignment - 1) & ~(kAlignment - 1);
  TFilling& f = filling;
  if (!f.head || f.used + room > kChunkSize) {
    TChunkHead* head = Chunks().Take();
    head->live.store(1, std::memory_order_relaxed);
#if defined(CORVINEL_POOL_ASAN)
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(head) + kFirstObject,
                              kChunkSize - kFirstObject);
#endif
    if (f.head) Release(f.head);
    f.head = head;
    f.used = kFirstObject;
  }
  char* p = reinterpret_cast<char*>(f.head) + f.used;
  f.used += room;
  f.head->live.fetch_add(1, std::memory_order_relaxed);
#if defined(CORVINEL_POOL_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(p, size);
#endif
  return p;
}

void TRecordPool::Free(void* p, size_t size) noexcept {
  if (!p) return;
  if (size > kLargestObject) {
    ::operator delete(p);
    return;
  }
#if defined(CORVINEL_POOL_ASAN)
  ASAN_POISON_MEMORY_REGION(p, size);
#endif
  Release(HeadOf(p));
}

size_t TRecordPool::ChunksInUse() {
  TChunks& chunks = Chunks();
  std::lock_guard lock(chunks.mutex);
  return chunks.inUse;
}

size_t TRecordPool::ChunksKept() {
  TChunks& chunks = Chunks();
  std::lock_guard lock(chunks.mutex);
  return chunks.keptCount;
}

}  // namespace corvinel
