// The whole-page count an import trusts, on arbitrary bytes: its own reading of a small file's
// directories, and libtiff's where that does not vouch for the file, give a count or a clear
// Exception, never a crash or a hang. A count is of the pages that are there: where libtiff
// opens the file (the import's page reader refuses the others) it finds as many, and every page
// it can read has its image data inside the file.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "tests/support/FuzzScratch.h"

namespace {

// libtiff's own word on the pages of the file: 0 when it does not open it; -1 when a page it
// reads has strips or tiles past the end of the file; else the number of its pages.
int PagesInside(const std::filesystem::path& file, uint64_t size) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  const auto quiet = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
  TIFFOpenOptionsSetErrorHandlerExtR(opts, quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, quiet, nullptr);
  TIFF* tif = TIFFOpenExt(file.c_str(), "r", opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) return 0;
  const int pages = int(TIFFNumberOfDirectories(tif));
  bool inside = true;
  do {
    for (uint32_t i = 0; inside && i < TIFFNumberOfStrips(tif); ++i) {
      const uint64_t offset = TIFFGetStrileOffset(tif, i), length = TIFFGetStrileByteCount(tif, i);
      inside = offset <= size && length <= size - offset;
    }
  } while (inside && TIFFReadDirectory(tif));
  TIFFClose(tif);
  return inside ? pages : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = corvinel::testing::FuzzScratch() / "whole.tif";
  if (!corvinel::testing::WriteFuzzFile(file, data, size)) return 0;
  int pages = 0;
  try {
    pages = corvinel::image::TTiffFile(file).WholePageCount();
  } catch (const corvinel::Exception&) {
    return 0;
  }
  if (pages <= 0) std::abort();  // a count is of one page at least
  const int inside = PagesInside(file, size);
  if (inside != 0 && inside != pages) std::abort();  // and of the pages that are there
  return 0;
}
