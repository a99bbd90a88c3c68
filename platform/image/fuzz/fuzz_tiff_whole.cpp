// The whole-page count an import trusts, on arbitrary bytes: its own reading of a small file's
// directories, and libtiff's where that does not vouch for the file, give a count or a clear
// Exception, never a crash or a hang, and a count is of one page at least.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "tests/support/FuzzScratch.h"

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
  return 0;
}
