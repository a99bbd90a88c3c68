// The QImage adapter: pages read as QImages keep the 1-bit convention, and QImages of every
// format the viewer makes are written as the TIFF layer writes bitmaps.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "platform/image/gui/QtBitmap.h"
#include "tests/support/TempFolder.h"

namespace corvinel::image {
namespace {

namespace fs = std::filesystem;

using TempDir = testing::TTempFolder;

// Bit 1 is black and the table {white, black}, whichever photometric the file had.
TEST(QtBitmap, BilevelPagesHaveOneColourTable) {
  TempDir dir;
  TBitmap ink(9, 3, TPixelFormat::Mono);
  ink.SetInk(2, 1);
  for (uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
    SCOPED_TRACE(photometric);
    const fs::path file = dir / ("p" + std::to_string(photometric) + ".tif");
    TTiffFile(file).AppendPage(ink, {.Photometric = photometric});
    const QImage page = ReadQImage(file, 0);
    ASSERT_EQ(page.format(), QImage::Format_Mono);
    EXPECT_EQ(page.colorTable(), (QVector<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}));
    EXPECT_EQ(page.pixelIndex(2, 1), 1);
    EXPECT_EQ(page.pixelIndex(3, 1), 0);
  }

  // A 1-bit image with the opposite table is flipped to the convention, not its bits copied.
  QImage odd(8, 1, QImage::Format_Mono);
  odd.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  odd.fill(0);  // all black
  const QImage fixed = ToBilevel(odd);
  EXPECT_EQ(fixed.pixelIndex(3, 0), 1);
  EXPECT_EQ(fixed.pixel(3, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(FromQImage(odd).Index(3, 0), 1u);
}

TEST(QtBitmap, WritersKeepEveryDepth) {
  TempDir dir;
  QImage palette(9, 4, QImage::Format_Indexed8);
  palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
  palette.fill(2);
  palette.setPixel(1, 1, 0);
  QImage grey(9, 4, QImage::Format_Grayscale8);
  for (int x = 0; x < 9; ++x) grey.setPixel(x, 0, qRgb(x * 17, x * 17, x * 17));
  QImage colour(9, 4, QImage::Format_RGB32);
  colour.fill(qRgb(10, 200, 30));
  QImage mono(9, 4, QImage::Format_Mono);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mono.fill(0);
  mono.setPixel(4, 2, 1);
  QImage greyColour(9, 4, QImage::Format_RGB32);  // colour format, grey content: stored grey
  greyColour.fill(qRgb(90, 90, 90));

  const fs::path file = dir / "out.tif";
  TTiffFile tiff(file);
  tiff.AppendPage(FromQImage(mono), {.Compression = TTiffCompression::Group3});
  tiff.AppendPage(FromQImage(grey), {.Compression = TTiffCompression::Deflate, .BitsPerSample = 4});
  tiff.AppendPage(FromQImage(palette), {.Compression = TTiffCompression::Lzw, .BitsPerSample = 4});
  tiff.AppendPage(FromQImage(colour), {.Compression = TTiffCompression::None});
  tiff.AppendPage(FromQImage(greyColour), {.Compression = TTiffCompression::Lzw});
  ASSERT_EQ(tiff.PageCount(), 5);
  EXPECT_EQ(ReadQImage(file, 0).pixelIndex(4, 2), 1);
  EXPECT_EQ(ReadQImage(file, 0).pixelIndex(3, 2), 0);
  EXPECT_EQ(tiff.PageInfo(1).BitsPerSample, 4);
  EXPECT_EQ(ReadQImage(file, 1).pixel(5, 0), qRgb(85, 85, 85));  // 4-bit grey keeps levels of 17
  EXPECT_EQ(tiff.PageInfo(2).Photometric, PHOTOMETRIC_PALETTE);
  EXPECT_EQ(ReadQImage(file, 2).pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(ReadQImage(file, 2).pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(ReadQImage(file, 3).pixel(8, 3), qRgb(10, 200, 30));
  EXPECT_EQ(tiff.PageInfo(4).SamplesPerPixel, 1);
  EXPECT_EQ(ReadQImage(file, 4).pixel(8, 3), qRgb(90, 90, 90));
}

}  // namespace
}  // namespace corvinel::image
