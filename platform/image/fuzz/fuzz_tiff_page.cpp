// The TIFF page reader on arbitrary bytes: every file gives its pages or a clear Exception,
// never a crash, a hang or a memory blow-up (the page size limit holds before pixels are taken).
// The viewer's one-open reader gives the same pages and the same messages as the file's calls,
// and its decode without pixels (the check of a downloaded page) the same outcome. Writing a
// page back in place of the first copies the others or refuses the file, never worse.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"

namespace {

using corvinel::image::TBitmap;
using corvinel::image::TPixelFormat;
using corvinel::image::TTiffFile;
using corvinel::image::TTiffPageReader;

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

bool Same(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format() ||
      a.Palette != b.Palette)
    return false;
  for (uint32_t y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Line(y), b.Line(y), a.BytesPerLine()) != 0) return false;
  return true;
}

// Page `page` through one open as the viewer reads it, or the message of its failure.
std::string ReadOnce(int page, TBitmap& image) {
  try {
    TTiffPageReader reader(Scratch(), page);
    if (!reader.Bilevel()) {
      image = reader.Read();
      return "";
    }
    reader.ReadLines([&](uint32_t y) {
      if (y == 0) image = TBitmap(reader.Info().Width, reader.Info().Height, TPixelFormat::Mono);
      return image.Line(y);
    });
    return "";
  } catch (const corvinel::Exception& e) {
    return e.what();
  }
}

// Page `page` decoded a few lines at a time without its pixels, as a downloaded page is
// checked: "" or the message of its failure; "-" for a page that is not bilevel.
std::string DecodeOnly(int page) {
  try {
    TTiffPageReader reader(Scratch(), page);
    if (!reader.Bilevel()) return "-";
    while (!reader.DecodeSomeLines(5)) {
    }
    return "";
  } catch (const corvinel::Exception& e) {
    return e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    FILE* f = std::fopen(Scratch().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const TTiffFile tiff(Scratch());
  int count = 0;
  std::string failed;
  try {
    count = tiff.PageCount();
  } catch (const corvinel::Exception& e) {
    failed = e.what();
  }
  // A hostile page count is the reader's to bound; a few pages show the per-page paths.
  for (int page = 0; page < count + 1 && page < 4; ++page) {
    TBitmap image;
    std::string message = failed;
    if (message.empty()) {
      try {
        const auto info = tiff.PageInfo(page);
        image = tiff.ReadPage(page);
        if (image.IsNull() || image.Width() != info.Width || image.Height() != info.Height)
          __builtin_trap();  // a page read without an exception must be the page described
      } catch (const corvinel::Exception& e) {
        message = e.what();
      }
    }
    TBitmap once;
    if (ReadOnce(page, once) != message || (message.empty() && !Same(once, image)))
      __builtin_trap();  // one open must read as the three calls do
    const std::string decoded = DecodeOnly(page);
    if (decoded != "-" && decoded != message)
      __builtin_trap();  // the check without pixels must fail where the read fails
  }
  // A page written back in place of the first, every other copied as it stands (redaction):
  // a file it cannot copy is refused, one it writes holds as many pages as before.
  if (failed.empty() && count > 0) {
    TBitmap page(16, 8, TPixelFormat::Mono);
    page.SetInk(3, 2);
    TTiffFile target(Scratch());
    bool written = false;
    try {
      target.ReplacePage(0, page, corvinel::image::TTiffCompression::Group4);
      written = true;
    } catch (const corvinel::Exception&) {
    }
    if (written && target.PageCount() != count) __builtin_trap();
  }
  return 0;
}
