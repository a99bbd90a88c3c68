// The TIFF merge on arbitrary bytes: the input is cut into two files (the first byte says
// where); whatever their IFDs claim, the merge stays inside each input's bytes and writes every
// input it read, whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "imaging/cache/TiffMerge.h"
#include "tests/support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvinel;
  if (size < 2) return 0;
  const std::filesystem::path& dir = testing::FuzzScratch();
  const size_t cut = 1 + (size_t(data[0]) * (size - 1)) / 256;
  if (!testing::WriteFuzzFile(dir / "a.tif", data + 1, cut - 1) ||
      !testing::WriteFuzzFile(dir / "b.tif", data + cut, size - cut))
    return 0;
  TMergeTiff merge;
  merge.Files = {(dir / "a.tif").string(), (dir / "b.tif").string()};
  merge.OutputFile = (dir / "out.tif").string();
  merge.Merge();
  // an empty input adds nothing; the others are appended whole
  if (std::filesystem::file_size(merge.OutputFile) != size - 1) std::abort();
  return 0;
}
