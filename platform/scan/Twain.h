#pragma once
// The TWAIN path of scanner type 0 over SANE: the source list, the system's default source
// ("win.ini" in the Windows folder under the root, section "Twain", key "Default Source"), an
// acquisition that hands every page to a callback, and the writer of one scanned page.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/FileIO.h"
#include "platform/scan/Sane.h"

namespace corvinel::scan {

// Paper sizes as the scan options number them: 0 Letter (8.5 x 11 in), 1 Legal (8.5 x 14 in);
// any other the device's whole area.
TScanArea PaperArea(int paperSize);

// The sources to choose from: the SANE devices.
std::vector<std::string> TwainSources();
std::filesystem::path WinIniFile();
// The "Default Source" entry as written ("" when there is none).
std::string DefaultSource();
void SetDefaultSource(const std::string& source);
// The device a source entry names: a Windows data-source path ("C:\WINDOWS\twain_32\v\x.ds")
// gives its file name without folder and extension, a SANE name stays; an empty entry or
// "None" gives the first device SANE finds (Exception("No scanner found") without one).
std::string SourceDevice(const std::string& source);

// Acquisition flags.
enum : unsigned { kAcquireUseAdf = 1, kAcquireShowUI = 2 };

struct TAcquireSettings {
  std::string Source;  // as SourceDevice takes it
  unsigned Flags = kAcquireUseAdf;
  int Dpi = 300;
  // Pages to scan: 1 or more; 0 or less: until the feeder runs empty (one page from the flatbed,
  // which never does).
  int PageCount = -1;
  TScanArea Area;
  TPixelKind Pixels = TPixelKind::Bilevel;
};

// Every page goes to `page` (which may take the bitmap); it answers false to stop. With
// kAcquireShowUI `userInterface` runs first on the open device (it may change its options) and
// answers false to cancel; without one the settings alone count. Returns the pages delivered.
// Throws Exception when the device cannot be opened or fails.
using TPageCallback = std::function<bool(image::TBitmap& page)>;
using TUserInterface = std::function<bool(TSaneDevice& device)>;
int Acquire(const TAcquireSettings& settings, const TPageCallback& page,
            const TUserInterface& userInterface = {});

// Writes one scanned page: a bilevel page with CCITT group 4, any other with LZW, resolution
// `dpi` (0: none). Replaces the file, through a temporary name, flushed to disk as `sync` says.
void WriteScannedPage(const std::filesystem::path& file, const image::TBitmap& page, int dpi,
                      rtl::TSync sync = rtl::TSync::Durable);
// The TIFF writer of the TWAIN path: the page in `compression` (Group4 writes it bilevel at 1 bit
// per pixel, PackBits as 24-bit colour), added to the file when `append` is set and the file
// exists (flushed to disk: the file holds earlier pages), else replacing it as `sync` says.
void WriteTiffPage(const std::filesystem::path& file, const image::TBitmap& page,
                   image::TTiffCompression compression, bool append, int dpi,
                   rtl::TSync sync = rtl::TSync::Durable);

}  // namespace corvinel::scan
