// The TIFF import into the file of the current page.
#include <gtest/gtest.h>

#include "imaging/scan/TiffImport.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using image::TBitmap;
using image::TPixelFormat;
using image::TTiffCompression;
using image::TTiffFile;
using testing::TTempFolder;

TBitmap Mono(uint32_t marks) {
  TBitmap page(48, 32, TPixelFormat::Mono);
  for (uint32_t x = 0; x < marks; ++x) page.SetInk(x, 1);
  return page;
}

TBitmap Grey(uint8_t value) {
  TBitmap page(20, 10, TPixelFormat::Grey8);
  page.Line(3)[4] = value;
  return page;
}

image::TTiffPageOptions At(TTiffCompression compression, double dpi) {
  image::TTiffPageOptions o;
  o.Compression = compression;
  o.XResolution = o.YResolution = dpi;
  return o;
}

struct TImport : ::testing::Test {
  TTempFolder Folder;
  std::string Target = (Folder / "D0000001.001").string();
  std::string Multi = (Folder / "multi.tif").string();
  std::string Colour = (Folder / "grey.tif").string();
  void SetUp() override {
    TTiffFile(Target).AppendPage(Mono(1), At(TTiffCompression::Group4, 200));
    for (uint32_t i = 2; i <= 4; ++i)
      TTiffFile(Multi).AppendPage(Mono(i), At(TTiffCompression::PackBits, 300));
    TTiffFile(Colour).AppendPage(Grey(77), At(TTiffCompression::None, 150));
  }
};

TEST_F(TImport, EveryPageOfEveryFileIsAppended) {
  std::vector<int> progress;
  const auto r =
      ImportTiffFiles({Multi, Colour}, {Target}, 0, [&](int p) { progress.push_back(p); });
  EXPECT_EQ(r.PagesAdded, 4);
  EXPECT_EQ(r.TargetPageCount, 5);
  EXPECT_TRUE(r.Failures.empty());
  EXPECT_EQ(progress, (std::vector<int>{50, 100}));
  const TTiffFile out(Target);
  ASSERT_EQ(out.PageCount(), 5);
  for (int i = 0; i < 4; ++i) {
    const auto info = out.PageInfo(i);
    EXPECT_EQ(info.Compression, TTiffCompression::Group4) << i;
    EXPECT_DOUBLE_EQ(info.XResolution, i == 0 ? 200 : 300);
    const TBitmap page = out.ReadPage(i);
    for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(page.Index(x, 1), x < uint32_t(i + 1)) << i;
  }
  EXPECT_EQ(out.PageInfo(4).Compression, TTiffCompression::Lzw);
  EXPECT_EQ(out.ReadPage(4).Pixel(4, 3), image::Rgb(77, 77, 77));
}

TEST_F(TImport, NoDocumentNoImport) {
  struct TCase {
    std::vector<std::string> Pages;
    int32_t Current;
  };
  const TCase cases[] = {{{}, 0}, {{" "}, 0}, {{"   "}, 0}, {{Target}, 1}, {{Target}, -1}};
  for (const TCase& c : cases) {
    try {
      ImportTiffFiles({Multi}, c.Pages, c.Current);
      ADD_FAILURE() << c.Pages.size() << " " << c.Current;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "There is no document to import the pages into.");
    }
  }
  EXPECT_EQ(TTiffFile(Target).PageCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(Folder / " "));
}

TEST_F(TImport, BrokenFileAddsNothingAndTheOthersGoIn) {
  const std::string broken = (Folder / "broken.tif").string();
  sys::WriteFileAtomic(broken, "II*\0garbage");
  const std::string cut = (Folder / "cut.tif").string();
  std::string bytes;
  ASSERT_TRUE(sys::ReadFile(Multi, bytes));
  sys::WriteFileAtomic(cut, bytes.substr(0, bytes.size() * 2 / 3));
  const auto r =
      ImportTiffFiles({broken, Colour, cut, (Folder / "none.tif").string()}, {Target}, 0);
  EXPECT_EQ(r.PagesAdded, 1);
  EXPECT_EQ(r.TargetPageCount, 2);
  EXPECT_EQ(r.Failures.size(), 3u);
  EXPECT_EQ(TTiffFile(Target).PageCount(), 2);
}

}  // namespace
}  // namespace corvinel
