#pragma once
// Pages of any size in files of a few kilobytes, written with libtiff: for the bounds of readers.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace corvinel::testing {

// A TIFF file of one page of `width` x `height`, `bits` deep, its tags set; its pixels follow.
inline TIFF* OpenPageFile(const std::filesystem::path& file, uint32_t width, uint32_t height,
                          int bits, int compression, int photometric, uint32_t rowsPerStrip) {
  TIFF* tiff = TIFFOpen(file.c_str(), "w");
  if (!tiff) return nullptr;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  return tiff;
}

// A white page as a scanner's Group 4 file: every row codes as "like the row above", one bit,
// so that the file stays a few kilobytes whatever the page's size.
inline void WriteWhiteGroup4(const std::filesystem::path& file, uint32_t width, uint32_t height) {
  TIFF* tiff =
      OpenPageFile(file, width, height, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, height);
  ASSERT_NE(tiff, nullptr);
  std::vector<uint8_t> data((height + 7) / 8, 0);
  for (uint32_t row = 0; row < height; ++row) data[row / 8] |= uint8_t(0x80 >> (row % 8));
  for (uint8_t b : {0x00, 0x10, 0x01}) data.push_back(b);  // the end of the page
  EXPECT_GT(TIFFWriteRawStrip(tiff, 0, data.data(), tmsize_t(data.size())), 0);
  TIFFClose(tiff);
}

}  // namespace corvinel::testing
