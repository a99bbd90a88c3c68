// The TIFF page reader on arbitrary bytes: every file gives its pages or a clear Exception,
// never a crash, a hang or a memory blow-up (the page size limit holds before pixels are taken).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"

namespace {

// One scratch file per fuzzing process; memory-backed where there is /dev/shm.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path file = [] {
    std::error_code ec;
    std::filesystem::path dir = "/dev/shm";
    if (!std::filesystem::is_directory(dir, ec)) dir = std::filesystem::temp_directory_path();
    return dir / ("corvinel-fuzz-tiff-" + std::to_string(::getpid()) + ".tif");
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    FILE* f = std::fopen(Scratch().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  using corvinel::image::TTiffFile;
  const TTiffFile tiff(Scratch());
  try {
    const int count = tiff.PageCount();
    // A hostile page count is the reader's to bound; a few pages show the per-page paths.
    for (int page = 0; page < count && page < 4; ++page) {
      try {
        const auto info = tiff.PageInfo(page);
        const corvinel::image::TBitmap image = tiff.ReadPage(page);
        if (image.IsNull() || image.Width() != info.Width || image.Height() != info.Height)
          __builtin_trap();  // a page read without an exception must be the page described
      } catch (const corvinel::Exception&) {
      }
    }
  } catch (const corvinel::Exception&) {
  }
  return 0;
}
