// Blank pages of a run and the placement of new pages in the document.
#include <gtest/gtest.h>

#include "imaging/scan/ScannedPages.h"
#include "platform/image/TiffFile.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using image::TBitmap;
using image::TPixelFormat;
using testing::TTempFolder;

// A bilevel page with `ink` black pixels, filled row by row from the top.
TBitmap PageWithInk(uint32_t width, uint32_t height, uint64_t ink) {
  TBitmap page(width, height, TPixelFormat::Mono);
  for (uint64_t i = 0; i < ink; ++i) page.SetInk(uint32_t(i % width), uint32_t(i / width));
  return page;
}

TEST(BlankPage, ThresholdInTenthsOfAPercentOfTheBits) {
  // 2,560 x 3,300 at threshold 20: 264,000 words, limit 168,960 black pixels.
  struct TCase {
    uint64_t Ink;
    int32_t Threshold;
    bool Blank;
  };
  const TCase cases[] = {
      {0, 20, true},       {168959, 20, true}, {168960, 20, false}, {2560 * 3300, 20, false},
      {168959, 10, false}, {0, 0, false},  // nothing is below 0
  };
  for (const TCase& c : cases)
    EXPECT_EQ(IsBlankPage(PageWithInk(2560, 3300, c.Ink), c.Threshold), c.Blank) << c.Ink;
}

TEST(BlankPage, RowPaddingIsNoInk) {
  // 33 pixels a row: 31 bits of each row's second word are padding. 200 words, limit 128.
  TBitmap page = PageWithInk(33, 100, 127);
  for (uint32_t y = 0; y < page.Height(); ++y) page.Line(y)[4] |= 0x7F;  // bits past x = 32
  EXPECT_TRUE(IsBlankPage(page, 20));
  EXPECT_FALSE(IsBlankPage(PageWithInk(33, 100, 128), 20));
}

TEST(BlankPage, OnlyBilevelPagesAreTested) {
  EXPECT_FALSE(IsBlankPage(TBitmap(64, 64, TPixelFormat::Grey8), 20));  // white grey page
  EXPECT_FALSE(IsBlankPage(TBitmap(64, 64, TPixelFormat::Rgb888), 500));
  EXPECT_FALSE(IsBlankPage(TBitmap(), 20));
}

// A run's page files p.001... holding pages whose ink rows name them (0 rows: blank).
struct TRun {
  TTempFolder Folder;
  std::vector<std::string> Files;
  explicit TRun(const std::vector<int>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      Files.push_back((Folder / ("p.00" + std::to_string(i + 1))).string());
      image::TTiffFile(Files.back()).AppendPage(PageWithInk(64, 64, 64u * rows[i]), {});
    }
  }
  static int Rows(const std::string& file) {
    const TBitmap page = image::TTiffFile(file).ReadPage(0);
    int rows = 0;
    while (rows < 64 && page.Index(0, uint32_t(rows))) ++rows;
    return rows;
  }
};

TEST(BlankPage, RemovalKeepsTheNamesGapFree) {
  struct TCase {
    std::vector<int> Rows;  // per scanned page
    std::vector<int> Left;  // the pages left, in name order
    bool Unchanged;         // the page-changed mark was cleared
  };
  const TCase cases[] = {
      {{3, 0, 0, 5}, {3, 5}, false},  // two blank pages in a row
      {{0, 2}, {2}, false},          {{4, 0}, {4}, false}, {{0}, {}, true}, {{0, 0}, {}, true},
      {{2, 3}, {2, 3}, false},
  };
  for (const TCase& c : cases) {
    TRun run(c.Rows);
    auto files = run.Files;
    int32_t count = int32_t(files.size());
    bool unchanged = false;
    RemoveBlankPages(files, count, 20, [&] { unchanged = true; });
    ASSERT_EQ(files.size(), c.Left.size()) << c.Rows.size();
    EXPECT_EQ(count, int32_t(c.Left.size()));
    EXPECT_EQ(unchanged, c.Unchanged);
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(files[i], run.Files[i]);
      EXPECT_EQ(TRun::Rows(files[i]), c.Left[i]);
    }
    for (size_t i = files.size(); i < run.Files.size(); ++i)
      EXPECT_FALSE(std::filesystem::exists(run.Files[i]));
  }
}

// The document a.001 to a.003 (texts "1" to "3"), two scanned pages a.004 and a.005 ("N1",
// "N2").
struct TPlacement {
  TTempFolder Folder;
  std::vector<std::string> Pages, Scanned;
  explicit TPlacement(int pages = 3, int scanned = 2) {
    for (int i = 1; i <= pages + scanned; ++i) {
      const std::string name = (Folder / ("a.00" + std::to_string(i))).string();
      (i <= pages ? Pages : Scanned).push_back(name);
      sys::WriteFileAtomic(name, i <= pages ? std::to_string(i) : "N" + std::to_string(i - pages));
    }
  }
  std::vector<std::string> Texts(const std::vector<std::string>& list) const {
    std::vector<std::string> texts;
    for (const auto& name : list) {
      std::string text;
      texts.push_back(sys::ReadFile(name, text) ? text : "?");
    }
    return texts;
  }
};

TEST(Placement, NewPagesTakeTheirPlace) {
  struct TCase {
    uint8_t ScanTo;
    int32_t Current;
    std::vector<std::string> Order;
    int Pages = 3, Scanned = 2;
  };
  const TCase cases[] = {
      {0, 1, {"1", "2", "3", "N1", "N2"}},
      {1, 0, {"N1", "N2", "1", "2", "3"}},
      {1, 1, {"1", "N1", "N2", "2", "3"}},
      {2, 1, {"1", "2", "N1", "N2", "3"}},
      {2, 2, {"1", "2", "3", "N1", "N2"}},
      {2, -1, {"N1", "N2", "1", "2", "3"}},
      {1, 9, {"1", "2", "3", "N1", "N2"}},
      // More new pages than pages that move, and the other way round.
      {1, 1, {"1", "N1", "N2", "N3", "N4", "2"}, 2, 4},
      {1, 0, {"N1", "N2", "N3", "N4", "1", "2"}, 2, 4},
      {2, 0, {"1", "N1", "2", "3", "4", "5"}, 5, 1},
      {1, 4, {"1", "2", "3", "4", "N1", "5"}, 5, 1},
  };
  for (const TCase& c : cases) {
    TPlacement p(c.Pages, c.Scanned);
    const auto list = PlaceScannedPages(p.Pages, p.Scanned, c.ScanTo, c.Current);
    std::vector<std::string> names = p.Pages;
    names.insert(names.end(), p.Scanned.begin(), p.Scanned.end());
    EXPECT_EQ(list, names) << int(c.ScanTo) << " " << c.Current;
    EXPECT_EQ(p.Texts(list), c.Order) << int(c.ScanTo) << " " << c.Current;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(p.Folder.Path()), {}),
              c.Pages + c.Scanned);
  }
}

TEST(Placement, GoneFilesMissingPagesAndNoDocument) {
  {
    TPlacement p;
    std::filesystem::remove(p.Scanned[0]);
    const auto list = PlaceScannedPages(p.Pages, p.Scanned, 1, 0);
    EXPECT_EQ(p.Texts(list), (std::vector<std::string>{"N2", "1", "2", "3"}));
  }
  {
    TPlacement p;  // a missing page in the list: no page moves into a name without one
    std::vector<std::string> pages = {p.Pages[0], " ", p.Pages[2]};
    const auto list = PlaceScannedPages(pages, p.Scanned, 1, 0);
    EXPECT_EQ(p.Texts(list), (std::vector<std::string>{"1", "?", "3", "N1", "N2"}));
  }
  {
    TPlacement p;  // nothing shown before: the scanned pages are the document
    EXPECT_EQ(PlaceScannedPages({" "}, p.Scanned, 1, 0), p.Scanned);
    EXPECT_EQ(PlaceScannedPages({}, p.Scanned, 2, 0), p.Scanned);
  }
}

}  // namespace
}  // namespace corvinel
