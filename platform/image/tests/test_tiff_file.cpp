// TIFF pages: every depth and compression read back pixel for pixel, the 1-bit convention,
// write-back in place, page moves, and hostile files. No GUI library: pages are TBitmaps.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "tests/support/TempFolder.h"

namespace corvinel::image {
namespace {

namespace fs = std::filesystem;

using TempDir = testing::TTempFolder;

// The truth every written file is compared with: a pattern of ink, grey levels or colours.
bool Ink(int x, int y) { return (x * 3 + y * 5) % 7 < 3; }
// Values cycle through 0 to levels - 1, so a page wide enough uses the whole range of its depth.
// With 16 levels, (5, 1) gives (35 + 3) % 16 = 6. Coordinates must not be negative, or the
// remainder could be.
int Level(int x, int y, int levels) { return (x * 7 + y * 3) % levels; }

// How a test page is laid out in the file.
struct RawPage {
  // The default sides divide evenly by nothing the layouts use: 37 one-bit pixels fill four bytes
  // and 5 bits of a fifth, and 23 rows in strips of 5 leave a last strip of 3.
  uint32_t width = 37, height = 23;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t compression = COMPRESSION_NONE;
  bool tiled = false;
  // Zero means that the page gets no resolution tags at all. WriteDirectory looks at xres alone to
  // decide, so set both or neither.
  float xres = 0, yres = 0;
};

// The colour a test page has at (x, y), as a reader must give it back.
uint32_t Expected(const RawPage& p, int x, int y) {
  // The photometric plays no part here beyond ruling out palettes: ink is black for both bilevel
  // kinds, because RowSamples has already inverted the stored bit where the file needs it.
  if (p.bits == 1 && p.photometric != PHOTOMETRIC_PALETTE)
    return Ink(x, y) ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
  if (p.photometric == PHOTOMETRIC_PALETTE) {
    // The three formulas must stay the same as those that fill the colour map in WriteDirectory.
    // Entry 5, for example, is (65, 220, 145) in both places.
    const int i = Level(x, y, 1 << p.bits);
    return Rgb(i * 13 % 256, 255 - i * 7 % 256, i * 29 % 256);
  }
  if (p.samples == 1) {
    // A grey level is stretched to 0..255. At 4 bits max is 15, so level 5 becomes 5 * 255 / 15 =
    // 85; at 8 bits max is 255 and the level stays as it is.
    const int max = (1 << p.bits) - 1;
    const int v = Level(x, y, max + 1) * 255 / max;
    return Rgb(v, v, v);
  }
  // Each channel follows a different slope, so swapped channels or swapped coordinates show up as
  // wrong pixels.
  return Rgb(x * 5 % 256, y * 9 % 256, (x + y) * 3 % 256);
}

// The file's sample values for one row.
std::vector<uint8_t> RowSamples(const RawPage& p, int y) {
  // One byte per sample, whatever the depth: PackRow squeezes the values together later for depths
  // below 8. An RGB row therefore has three entries per pixel, the others one.
  std::vector<uint8_t> v;
  for (int x = 0; x < int(p.width); ++x) {
    if (p.bits == 1 && p.photometric != PHOTOMETRIC_PALETTE) {
      const bool ink = Ink(x, y);
      // The same ink is stored as 1 when white is zero and as 0 when black is zero. That makes the
      // two files differ in their bits but not in the picture.
      v.push_back(p.photometric == PHOTOMETRIC_MINISWHITE ? ink : !ink);
    } else if (p.photometric == PHOTOMETRIC_PALETTE || p.samples == 1) {
      // The raw level goes into the file, not the colour: the reader has to apply the palette or
      // the grey stretch itself to arrive at Expected.
      v.push_back(uint8_t(Level(x, y, 1 << p.bits)));
    } else {
      // Colour samples come straight from Expected, in red, green, blue order, so file and
      // expectation cannot drift apart.
      const uint32_t c = Expected(p, x, y);
      v.push_back(uint8_t(Red(c)));
      v.push_back(uint8_t(Green(c)));
      v.push_back(uint8_t(Blue(c)));
    }
  }
  return v;
}

// Packs values into bytes with the first one in the highest bits, the order TIFF uses by default.
// The depth must divide 8, since a value is not split over two bytes, and a value must fit its
// depth or it would spill into its neighbour.
std::vector<uint8_t> PackRow(const std::vector<uint8_t>& values, int bits) {
  // The size is rounded up to whole bytes plus one spare: 37 one-bit values give (37 + 7) / 8 + 1
  // = 6. The bytes must start at zero because the values are ORed in.
  std::vector<uint8_t> out((values.size() * bits + 7) / 8 + 1, 0);
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t bit = i * bits;
    // At 4 bits, value 2 starts at bit 8 and is shifted by 4 into the high half of byte 1; value 3
    // starts at bit 12 and is shifted by 0 into the low half.
    out[bit / 8] |= uint8_t(values[i] << (8 - bits - bit % 8));
  }
  return out;
}

// Writes one page, tags first and then data, to an open file. It returns void because the ASSERT
// macros return from the function they stand in; a failure ends this page but not the caller.
void WriteDirectory(TIFF* tif, const RawPage& p) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  // Depth, samples, compression and layout have to be set before the first strip or tile is
  // written, because libtiff works out its buffer sizes and picks its encoder from them.
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (p.xres > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.xres);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.yres);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  if (p.photometric == PHOTOMETRIC_PALETTE) {
    // libtiff reads 1 << bits entries from each of the three arrays, so they must be exactly as
    // long as the depth demands: 16 entries at 4 bits, 256 at 8.
    std::vector<uint16_t> r(1 << p.bits), g(1 << p.bits), b(1 << p.bits);
    for (int i = 0; i < (1 << p.bits); ++i) {
      const uint32_t c = Rgb(i * 13 % 256, 255 - i * 7 % 256, i * 29 % 256);
      // A TIFF colour map holds 16-bit values. Multiplying by 257 repeats the byte in both halves,
      // so 255 becomes 65535 and the high byte gives the 8-bit value back unchanged.
      r[i] = uint16_t(Red(c) * 257);
      g[i] = uint16_t(Green(c) * 257);
      b[i] = uint16_t(Blue(c) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  if (p.tiled) {
    // TIFF wants tile sides that are multiples of 16. With the smallest size, a 40 x 35 page needs
    // 3 x 3 tiles, and the right and bottom ones are partly outside the page.
    const uint32_t tw = 16, th = 16;
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
    const size_t bpp = p.samples;  // 8-bit samples only
    std::vector<uint8_t> tile(tw * th * bpp);
    for (uint32_t ty = 0; ty < p.height; ty += th)
      for (uint32_t tx = 0; tx < p.width; tx += tw) {
        // The buffer is reused, and tiles at the edge are stored full size. Without clearing,
        // their part outside the page would hold pixels of the tile before.
        std::fill(tile.begin(), tile.end(), 0);
        // The loops stop at the page's edge: for a height of 35 the last row of tiles starts at 32
        // and copies rows 32 to 34. The position in the tile is relative to (tx, ty), while the
        // row is indexed by page column.
        for (uint32_t y = ty; y < std::min(p.height, ty + th); ++y) {
          const auto row = RowSamples(p, int(y));
          for (uint32_t x = tx; x < std::min(p.width, tx + tw); ++x)
            for (size_t s = 0; s < bpp; ++s)
              tile[((y - ty) * tw + (x - tx)) * bpp + s] = row[x * bpp + s];
        }
        // libtiff finds the tile from the pixel coordinates given, so tx and ty are the tile's
        // corner and not its number.
        ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
      }
  } else {
    // Group 4 pages are one strip, so a reader meets a strip as tall as the page; the rest have
    // strips of 5 rows, which makes it cross strip borders. Case names in the tests below rely on
    // this split.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.compression == COMPRESSION_CCITTFAX4 ? p.height : 5);
    for (uint32_t y = 0; y < p.height; ++y) {
      auto row = RowSamples(p, int(y));
      // At 8 bits a sample already is one byte, for grey, palette and RGB alike, so only lower
      // depths need packing.
      auto packed = p.bits == 8 ? row : PackRow(row, p.bits);
      ASSERT_GE(TIFFWriteScanline(tif, packed.data(), y, 0), 0);
    }
  }
  // This ends the page and leaves libtiff with a fresh directory, which is why the function sets
  // the full set of tags again for the next page.
  ASSERT_TRUE(TIFFWriteDirectory(tif));
}

// Writes the pages with libtiff directly, not with TTiffFile, so that reading is tested against
// files its own writer did not make. An existing file is emptied first, which lets the tests use
// one name for case after case.
void WriteRaw(const fs::path& file, const std::vector<RawPage>& pages) {
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  for (const auto& p : pages) WriteDirectory(tif, p);
  TIFFClose(tif);
}

// Compares by colour and not by stored bits, so it works for bitmaps of every depth. Use
// ExpectSameBitmap where the bits and the palette matter too.
void ExpectPixels(const TBitmap& image, const RawPage& p) {
  ASSERT_EQ(image.Width(), p.width);
  ASSERT_EQ(image.Height(), p.height);
  // Mismatches are counted and reported once; a page read wrongly would otherwise give a failure
  // for hundreds of pixels.
  int wrong = 0;
  for (uint32_t y = 0; y < image.Height(); ++y)
    for (uint32_t x = 0; x < image.Width(); ++x)
      if (image.Pixel(x, y) != Expected(p, int(x), int(y))) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// Every pixel of a 1-bit page flipped.
void InvertBits(TBitmap& image) {
  // For 1-bit bitmaps only: a pixel without ink (index 0) gets ink, and one with ink loses it.
  // Calling it twice gives the page back.
  for (uint32_t y = 0; y < image.Height(); ++y)
    for (uint32_t x = 0; x < image.Width(); ++x) image.SetInk(x, y, image.Index(x, y) == 0);
}

// Each case is written by libtiff, read through TTiffFile and compared with the pattern, so an
// error common to the class's own reading and writing cannot hide.
TEST(TiffFile, ReadsEveryDepthPhotometricAndCompression) {
  const struct Case {
    const char* name;
    RawPage page;
  } cases[] = {
      {"bilevel G4", {.compression = COMPRESSION_CCITTFAX4}},
      {"bilevel G3", {.compression = COMPRESSION_CCITTFAX3}},
      {"bilevel PackBits", {.compression = COMPRESSION_PACKBITS}},
      {"bilevel LZW", {.compression = COMPRESSION_LZW}},
      {"bilevel none", {}},
      {"bilevel black is zero", {.photometric = PHOTOMETRIC_MINISBLACK}},
      {"grey 4-bit LZW",
       {.bits = 4, .photometric = PHOTOMETRIC_MINISBLACK, .compression = COMPRESSION_LZW}},
      {"grey 8-bit PackBits",
       {.bits = 8, .photometric = PHOTOMETRIC_MINISBLACK, .compression = COMPRESSION_PACKBITS}},
      {"grey 8-bit Deflate",
       {.bits = 8,
        .photometric = PHOTOMETRIC_MINISBLACK,
        .compression = COMPRESSION_ADOBE_DEFLATE}},
      {"palette 4-bit", {.bits = 4, .photometric = PHOTOMETRIC_PALETTE}},
      {"palette 8-bit LZW",
       {.bits = 8, .photometric = PHOTOMETRIC_PALETTE, .compression = COMPRESSION_LZW}},
      {"RGB 24-bit none", {.bits = 8, .samples = 3, .photometric = PHOTOMETRIC_RGB}},
      {"RGB 24-bit LZW",
       {.bits = 8, .samples = 3, .photometric = PHOTOMETRIC_RGB, .compression = COMPRESSION_LZW}},
      {"RGB 24-bit tiled",
       {.width = 40,
        .height = 35,
        .bits = 8,
        .samples = 3,
        .photometric = PHOTOMETRIC_RGB,
        .tiled = true}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "page.tif";
    WriteRaw(file, {c.page});
    TTiffFile tiff(file);
    ASSERT_EQ(tiff.PageCount(), 1);
    const TBitmap image = tiff.ReadPage(0);
    ExpectPixels(image, c.page);
    // The enumerators are compared by number with libtiff's constants, so for the kinds listed
    // here they must keep the values of the TIFF tag.
    EXPECT_EQ(uint16_t(tiff.PageInfo(0).Compression), c.page.compression);
    if (c.page.bits == 1) {
      // Colours alone would not tell a 1-bit bitmap from a wider one that shows the same black and
      // white, so the format is checked apart.
      EXPECT_EQ(image.Format(), TPixelFormat::Mono);
    }
  }
}

// The lines a reader decodes into memory of the caller's, as one bitmap; the memory is taken
// when the first line is asked for, once the page's size has been checked.
TBitmap ReadLines(TTiffPageReader& reader) {
  // Works for bilevel pages alone, since the memory handed out is a 1-bit line; for other pages
  // the reader throws. The bitmap must outlive the call, because the reader writes through the
  // pointers it is given.
  TBitmap image;
  reader.ReadLines([&](uint32_t y) {
    if (y == 0) image = TBitmap(reader.Info().Width, reader.Info().Height, TPixelFormat::Mono);
    return image.Line(y);
  });
  return image;
}

// Stricter than ExpectPixels: whole lines are compared, including the unused bits at their end. At
// a width of 13 the last 3 bits of the second byte must agree as well.
void ExpectSameBitmap(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  ASSERT_EQ(a.Format(), b.Format());
  EXPECT_EQ(a.Palette, b.Palette);
  for (uint32_t y = 0; y < a.Height(); ++y)
    ASSERT_EQ(std::memcmp(a.Line(y), b.Line(y), a.BytesPerLine()), 0) << "line " << y;
}

// The viewer reads a page through one open; what it gets is what the three calls give.
TEST(TiffFile, OneOpenGivesWhatCountInfoAndReadGive) {
  // The flag chooses the road: pages marked true are decoded line by line into the caller's
  // memory, the others are read as a whole bitmap and must refuse the line road.
  const struct Case {
    const char* name;
    RawPage page;
    bool bilevel;
  } cases[] = {
      {"bilevel G4, one strip",
       {.width = 203, .height = 61, .compression = COMPRESSION_CCITTFAX4},
       true},
      {"bilevel PackBits, strips of 5 lines",
       {.width = 64, .compression = COMPRESSION_PACKBITS},
       true},
      {"bilevel LZW, black is zero",
       {.photometric = PHOTOMETRIC_MINISBLACK,
        .compression = COMPRESSION_LZW,
        .xres = 300,
        .yres = 300},
       true},
      {"bilevel G3, odd width", {.width = 13, .compression = COMPRESSION_CCITTFAX3}, true},
      {"grey 4-bit", {.bits = 4, .photometric = PHOTOMETRIC_MINISBLACK}, false},
      {"palette 4-bit", {.bits = 4, .photometric = PHOTOMETRIC_PALETTE}, false},
      {"RGB 24-bit tiled",
       {.width = 40,
        .height = 35,
        .bits = 8,
        .samples = 3,
        .photometric = PHOTOMETRIC_RGB,
        .tiled = true},
       false},
  };
  std::vector<RawPage> pages;
  // The pages go into one file in the order of the cases, so the index of a case is also its page
  // number, and later pages are reached past others of another depth and layout.
  for (const auto& c : cases) pages.push_back(c.page);
  TempDir dir;
  const fs::path file = dir / "pages.tif";
  WriteRaw(file, pages);
  const TTiffFile tiff(file);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].name);
    TTiffPageReader reader(file, i);
    EXPECT_EQ(reader.PageCount(), tiff.PageCount());
    const TTiffPageInfo info = tiff.PageInfo(i);
    EXPECT_EQ(reader.Info().Width, info.Width);
    EXPECT_EQ(reader.Info().Height, info.Height);
    EXPECT_EQ(reader.Info().BitsPerSample, info.BitsPerSample);
    EXPECT_EQ(reader.Info().Photometric, info.Photometric);
    EXPECT_EQ(reader.Info().Compression, info.Compression);
    EXPECT_EQ(reader.Info().XResolution, info.XResolution);
    ASSERT_EQ(reader.Bilevel(), cases[i].bilevel);
    const TBitmap expected = tiff.ReadPage(i);
    // The reference is itself checked against the pattern first. Without this, two roads that go
    // wrong in the same way would still agree.
    ExpectPixels(expected, cases[i].page);
    ExpectSameBitmap(cases[i].bilevel ? ReadLines(reader) : reader.Read(), expected);
    if (!cases[i].bilevel) {
      // A page that is not bilevel has no 1-bit lines to give, so the reader must throw and not
      // fill the memory with samples of another depth.
      EXPECT_THROW(ReadLines(reader), Exception);
    }
  }
  // A file of many megabytes is not read whole first: the same pages all the same.
  const fs::path large = dir / "large.tif";
  // Uncompressed, this page takes 1300 x 1200 x 3 = 4,680,000 bytes, which is above the 4,194,304
  // that the test asks for below.
  const RawPage colour{
      .width = 1300, .height = 1200, .bits = 8, .samples = 3, .photometric = PHOTOMETRIC_RGB};
  // The small fax page comes second, so its data and directory lie beyond the large page's pixels.
  WriteRaw(large, {colour, cases[0].page});
  ASSERT_GT(fs::file_size(large), 4u << 20);
  for (int i = 0; i < 2; ++i) {
    TTiffPageReader big(large, i);
    EXPECT_EQ(big.PageCount(), 2);
    ExpectSameBitmap(i == 0 ? big.Read() : ReadLines(big), TTiffFile(large).ReadPage(i));
  }

  // No memory for the lines: the file's out-of-memory failure, not a crash.
  TTiffPageReader reader(file, 0);
  try {
    // A null pointer from the callback is how a caller says that it has no memory for a line. The
    // reader must turn it into an exception and not write through it.
    reader.ReadLines([](uint32_t) -> uint8_t* { return nullptr; });
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "TIFF file " + file.string() + ": out of memory");
  }
}

// Both photometrics of the same ink give the same bits: 1 is black.
TEST(TiffFile, OneBilevelConvention) {
  TempDir dir;
  // The two files hold opposite bits for the same ink, as RowSamples inverts them for the second.
  // A reader that passed the bits through would fail on one of the two.
  WriteRaw(dir / "w.tif", {{.photometric = PHOTOMETRIC_MINISWHITE}});
  WriteRaw(dir / "b.tif", {{.photometric = PHOTOMETRIC_MINISBLACK}});
  const TBitmap w = TTiffFile(dir / "w.tif").ReadPage(0);
  const TBitmap b = TTiffFile(dir / "b.tif").ReadPage(0);
  ASSERT_EQ(w.Format(), TPixelFormat::Mono);
  EXPECT_EQ(b.Format(), TPixelFormat::Mono);
  for (uint32_t y = 0; y < w.Height(); ++y)
    for (uint32_t x = 0; x < w.Width(); ++x) {
      ASSERT_EQ(w.Index(x, y), Ink(int(x), int(y)) ? 1u : 0u);
      ASSERT_EQ(b.Index(x, y), w.Index(x, y));
      ASSERT_EQ(w.Pixel(x, y), Ink(int(x), int(y)) ? Rgb(0, 0, 0) : Rgb(255, 255, 255));
    }

  // Grey and colour made bilevel: dark is ink, light is paper.
  TBitmap grey(4, 1, TPixelFormat::Grey8);
  // The two values sit on either side of the threshold: 127 must become ink and 128 paper. Pixels
  // 0 and 3 are not set, and the expected result counts on them being light in a new grey bitmap.
  grey.Line(0)[1] = 127;
  grey.Line(0)[2] = 128;
  TBitmap colour(2, 1, TPixelFormat::Rgb888);
  // At three bytes a pixel, bytes 3 to 5 are the second pixel, made white here. The first is left
  // as created and is expected to count as dark.
  colour.Line(0)[3] = colour.Line(0)[4] = colour.Line(0)[5] = 255;
  const TBitmap g = ToBilevel(grey), c = ToBilevel(colour);
  EXPECT_EQ((std::vector<unsigned>{g.Index(0, 0), g.Index(1, 0), g.Index(2, 0), g.Index(3, 0)}),
            (std::vector<unsigned>{0, 1, 0, 0}));
  EXPECT_EQ((std::vector<unsigned>{c.Index(0, 0), c.Index(1, 0)}), (std::vector<unsigned>{1, 0}));
}

TEST(TiffFile, WriteBackKeepsCompressionAndResolutionOfEveryPage) {
  TempDir dir;
  const fs::path file = dir / "doc.tif";
  // The first page has different resolutions across and down, so exchanged values would be
  // noticed, and each page has its own compression, so settings taken from the wrong page would be
  // too.
  const std::vector<RawPage> pages = {
      {.compression = COMPRESSION_CCITTFAX4, .xres = 200, .yres = 100},
      {.bits = 8,
       .photometric = PHOTOMETRIC_MINISBLACK,
       .compression = COMPRESSION_LZW,
       .xres = 300,
       .yres = 300},
      {.bits = 8,
       .samples = 3,
       .photometric = PHOTOMETRIC_RGB,
       .compression = COMPRESSION_PACKBITS,
       .xres = 72,
       .yres = 72},
  };
  WriteRaw(file, pages);
  TTiffFile tiff(file);
  TBitmap edited = tiff.ReadPage(0);
  InvertBits(edited);
  // No compression is given, so the page's own must be used again; the loop below expects Group 4
  // and 200 x 100 dpi from page 0 after it was rewritten.
  tiff.WritePage(0, edited);

  ASSERT_EQ(tiff.PageCount(), 3);
  const TBitmap back = tiff.ReadPage(0);
  EXPECT_EQ(back.Format(), TPixelFormat::Mono);
  EXPECT_EQ(back.Index(0, 0), Ink(0, 0) ? 0u : 1u);  // inverted
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TTiffPageInfo info = tiff.PageInfo(i);
    EXPECT_EQ(uint16_t(info.Compression), pages[i].compression);
    EXPECT_FLOAT_EQ(float(info.XResolution), pages[i].xres);
    EXPECT_FLOAT_EQ(float(info.YResolution), pages[i].yres);
    EXPECT_EQ(info.ResolutionUnit, RESUNIT_INCH);
    // Page 0 is left out because its pixels were inverted and no longer match the pattern.
    if (i > 0) ExpectPixels(tiff.ReadPage(i), pages[i]);
  }

  // A grey image written over a fax page cannot stay G4: it becomes PackBits, keeping the dpi.
  tiff.WritePage(0, TBitmap(10, 10, TPixelFormat::Grey8));
  EXPECT_EQ(tiff.PageInfo(0).Compression, TTiffCompression::PackBits);
  EXPECT_FLOAT_EQ(float(tiff.PageInfo(0).XResolution), 200);
  // The caller's compression wins when given.
  tiff.WritePage(2, tiff.ReadPage(2), TTiffCompression::Lzw);
  EXPECT_EQ(tiff.PageInfo(2).Compression, TTiffCompression::Lzw);
  ExpectPixels(tiff.ReadPage(2), pages[2]);
}

// The compressed data of every strip or tile of a page, as the file holds it.
std::vector<std::vector<uint8_t>> RawData(const fs::path& file, int page) {
  // The pieces are read without decoding, so comparing them before and after an edit tells a
  // copied page from one that was decoded and encoded again, even if both show the same pixels.
  std::vector<std::vector<uint8_t>> pieces;
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded by
  // EXPECT and the function leaves by hand before libtiff is given a null handle.
  if (!tif) return pieces;
  EXPECT_TRUE(TIFFSetDirectory(tif, tdir_t(page)));
  const bool tiled = TIFFIsTiled(tif);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (uint32_t n = 0; n < count; ++n) {
    // One megabyte is far more than a piece of these pages needs: a full 16 x 16 RGB tile is 768
    // bytes before compression. libtiff reads no more than the size passed, so a larger piece
    // would come back cut.
    std::vector<uint8_t> piece(1 << 20);
    const tmsize_t got = tiled ? TIFFReadRawTile(tif, n, piece.data(), tmsize_t(piece.size()))
                               : TIFFReadRawStrip(tif, n, piece.data(), tmsize_t(piece.size()));
    EXPECT_GT(got, 0);
    // libtiff returns -1 on failure; as a size that would be enormous, so it is raised to 0 and
    // the piece becomes empty.
    piece.resize(size_t(std::max<tmsize_t>(got, 0)));
    pieces.push_back(std::move(piece));
  }
  TIFFClose(tif);
  return pieces;
}

TEST(TiffFile, ReplacingAPageCopiesEveryOtherPageAsItStands) {
  TempDir dir;
  const fs::path file = dir / "doc.tif";
  // The JPEG page is the telling one: JPEG loses detail, so encoding it again would be likely to
  // change its data. The others add tiles, a palette and both fax kinds.
  const std::vector<RawPage> pages = {
      {.bits = 8,
       .samples = 3,
       .photometric = PHOTOMETRIC_RGB,
       .compression = COMPRESSION_JPEG,
       .tiled = true,
       .xres = 150,
       .yres = 150},
      {.compression = COMPRESSION_CCITTFAX4, .xres = 200, .yres = 100},
      {.bits = 4, .photometric = PHOTOMETRIC_PALETTE, .compression = COMPRESSION_PACKBITS},
      {.compression = COMPRESSION_CCITTFAX3, .xres = 204, .yres = 98},
      {.bits = 8, .samples = 3, .photometric = PHOTOMETRIC_RGB, .tiled = true},
  };
  WriteRaw(file, pages);
  std::vector<std::vector<std::vector<uint8_t>>> before;
  for (int i = 0; i < int(pages.size()); ++i) before.push_back(RawData(file, i));
  TTiffFile tiff(file);
  // Lossy compression keeps the page from matching the pattern exactly, so the pixels decoded
  // before the edit serve as the reference.
  const TBitmap jpeg = tiff.ReadPage(0);

  TBitmap edited = tiff.ReadPage(1);
  InvertBits(edited);
  tiff.ReplacePage(1, edited, TTiffCompression::Group4);

  ASSERT_EQ(tiff.PageCount(), 5);
  const TBitmap back = tiff.ReadPage(1);
  EXPECT_EQ(back.Index(0, 0), Ink(0, 0) ? 0u : 1u);  // inverted
  EXPECT_EQ(tiff.PageInfo(1).Compression, TTiffCompression::Group4);
  EXPECT_FLOAT_EQ(float(tiff.PageInfo(1).XResolution), 200);
  for (int i : {0, 2, 3, 4}) {
    SCOPED_TRACE(i);
    const TTiffPageInfo info = tiff.PageInfo(i);
    EXPECT_EQ(uint16_t(info.Compression), pages[i].compression);
    EXPECT_EQ(info.BitsPerSample, pages[i].bits);
    EXPECT_FLOAT_EQ(float(info.XResolution), pages[i].xres);
    EXPECT_FLOAT_EQ(float(info.YResolution), pages[i].yres);
    // The compressed bytes must be identical, not merely decode to the same picture.
    EXPECT_TRUE(RawData(file, i) == before[size_t(i)]);
    if (i > 0) ExpectPixels(tiff.ReadPage(i), pages[i]);
  }
  // JPEG in TIFF can keep its tables in a tag apart from the tiles. Equal tile data would not show
  // that tag missing, so the page is decoded once more and compared.
  const TBitmap jpegAfter = tiff.ReadPage(0);
  for (uint32_t y = 0; y < jpeg.Height(); ++y)
    for (uint32_t x = 0; x < jpeg.Width(); ++x)
      ASSERT_EQ(jpegAfter.Pixel(x, y), jpeg.Pixel(x, y)) << x << "," << y;

  // A page out of range changes nothing.
  const std::vector<std::vector<uint8_t>> g4 = RawData(file, 1);
  // With five pages the last index is 4, so 5 is the first one out of range.
  EXPECT_THROW(tiff.ReplacePage(5, edited, TTiffCompression::Group4), Exception);
  EXPECT_TRUE(RawData(file, 1) == g4);
  // The folder holds the document and nothing else, so neither the replacement nor the refused one
  // left a temporary behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(TiffFile, WritersKeepEveryDepth) {
  TempDir dir;
  TBitmap palette(9, 4, TPixelFormat::Indexed8);
  // Every pixel is set to index 2, blue, except (1, 1), which gets index 0, red. The checks at the
  // end read one of each, so a palette in the wrong order would be caught.
  palette.Palette = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
  for (uint32_t y = 0; y < 4; ++y) std::memset(palette.Line(y), 2, 9);
  palette.Line(1)[1] = 0;
  TBitmap grey(9, 4, TPixelFormat::Grey8);
  // Steps of 17 are what 4 bits can hold without loss, since 255 / 15 = 17. Column 5 is 85, stored
  // as level 5 and read back as 5 * 17 = 85.
  for (int x = 0; x < 9; ++x) grey.Line(0)[x] = uint8_t(x * 17);
  TBitmap colour(9, 4, TPixelFormat::Rgb888);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 9; ++x) {
      colour.Line(y)[x * 3] = 10;
      colour.Line(y)[x * 3 + 1] = 200;
      colour.Line(y)[x * 3 + 2] = 30;
    }
  TBitmap mono(9, 4, TPixelFormat::Mono);
  mono.SetInk(4, 2);

  const fs::path file = dir / "out.tif";
  TTiffFile tiff(file);
  tiff.AppendPage(mono, {.Compression = TTiffCompression::Group3});
  tiff.AppendPage(grey, {.Compression = TTiffCompression::Deflate, .BitsPerSample = 4});
  tiff.AppendPage(palette, {.Compression = TTiffCompression::Lzw, .BitsPerSample = 4});
  tiff.AppendPage(colour, {.Compression = TTiffCompression::None});
  ASSERT_EQ(tiff.PageCount(), 4);
  EXPECT_EQ(tiff.ReadPage(0).Index(4, 2), 1u);
  // The neighbour of the ink pixel must stay white, which catches a row shifted by one bit.
  EXPECT_EQ(tiff.ReadPage(0).Index(3, 2), 0u);
  EXPECT_EQ(tiff.PageInfo(1).BitsPerSample, 4);
  EXPECT_EQ(tiff.ReadPage(1).Pixel(5, 0), Rgb(85, 85, 85));  // 4-bit grey keeps levels of 17
  EXPECT_EQ(tiff.PageInfo(2).Photometric, PHOTOMETRIC_PALETTE);
  EXPECT_EQ(tiff.ReadPage(2).Pixel(1, 1), Rgb(255, 0, 0));
  EXPECT_EQ(tiff.ReadPage(2).Pixel(0, 0), Rgb(0, 0, 255));
  EXPECT_EQ(tiff.ReadPage(3).Pixel(8, 3), Rgb(10, 200, 30));
}

// A file of one page, flushed now or left for a later flush: the page as given, nothing beside
// it, and a write that fails leaves no file and no temporary.
TEST(TiffFile, OnePageFileWithEitherFlush) {
  for (const rtl::TSync sync : {rtl::TSync::Durable, rtl::TSync::Cache}) {
    TempDir dir;
    // 2362 pixels are 295 full bytes and 2 bits, so the lines end inside a byte and take (2362 +
    // 7) / 8 = 296 bytes.
    TBitmap page(2362, 5, TPixelFormat::Mono);
    // Each third column gets one ink pixel, and the row moves with it: columns 0, 3, 6, 9 and 12
    // go to rows 0, 3, 1, 4 and 2. All five lines thus differ.
    for (uint32_t x = 0; x < 2362; x += 3) page.SetInk(x, x % 5);
    const fs::path file = dir / "D0000001.011";
    TTiffFile::WritePageFile(
        file, page,
        {.Compression = TTiffCompression::Group4, .XResolution = 300, .YResolution = 300}, sync);
    const TTiffFile tiff(file);
    ASSERT_EQ(tiff.PageCount(), 1);
    EXPECT_EQ(tiff.PageInfo(0).Compression, TTiffCompression::Group4);
    EXPECT_EQ(tiff.PageInfo(0).XResolution, 300);
    const TBitmap back = tiff.ReadPage(0);
    ASSERT_EQ(back.Width(), 2362u);
    for (uint32_t y = 0; y < 5; ++y)
      EXPECT_EQ(std::memcmp(back.Line(y), page.Line(y), (2362 + 7) / 8), 0) << y;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    // The parent folder does not exist and is not created on the way; the count at the end would
    // show it.
    EXPECT_THROW(TTiffFile::WritePageFile(dir / "missing" / "x.tif", page, {}, sync), Exception);
    // A folder that is not empty stands at the target name. The new file cannot be moved over it,
    // so the write fails at its last step, when a temporary may already exist.
    fs::create_directories(dir / "taken" / "inside");
    EXPECT_THROW(TTiffFile::WritePageFile(dir / "taken", page, {}, sync), Exception);
    EXPECT_THROW(TTiffFile::WritePageFile(dir / "empty.tif", TBitmap(), {}, sync), Exception);
    // Two entries are left: the page written first and the folder "taken". A temporary or a
    // half-written "empty.tif" would make it more.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
  }
}

// Every write goes through a temporary file it makes itself: what stands at the temporary's
// name (a link to another file, a file of someone else's) is never written through, and the file
// written is a file, not a link.
TEST(TiffFile, WritesNeverGoThroughWhatStandsAtTheTemporaryName) {
  TBitmap page(20, 10, TPixelFormat::Mono);
  page.SetInk(3, 4);
  // The test rebuilds the names a temporary would have, from the file name and the process id. If
  // that naming changes, the obstacles below no longer stand in the way and the test proves
  // nothing.
  const std::string pid = std::to_string(::getpid());
  struct TCase {
    const char* Name;
    bool TwoPagesBefore;
    int PagesAfter;
    std::function<void(const fs::path& file)> Write;
  } const cases[] = {
      {"new page file", false, 1,
       [&](const fs::path& file) { TTiffFile::WritePageFile(file, page, {}); }},
      {"append", true, 3, [&](const fs::path& file) { TTiffFile(file).AppendPage(page, {}); }},
      {"replace", true, 2,
       [&](const fs::path& file) {
         TTiffFile(file).ReplacePage(1, page, TTiffCompression::Group4);
       }},
      {"delete", true, 1, [&](const fs::path& file) { TTiffFile(file).DeletePage(0); }},
  };
  for (const TCase& c : cases) {
    TempDir dir;
    const fs::path file = dir / "doc.tif";
    // Operations on an existing file start from two pages, hence 3 after an append, 2 after a
    // replacement and 1 after a deletion.
    if (c.TwoPagesBefore) TTiffFile::WriteAll(file, {{page, {}}, {page, {}}});
    const fs::path victim = dir / "victim.tif";
    { std::ofstream(victim) << "someone else's file"; }
    // Writing through this link would overwrite the victim. The next line blocks the name with
    // "-1" added as well, so a writer that moves on to a second name finds that taken too.
    fs::create_symlink(victim, dir / ("doc.tif.~" + pid));
    { std::ofstream(dir / ("doc.tif.~" + pid + "-1")) << "a leftover"; }
    c.Write(file);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's file") << c.Name;
    // symlink_status looks at the entry itself. A plain status call would follow a link and report
    // a regular file even if the document had become one.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.Name;
    EXPECT_EQ(TTiffFile(file).PageCount(), c.PagesAfter) << c.Name;
    EXPECT_TRUE(fs::is_symlink(dir / ("doc.tif.~" + pid))) << c.Name;
    // The four entries are the document, the victim, the link and the leftover, so the obstacles
    // are still there and no new temporary is.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 4)
        << c.Name;
  }
}

// Pages told apart by their width.
std::vector<int> Widths(const TTiffFile& tiff) {
  std::vector<int> widths;
  for (int i = 0; i < tiff.PageCount(); ++i) widths.push_back(int(tiff.PageInfo(i).Width));
  return widths;
}

TEST(TiffFile, PageMoves) {
  TempDir dir;
  // The file does not exist yet; the first AppendPage creates it.
  TTiffFile tiff(dir / "moves.tif");
  for (int w : {10, 11, 12, 13}) {
    tiff.AppendPage(TBitmap(uint32_t(w), 5, TPixelFormat::Mono),
                    {.XResolution = 300, .YResolution = 300});
  }
  // The target is the page's place once it has been taken out: without 10 the order is 11, 12, 13,
  // and putting it at 2 gives 11, 12, 10, 13.
  tiff.MovePage(0, 2);
  EXPECT_EQ(Widths(tiff), (std::vector<int>{11, 12, 10, 13}));
  tiff.MovePage(3, 0);
  EXPECT_EQ(Widths(tiff), (std::vector<int>{13, 11, 12, 10}));
  // Only the two named pages change places: 11 and 10 are exchanged, while 13 and 12 stay.
  tiff.SwapPages(1, 3);
  EXPECT_EQ(Widths(tiff), (std::vector<int>{13, 10, 12, 11}));
  TBitmap inserted(20, 5, TPixelFormat::Mono);
  InvertBits(inserted);
  // A position equal to the page count, 4 here, is allowed and puts the page at the end. Deleting
  // page 0 then removes 13 and moves the rest up by one.
  tiff.InsertPage(4, inserted, {});
  tiff.DeletePage(0);
  EXPECT_EQ(Widths(tiff), (std::vector<int>{10, 12, 11, 20}));
  EXPECT_FLOAT_EQ(float(tiff.PageInfo(0).XResolution), 300);

  // Four pages are left, so valid indexes are 0 to 3. The pairs try a source below the range, a
  // target above it and a source above it.
  for (auto bad : {std::pair{-1, 0}, std::pair{0, 4}, std::pair{4, 0}}) {
    SCOPED_TRACE(bad.first);
    EXPECT_THROW(tiff.MovePage(bad.first, bad.second), Exception);
  }
  EXPECT_THROW(tiff.InsertPage(6, inserted, {}), Exception);
  EXPECT_EQ(Widths(tiff), (std::vector<int>{10, 12, 11, 20}));

  // Deleting the last remaining page removes the file itself.
  for (int i = 0; i < 4; ++i) tiff.DeletePage(0);
  EXPECT_FALSE(fs::exists(tiff.FileName()));
}

// A minimal uncompressed bilevel TIFF written byte by byte, so that any dimension can be claimed.
std::string HandMadeTiff(uint32_t width, uint32_t height, uint32_t dataBytes,
                         uint16_t bitsPerSample = 1, uint16_t samples = 1) {
  // The length is given because the text holds a zero byte, at which a plain string constructor
  // would stop.
  std::string s("II*\0", 4);
  // Numbers are copied in the machine's own byte order, while the header says little-endian, so
  // the helper needs a little-endian machine.
  auto u16 = [&](uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
  auto u32 = [&](uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
  u32(8);
  const uint16_t entries = 9;
  u16(entries);
  // The pixel data follows the directory: 8 bytes of header, 2 for the count, 9 entries of 12 and
  // 4 for the next directory give 122. The number of entry calls below must equal entries, or this
  // offset and the directory no longer fit.
  const uint32_t dataAt = 8 + 2 + entries * 12 + 4;
  // An entry is 12 bytes: tag, type, a count of 1 and the value in place. A 16-bit value written
  // as 32 bits little-endian lands in the first two bytes, where TIFF expects it.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    u16(tag);
    u16(type);
    u32(1);
    u32(value);
  };
  // Entries are in ascending order of tag, as TIFF requires.
  entry(256, 4, width);
  entry(257, 4, height);
  entry(258, 3, bitsPerSample);
  entry(259, 3, 1);
  entry(262, 3, bitsPerSample == 1 ? 0 : 1);
  entry(273, 4, dataAt);
  entry(277, 3, samples);
  // One strip is said to hold the full height, so a single offset and byte count are enough.
  entry(278, 4, height);
  entry(279, 4, dataBytes);
  u32(0);
  // The data is capped at 4096 bytes whatever the directory claims, so a file that claims an
  // enormous page stays tiny on disk.
  s.append(std::string(std::min<uint32_t>(dataBytes, 4096), '\x55'));
  return s;
}

// The message of a page read through one open, or "" when it is read.
std::string ReaderFailure(const fs::path& file, int page) {
  try {
    TTiffPageReader reader(file, page);
    // The road depends on the page as in the viewer's use: lines for bilevel pages, a whole bitmap
    // for the rest. Opening happens inside the try as well, so its failures are reported in the
    // same way.
    if (reader.Bilevel()) ReadLines(reader);
    else reader.Read();
    return "";
  } catch (const Exception& e) {
    return e.what();
  }
}

// The strip data of page 0 of a file: where it starts and how long it is.
std::pair<uint64_t, uint64_t> FirstStrip(const fs::path& file) {
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  EXPECT_NE(tif, nullptr);
  // The pair stays at zero if the file cannot be opened; EXPECT has then already failed the test.
  uint64_t at = 0, bytes = 0;
  if (tif) {
    at = TIFFGetStrileOffset(tif, 0);
    bytes = TIFFGetStrileByteCount(tif, 0);
    TIFFClose(tif);
  }
  return {at, bytes};
}

// The message of a bilevel page decoded Count lines at a time without keeping pixels, or "".
std::string DecodeFailure(const fs::path& file, uint32_t count) {
  try {
    TTiffPageReader reader(file, 0);
    int calls = 0;
    // DecodeSomeLines returns true once the page is finished. The call limit turns a decoder that
    // makes no progress into a message the comparison will reject, where the test would otherwise
    // hang.
    while (!reader.DecodeSomeLines(count))
      if (++calls > 100000) return "never ends";
    return "";
  } catch (const Exception& e) {
    return e.what();
  }
}

// A page read a piece at a time is the page read at once. A decode that keeps no pixels fails
// where the read fails, with the read's message, and reads where the read reads: damaged fax
// data included, where the decoder stops on the runs before they are drawn.
TEST(TiffFile, APageInPiecesAndADecodeWithoutPixelsGiveWhatTheReadGives) {
  const struct Case {
    const char* name;
    RawPage page;
  } cases[] = {
      {"G4, one strip", {.width = 203, .height = 61, .compression = COMPRESSION_CCITTFAX4}},
      {"G3, odd width", {.width = 13, .compression = COMPRESSION_CCITTFAX3}},
      {"PackBits, strips of 5 lines", {.width = 64, .compression = COMPRESSION_PACKBITS}},
      {"LZW, black is zero",
       {.photometric = PHOTOMETRIC_MINISBLACK, .compression = COMPRESSION_LZW}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "page.tif";
    WriteRaw(file, {c.page});
    TTiffPageReader whole(file, 0);
    const TBitmap expected = ReadLines(whole);
    ExpectPixels(expected, c.page);
    // The counts cover single lines, 7 against strips of 5, one line left over, the exact height
    // and far more than the page has.
    for (const uint32_t count : {1u, 7u, c.page.height - 1, c.page.height, 5000u}) {
      SCOPED_TRACE(count);
      TTiffPageReader reader(file, 0);
      TBitmap image;
      // The count starts at 1 because the call that finishes the page returns true and ends the
      // loop without being counted.
      uint32_t calls = 1, asked = 0;
      const auto lineAt = [&](uint32_t y) {
        EXPECT_EQ(y, asked++);  // every line once, in order
        if (y == 0) image = TBitmap(reader.Info().Width, reader.Info().Height, TPixelFormat::Mono);
        return image.Line(y);
      };
      while (!reader.ReadSomeLines(count, lineAt)) ++calls;
      // The height divided by the count, rounded up: 23 lines taken 7 at a time need (23 + 6) / 7
      // = 4 calls, of 7, 7, 7 and 2 lines.
      EXPECT_EQ(calls, (c.page.height + count - 1) / count);
      ExpectSameBitmap(image, expected);
      EXPECT_EQ(DecodeFailure(file, count), "");
    }
  }

  // Fax data damaged in many ways: bytes changed at places through the strip, the strip's end
  // lost (zeros from a place on).
  WriteRaw(dir / "g4.tif", {{.width = 203, .height = 61, .compression = COMPRESSION_CCITTFAX4}});
  std::string g4;
  {
    std::ifstream in(dir / "g4.tif", std::ios::binary);
    g4.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Damage is confined to the strip's bytes. The header and directory stay whole, so the failures
  // come from the fax decoder and not from opening the file.
  const auto [at, bytes] = FirstStrip(dir / "g4.tif");
  // Places are 11 bytes apart, so more than 40 bytes guarantee at least four of them.
  ASSERT_GT(bytes, 40u);
  int failed = 0, variants = 0;
  for (uint64_t offset = 0; offset < bytes; offset += 11) {
    // The value -1 is a marker, not a byte: it clears the strip from the offset to its end.
    for (const int value : {0x00, 0xff, 0x5a, -1}) {
      std::string damaged = g4;
      if (value < 0)
        std::fill(damaged.begin() + long(at + offset), damaged.begin() + long(at + bytes), '\0');
      else damaged[at + offset] = char(value);
      // If the byte already had this value nothing is damaged, and counting the file would inflate
      // the readable variants.
      if (damaged == g4) continue;
      const fs::path file = dir / "damaged.tif";
      // The stream is a temporary that closes at the end of the statement, so the file is complete
      // before the readers open it.
      std::ofstream(file, std::ios::binary) << damaged;
      const std::string message = ReaderFailure(file, 0);
      SCOPED_TRACE("byte " + std::to_string(offset) + ": " + message);
      // Taking 9 lines at a time splits the 61 lines unevenly, 6 x 9 + 7, so the point of damage
      // often falls inside a piece.
      EXPECT_EQ(DecodeFailure(file, 9), message);
      ++variants;
      if (!message.empty()) ++failed;
    }
  }
  // The damage both breaks pages and leaves some readable: both roads are compared.
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, variants);
}

TEST(TiffFile, HostileFilesGiveAClearException) {
  TempDir dir;
  WriteRaw(dir / "good.tif", {{.width = 200, .height = 100, .compression = COMPRESSION_CCITTFAX4}});
  std::string good;
  {
    std::ifstream in(dir / "good.tif", std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  const struct Case {
    const char* name;
    std::string bytes;
    const char* says = "";
  } cases[] = {
      {"empty file", ""},
      {"garbage", std::string(500, '\x7f')},
      {"header only", std::string("II*\0\x08\0\0\0", 8)},
      {"truncated", good.substr(0, 20)},
      {"zero width", HandMadeTiff(0, 10, 10)},
      {"zero height", HandMadeTiff(10, 0, 10)},
      {"huge sides", HandMadeTiff(4000000, 4000000, 100)},
      {"gigabytes of pixels", HandMadeTiff(190000, 190000, 100)},
      {"data beyond the end", HandMadeTiff(64, 64, 512).substr(0, 200)},
      // Small as a bitmap, but libtiff would decode 300 MB of samples first.
      {"hundreds of samples a pixel", HandMadeTiff(1000, 1000, 4096, 8, 300),
       "the page is too large (1000 x 1000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "bad.tif";
    {
      // The inner block closes the stream, which writes the bytes out before the file is opened
      // for reading.
      std::ofstream out(file, std::ios::binary);
      out << c.bytes;
    }
    std::string message;
    try {
      TTiffFile tiff(file);
      // Some files fail at the count and others at the read. Whichever throws first sets the
      // message that the single open must repeat.
      tiff.PageCount();
      tiff.ReadPage(0);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      message = e.what();
      // The message must name the file, so that a user with many documents can tell which one is
      // bad.
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // Through one open the same message.
    EXPECT_EQ(ReaderFailure(file, 0), message);
  }
  EXPECT_THROW(TTiffFile(dir / "missing.tif").PageCount(), Exception);
  EXPECT_THROW(TTiffFile(dir / "good.tif").ReadPage(1), Exception);
  for (const auto& [name, page] :
       {std::pair{"missing.tif", 0}, {"good.tif", 1}, {"good.tif", -1}}) {
    std::string message;
    try {
      TTiffFile tiff(dir / name);
      tiff.PageCount();
      tiff.ReadPage(page);
    } catch (const Exception& e) {
      message = e.what();
    }
    // An empty message would mean that the read succeeded, and two successes would compare equal
    // below, so failure is demanded first.
    EXPECT_NE(message, "");
    EXPECT_EQ(ReaderFailure(dir / name, page), message);
  }
  // A failed write-back leaves the good file as it was.
  EXPECT_THROW(TTiffFile(dir / "good.tif").WritePage(0, TBitmap()), Exception);
  // The refused write must leave a file that still opens with its one page.
  EXPECT_EQ(TTiffFile(dir / "good.tif").PageCount(), 1);
}

}  // namespace
}  // namespace corvinel::image
