#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "analysis/AnalysisRecords.h"
#include "analysis/RecordPool.h"

namespace corvinel {
namespace {

constexpr uintptr_t kChunk = uintptr_t{2} << 20;

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Records made one after the other lie one after the other, apart and aligned, each keeping
// its own values.
TEST(RecordPool, RecordsMadeInTurnLieInTurn) {
  std::vector<std::unique_ptr<TAnalysisIndex>> records;
  std::vector<std::unique_ptr<TAnalysisLand>> lands;
  for (int i = 0; i < 200; ++i) {
    records.push_back(std::make_unique<TAnalysisIndex>());
    records.back()->Doc = "DOC " + std::to_string(i);
    records.back()->iRecordID = i;
    lands.push_back(std::make_unique<TAnalysisLand>());
    lands.back()->Values[6] = Variant(std::to_string(i));
  }
  size_t forward = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(Address(records[i].get()) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(Address(lands[i].get()) % alignof(std::max_align_t), 0u);
    // Each record is followed by its land, without overlapping it.
    EXPECT_GE(Address(lands[i].get()), Address(records[i].get()) + sizeof(TAnalysisIndex));
    if (i > 0 && Address(records[i].get()) > Address(lands[i - 1].get())) ++forward;
  }
  // Only a change of chunk may break the order.
  EXPECT_GE(forward, records.size() - 2);
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]->Doc, "DOC " + std::to_string(i));
    EXPECT_EQ(records[i]->iRecordID, static_cast<int32_t>(i));
    EXPECT_EQ(lands[i]->Values[6].AsText(), std::to_string(i));
  }
}

// The records of a large order span several chunks; once they are freed the chunks are reused
// by the next order, and no more of them are kept than are in use and a few spare.
TEST(RecordPool, FreedChunksAreReusedAndNotHoarded) {
  const size_t inUseBefore = TRecordPool::ChunksInUse();
  const size_t perChunk = kChunk / sizeof(TAnalysisIndex);
  // More chunks than are kept spare, so that keeping every freed one would show.
  const size_t orderChunks = TRecordPool::kSpareChunks + 4;
  std::set<uintptr_t> chunks;
  {
    std::vector<std::unique_ptr<TAnalysisIndex>> order;
    for (size_t i = 0; i < orderChunks * perChunk; ++i) {
      order.push_back(std::make_unique<TAnalysisIndex>());
      chunks.insert(Address(order.back().get()) & ~(kChunk - 1));
    }
    EXPECT_GE(chunks.size(), orderChunks);
    EXPECT_GE(TRecordPool::ChunksInUse(), inUseBefore + orderChunks - 1);
    // The next order is made while this one still stands, as a load does.
    std::vector<std::unique_ptr<TAnalysisIndex>> next;
    for (size_t i = 0; i < orderChunks * perChunk; ++i)
      next.push_back(std::make_unique<TAnalysisIndex>());
    order.clear();
    EXPECT_LE(TRecordPool::ChunksKept(), TRecordPool::ChunksInUse() + TRecordPool::kSpareChunks);
    EXPECT_GE(TRecordPool::ChunksKept(), orderChunks - 1);
    // A third order takes the chunks the first one left.
    std::vector<std::unique_ptr<TAnalysisIndex>> third;
    third.push_back(std::make_unique<TAnalysisIndex>());
    for (size_t i = 0; i < perChunk; ++i) third.push_back(std::make_unique<TAnalysisIndex>());
    EXPECT_TRUE(chunks.count(Address(third.back().get()) & ~(kChunk - 1)));
  }
  EXPECT_LE(TRecordPool::ChunksInUse(), inUseBefore + 1);  // at most the one being filled
  EXPECT_LE(TRecordPool::ChunksKept(), TRecordPool::ChunksInUse() + TRecordPool::kSpareChunks);
}

// A record may be freed by another thread than the one that made it, and a thread that ends
// gives back the chunk it was filling.
TEST(RecordPool, ThreadsFreeEachOthersRecordsAndGiveBackTheirChunk) {
  const size_t inUseBefore = TRecordPool::ChunksInUse();
  std::vector<std::unique_ptr<TExcept>> made;
  std::thread maker([&made] {
    for (int i = 0; i < 1000; ++i) {
      made.push_back(std::make_unique<TExcept>());
      made.back()->Description = "finding " + std::to_string(i);
    }
  });
  maker.join();
  EXPECT_EQ(TRecordPool::ChunksInUse(), inUseBefore + 1);  // held by the records alone
  std::thread freer([&made] {
    for (size_t i = 0; i < made.size(); ++i) {
      if (made[i]->Description != "finding " + std::to_string(i)) ADD_FAILURE() << i;
    }
    made.clear();
  });
  freer.join();
  EXPECT_EQ(TRecordPool::ChunksInUse(), inUseBefore);
}

// An object larger than the pool takes comes from the general heap and goes back to it.
TEST(RecordPool, LargeObjectsGoToTheHeap) {
  const size_t inUseBefore = TRecordPool::ChunksInUse();
  const size_t size = TRecordPool::kLargestObject + 1;
  void* p = TRecordPool::Allocate(size);
  std::memset(p, 0xA5, size);
  EXPECT_EQ(TRecordPool::ChunksInUse(), inUseBefore);
  TRecordPool::Free(p, size);
  TRecordPool::Free(nullptr, 16);  // as delete of a null pointer
  EXPECT_EQ(TRecordPool::ChunksInUse(), inUseBefore);
}

#if defined(__SANITIZE_ADDRESS__)
// The address checker still catches a freed record being read.
TEST(RecordPoolDeathTest, ReadingAFreedRecordIsCaught) {
  EXPECT_DEATH(
      {
        auto* record = new TAnalysisIndex;
        record->iRecordID = 7;
        delete record;
        volatile int32_t id = record->iRecordID;
        (void)id;
      },
      "use-after-poison");
}
#endif

}  // namespace
}  // namespace corvinel
