#pragma once
// A TIFF bomb: `pages` white pages of side x side pixels in CCITT group 4, a few KB on disk for
// any size, written by libtiff a line at a time (the pages never exist in memory). True when
// libtiff wrote it all.
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace corvinel::testing {

inline bool WriteTiffBomb(const std::filesystem::path& file, uint32_t side, int pages) {
  std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(TIFFOpen(file.c_str(), "w"), &TIFFClose);
  if (!tif) return false;
  std::vector<uint8_t> white((side + 7) / 8, 0);
  for (int page = 0; page < pages; ++page) {
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, side);
    for (uint32_t y = 0; y < side; ++y)
      if (TIFFWriteScanline(tif.get(), white.data(), y, 0) != 1) return false;
    if (!TIFFWriteDirectory(tif.get())) return false;
  }
  return true;
}

}  // namespace corvinel::testing
