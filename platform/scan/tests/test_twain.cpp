// The TWAIN path over SANE: the default source under the root, acquisition, the page writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/image/TiffFile.h"
#include "platform/scan/Twain.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel::scan {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;
using testing::TTempRoot;

// The temporary root must exist before the first call: the source is stored in the Windows folder
// under the root, and a fresh root has no default source yet.
TEST(TwainSource, DefaultSourceIsKeptInWinIniUnderTheRoot) {
  TTempRoot root;
  EXPECT_EQ(DefaultSource(), "");
  SetDefaultSource("test");
  EXPECT_EQ(DefaultSource(), "test");
  std::string text;
  ASSERT_TRUE(sys::ReadFile(sys::WindowsFolder() / "win.ini", text));
  EXPECT_NE(text.find("[Twain]"), std::string::npos);
  EXPECT_NE(text.find("Default Source=test"), std::string::npos);
}

// An entry ending in .ds, in either case, loses its folders and that last extension only, so
// Name.With.Dots.DS keeps its inner dots. Anything else is taken as a SANE device name and passes
// unchanged, colon included.
TEST(TwainSource, EntryNamesItsDevice) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\WINDOWS\\twain_32\\vendor\\scanner.ds", "scanner"},
      {"C:\\WINDOWS\\TWAIN_32\\x\\Name.With.Dots.DS", "Name.With.Dots"},
      {"test", "test"},
      {"pixma:04A91234_ABCD", "pixma:04A91234_ABCD"},
  };
  for (const auto& [entry, device] : cases) EXPECT_EQ(SourceDevice(entry), device) << entry;
  // No entry: the first device SANE finds, or a clear error without one.
  const auto names = DeviceNames();
  // An empty entry and "None" mean the same. Which branch runs depends on whether SANE finds a
  // device on the machine, so both outcomes are checked.
  for (const std::string entry : {"", "None"}) {
    if (names.empty()) EXPECT_THROW(SourceDevice(entry), Exception);
    else EXPECT_EQ(SourceDevice(entry), names.front());
  }
}

struct TAcquireCase {
  unsigned Flags;
  int PageCount;
  int StopAfter;  // the callback answers false at this page (0: never)
  int Pages;
};

TEST(TwainAcquire, PageCountsFromFeederAndFlatbed) {
  // The smallest bound wins: 20 pages asked of a feeder holding ten give 10, and a callback that
  // stops at page 2 ends an unlimited run there.
  const TAcquireCase cases[] = {
      {kAcquireUseAdf, -1, 0, 10},  // all: until the feeder is empty
      {kAcquireUseAdf, 4, 0, 4},
      {kAcquireUseAdf, 20, 0, 10},
      {0, -1, 0, 1},  // all from the flatbed: its one sheet
      {0, 3, 0, 3},
      {kAcquireUseAdf, -1, 2, 2},
  };
  for (const TAcquireCase& c : cases) {
    TAcquireSettings s;
    s.Source = "test";
    s.Flags = c.Flags;
    s.PageCount = c.PageCount;
    s.Dpi = 25;
    int seen = 0;
    const int got = Acquire(s, [&](image::TBitmap& page) {
      EXPECT_TRUE(page.IsBilevel());
      // The first page makes seen 1, so a StopAfter of 0 never matches and the scan goes on.
      return ++seen != c.StopAfter;
    });
    // The page at which the callback answers false still counts: in the last case both got and
    // seen are 2.
    EXPECT_EQ(got, c.Pages) << c.Flags << " " << c.PageCount;
    EXPECT_EQ(seen, c.Pages);
  }
}

TEST(TwainAcquire, UserInterfaceRunsFirstAndMayCancel) {
  TAcquireSettings s;
  s.Source = "test";
  s.Flags = kAcquireShowUI;
  s.Dpi = 25;
  int pages = 0;
  // The comma expression counts the page and then answers true, which asks for the next one.
  const auto count = [&](image::TBitmap&) { return ++pages, true; };
  // When the user interface answers false, nothing is scanned: the result is 0 and the page
  // callback is not called.
  EXPECT_EQ(Acquire(s, count, [](TSaneDevice&) { return false; }), 0);
  EXPECT_EQ(pages, 0);
  bool white = false;
  EXPECT_EQ(Acquire(
                s,
                [&](image::TBitmap& page) {
                  // Ink is 1, so index 0 is white. The device's default picture is solid black, so
                  // a white pixel proves that the option set in the user interface reached the
                  // scan.
                  white = page.Index(0, 0) == 0;
                  return true;
                },
                [](TSaneDevice& d) {
                  d.SetOption("test-picture", "Solid white");
                  return true;
                }),
            1);
  EXPECT_TRUE(white);
  s.Source = "no-such-backend:x";
  EXPECT_THROW(Acquire(s, count), Exception);
}

TEST(TwainWriter, CompressionDepthAndAppend) {
  TTempFolder folder;
  const fs::path file = folder / "scan.tif";
  image::TBitmap mono(40, 30, image::TPixelFormat::Mono);
  mono.SetInk(3, 4);
  image::TBitmap colour(40, 30, image::TPixelFormat::Rgb888);
  // Rgb888 takes three bytes a pixel, so pixel 5 starts at byte 3 * 5 = 15.
  std::fill_n(colour.Line(2) + 15, 3, uint8_t(17));  // pixel (5, 2) dark grey
  colour.Line(7)[0] = 200;                           // pixel (0, 7) red

  WriteTiffPage(file, mono, image::TTiffCompression::Group4, true, 300);  // no file yet
  // Append is true, so this becomes the second page and the first keeps its own compression and
  // depth: both are set per page, not per file.
  WriteTiffPage(file, colour, image::TTiffCompression::PackBits, true, 300);
  const image::TTiffFile tiff(file);
  ASSERT_EQ(tiff.PageCount(), 2);
  EXPECT_EQ(tiff.PageInfo(0).Compression, image::TTiffCompression::Group4);
  EXPECT_EQ(tiff.PageInfo(0).BitsPerPixel(), 1);
  EXPECT_TRUE(tiff.ReadPage(0).Index(3, 4));
  EXPECT_EQ(tiff.PageInfo(1).Compression, image::TTiffCompression::PackBits);
  EXPECT_EQ(tiff.PageInfo(1).BitsPerPixel(), 24);
  EXPECT_EQ(tiff.ReadPage(1).Pixel(5, 2), image::Rgb(17, 17, 17));
  EXPECT_EQ(tiff.ReadPage(1).Pixel(0, 7), image::Rgb(200, 0, 0));

  // A page of grey pixels only is still written in colour, in either form the device gives.
  image::TBitmap greyRgb(40, 30, image::TPixelFormat::Rgb888);
  std::fill_n(greyRgb.Line(2) + 15, 3, uint8_t(17));
  image::TBitmap grey8(40, 30, image::TPixelFormat::Grey8);
  // Grey8 takes one byte a pixel, so index 5 is the same pixel as byte 15 of the colour page.
  grey8.Line(2)[5] = 17;
  for (const image::TBitmap* grey : {&greyRgb, &grey8}) {
    // With append false each pass replaces the file, so page 0 is the page just written and not
    // one left by the pass before.
    WriteTiffPage(file, *grey, image::TTiffCompression::PackBits, false, 300);
    const image::TTiffFile written(file);
    EXPECT_EQ(written.PageInfo(0).Compression, image::TTiffCompression::PackBits);
    EXPECT_EQ(written.PageInfo(0).BitsPerPixel(), 24);
    EXPECT_EQ(written.ReadPage(0).Pixel(5, 2), image::Rgb(17, 17, 17));
  }

  // The loop left one page in the file, so appending by mistake would give 2 here.
  WriteTiffPage(file, mono, image::TTiffCompression::Group4, false, 300);  // replaces
  EXPECT_EQ(image::TTiffFile(file).PageCount(), 1);
}

}  // namespace
}  // namespace corvinel::scan
