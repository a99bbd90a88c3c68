// What a TIFF import holds in memory: a file of many huge pages that compress to almost nothing
// (a bomb) is imported a page at a time. This program counts its heap (tests/support/
// CountedHeap.h): page bitmaps live there, so a page that stays is seen, not guessed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "imaging/scan/TiffImport.h"
#include "platform/image/TiffFile.h"
#include "tests/support/CountedHeap.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TiffBomb.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSide = 8000;  // a white page of 8 MB decoded, some hundred bytes in G4
constexpr int kPages = 8;
constexpr int64_t kPageBytes = int64_t(kSide) * kSide / 8;

TEST(ImportMemory, ABombOfHugeWhitePagesIsTakenAPageAtATime) {
  const testing::TTempFolder folder;
  const fs::path bomb = folder / "bomb.tif";
  ASSERT_TRUE(testing::WriteTiffBomb(bomb, kSide, kPages));
  ASSERT_LT(fs::file_size(bomb), 64u * 1024);
  const std::string target = (folder / "deed.tif").string();
  image::TTiffFile(target).AppendPage(image::TBitmap(40, 30, image::TPixelFormat::Mono), {});

  const int64_t before = testing::HeapNow();
  testing::ResetHeapPeak();
  const auto r = ImportTiffFiles({bomb.string()}, {target}, 0);
  const int64_t held = testing::HeapPeak() - before;

  EXPECT_EQ(r.PagesAdded, kPages);
  EXPECT_TRUE(r.Failures.empty());
  // One page and what goes with it, never the file's pages together.
  EXPECT_LT(held, 2 * kPageBytes) << "peak " << held / (1 << 20) << " MB for pages of "
                                  << kPageBytes / (1 << 20) << " MB";
  const image::TTiffFile out(target);
  ASSERT_EQ(out.PageCount(), kPages + 1);
  for (int i = 1; i <= kPages; ++i) {
    const auto info = out.PageInfo(i);
    EXPECT_EQ(info.Width, kSide);
    EXPECT_EQ(info.Height, kSide);
    EXPECT_EQ(info.Compression, image::TTiffCompression::Group4);
  }
  const image::TBitmap last = out.ReadPage(kPages);
  EXPECT_EQ(std::count(last.Line(kSide / 2), last.Line(kSide / 2) + kSide / 8, 0), kSide / 8);
}

}  // namespace
}  // namespace corvinel
