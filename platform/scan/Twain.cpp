/*
 * Scans pages in one call and writes them as TIFF files, with the default source kept in an INI
 * file. Acquire resolves the source entry to a device name, opens that device for the length of
 * the call, applies the settings once and then passes pages to the callback one at a time. The
 * writers are separate from it: a callback that wants files calls them itself.
 */
#include "platform/scan/Twain.h"

#include <algorithm>
#include <cctype>

#include "platform/rtl/Exception.h"
#include "platform/system/System.h"

namespace corvinel::scan {

namespace fs = std::filesystem;

TScanArea PaperArea(int paperSize) {
  if (paperSize == 0) return {8.5, 11.0};
  if (paperSize == 1) return {8.5, 14.0};
  return {};
}

std::vector<std::string> TwainSources() { return DeviceNames(); }

fs::path WinIniFile() { return sys::WindowsFolder() / "win.ini"; }

std::string DefaultSource() {
  return sys::TIniFile(WinIniFile()).ReadString("Twain", "Default Source", "");
}

void SetDefaultSource(const std::string& source) {
  sys::TIniFile(WinIniFile()).WriteString("Twain", "Default Source", source);
}

std::string SourceDevice(const std::string& source) {
  std::string lower = source;
  // The lower-case copy serves only the comparisons; the result is cut from source, so a device
  // name keeps its case. The unsigned char parameter matters because std::tolower is undefined for
  // negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (source.empty() || lower == "none") {
    const auto names = DeviceNames();
    if (names.empty()) throw Exception("No scanner found");
    return names.front();
  }
  if (lower.size() > 3 && lower.compare(lower.size() - 3, 3, ".ds") == 0) {
    const size_t slash = source.find_last_of("\\/");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // For "C:\v\x.ds" the size is 9 and the last separator is at 4, so start is 5 and 9 - 3 - 5 =
    // 1 character remains: "x".
    return source.substr(start, source.size() - 3 - start);
  }
  return source;
}

int Acquire(const TAcquireSettings& settings, const TPageCallback& page,
            const TUserInterface& userInterface) {
  TSaneDevice device(SourceDevice(settings.Source));
  TDeviceSettings d;
  d.UseFeeder = (settings.Flags & kAcquireUseAdf) != 0 && device.HasFeeder();
  d.Dpi = settings.Dpi;
  d.Area = settings.Area;
  d.Pixels = settings.Pixels;
  // Applied before the user interface runs, so that what the user changes there is not
  // overwritten.
  device.Apply(d);
  if ((settings.Flags & kAcquireShowUI) && userInterface && !userInterface(device)) return 0;
  // Without a count the feeder is read until it is empty; the flatbed holds one sheet.
  const int count = settings.PageCount > 0 ? settings.PageCount : d.UseFeeder ? -1 : 1;
  int delivered = 0;
  // A count of -1 leaves the end to an empty feeder or the callback. With a PageCount of 5 and
  // three sheets in the feeder, the fourth ScanPage gives nothing and 3 is returned.
  while (count < 0 || delivered < count) {
    auto bitmap = device.ScanPage();
    if (!bitmap) break;
    // Counted before the callback runs, so the page on which it answers false is included in the
    // result.
    ++delivered;
    if (!page(*bitmap)) break;
  }
  return delivered;
}

namespace {
image::TTiffPageOptions PageOptions(image::TTiffCompression compression, int dpi) {
  image::TTiffPageOptions o;
  o.Compression = compression;
  o.XResolution = o.YResolution = dpi > 0 ? double(dpi) : 0.0;
  return o;
}
}  // namespace

void WriteScannedPage(const fs::path& file, const image::TBitmap& page, int dpi, rtl::TSync sync) {
  const auto compression =
      page.IsBilevel() ? image::TTiffCompression::Group4 : image::TTiffCompression::Lzw;
  image::TTiffFile::WritePageFile(file, page, PageOptions(compression, dpi), sync);
}

void WriteTiffPage(const fs::path& file, const image::TBitmap& page,
                   image::TTiffCompression compression, bool append, int dpi, rtl::TSync sync) {
  image::TBitmap converted;
  // Points at the caller's page unless a conversion is needed, which saves a copy; converted is
  // declared outside the branches so that the pointer stays valid until the write.
  const image::TBitmap* out = &page;
  if (compression == image::TTiffCompression::Group4 && !page.IsBilevel()) {
    converted = image::ToBilevel(page);
    out = &converted;
  } else if (compression != image::TTiffCompression::Group4 &&
             page.Format() != image::TPixelFormat::Rgb888) {
    converted = image::TBitmap(page.Width(), page.Height(), image::TPixelFormat::Rgb888);
    for (uint32_t y = 0; y < page.Height(); ++y) {
      uint8_t* line = converted.Line(y);
      for (uint32_t x = 0; x < page.Width(); ++x) {
        const uint32_t c = page.Pixel(x, y);
        // Three bytes per pixel in the order red, green, blue: pixel 2 fills bytes 6 to 8.
        line[3 * x] = uint8_t(image::Red(c));
        line[3 * x + 1] = uint8_t(image::Green(c));
        line[3 * x + 2] = uint8_t(image::Blue(c));
      }
    }
    out = &converted;
  }
  // A page of 2 bits or more is stored as 24-bit RGB, an all-grey one too.
  image::TTiffPageOptions options = PageOptions(compression, dpi);
  options.Rgb = compression != image::TTiffCompression::Group4;
  std::error_code ec;
  if (append && fs::exists(file, ec)) {
    image::TTiffFile(file).AppendPage(*out, options);
  } else {
    image::TTiffFile::WritePageFile(file, *out, options, sync);
  }
}

}  // namespace corvinel::scan
