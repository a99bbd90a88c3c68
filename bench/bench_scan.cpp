// Scanning 50 pages from SANE's test device against SANE's own scanimage, in one run.
//
// The device and its settings are the same for all: device "test", source Flatbed, mode Gray at
// 1 bit a pixel, 300 dpi, the whole area (0,0 to 200 x 200 mm, 2362 x 2362 pixels), the test
// picture left at its default (solid black).
//
// Ours, timed: a whole scan run as the frame starts it, on both scanner paths (the TWAIN path of
// scanner type 0 and the scanner control's batch of type 1): every page named and written as a
// G4 TIFF file under a temporary name and renamed; the pages flushed to disk together once the
// scanner is done; then placed into a document of ten pages after its fifth (the pages after it
// move up by the new pages' count) and their folder flushed. The document is made anew, untimed,
// before each run.
//
// The anchor, timed: one scanimage process (started through the shell) that loads SANE, opens
// the device, sets those options and writes each page as an uncompressed TIFF file of its own
// (p1.tif .. p50.tif, written over on every run), flushing nothing to disk.
//
// The acquisition alone (the pages as bitmaps, nothing written) shows the scanner layer's cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/scan/ScanRun.h"
#include "platform/image/TiffFile.h"
#include "platform/scan/Twain.h"
#include "platform/system/System.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPages = 50;  // scanimage's last page: p50.tif
constexpr int kDocumentPages = 10;
constexpr int kCurrentPage = 4;     // the fifth page: the new pages go after it
constexpr uint32_t kPixels = 2362;  // 200 mm at 300 dpi, both ways

// Both sides scan the same area at the same resolution.
bool WholeArea(const fs::path& page) {
  const auto info = corvinel::image::TTiffFile(page).PageInfo(0);
  return info.Width == kPixels && info.Height == kPixels;
}

struct TFolder {
  fs::path Path;
  TFolder() {
    std::string pattern = (fs::temp_directory_path() / "corvinel-bench-scan-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
};

// A document of small one-page files D0000001.001 .. .010.
std::vector<std::string> MakeDocument(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> pages;
  for (int i = 1; i <= kDocumentPages; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D0000001.%03d", i);
    pages.push_back((folder / name).string());
    corvinel::image::TTiffFile(pages.back())
        .AppendPage(corvinel::image::TBitmap(8, 8, corvinel::image::TPixelFormat::Mono), {});
  }
  return pages;
}

void ScanRun(benchmark::State& state, uint8_t scannerType) {
  TFolder root;
  corvinel::sys::SetRoot(root.Path);
  corvinel::scan::SetDefaultSource("test");
  const std::string ini = (root.Path / "scan.ini").string();
  {
    // The scanner control's settings: the flatbed, bilevel, 300 dpi, the whole area.
    corvinel::sys::TIniFile settings(ini);
    for (const char* key : {"ScanDensity", "ScanContrast", "ScanDestination", "ScanDirection"})
      settings.WriteInteger("Scan", key, 1);
    settings.WriteInteger("Scan", "ScanSource", 1);
    settings.WriteInteger("Scan", "ScanSize", 0);
    settings.WriteInteger("Scan", "ScanResolution", 300);
    settings.WriteInteger("Scan", "ScanMode", 0);
    settings.WriteString("Scan", "ScanDevice", "test");
  }
  // The options outlive the runs: they save themselves when they go, which is no part of a run.
  corvinel::TScanOptions options(ini);
  options.ScannerType = scannerType;
  options.UseTwainInterface = false;
  options.UseADF = false;
  options.DPI = 300;
  options.PaperSize = 2;  // the device's whole area
  options.ScanTo = 2;     // after the current page
  corvinel::IScanRunHost host;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> pages = MakeDocument(root.Path / "doc");
    corvinel::TScanNumbering numbering = corvinel::NumberingFor(pages, pages.front());
    numbering.ScanPageCount = kPages;
    state.ResumeTiming();
    corvinel::TScanRun run(numbering, host);
    const auto result = run.ScanPages(options, pages, kCurrentPage, pages.front(), ini);
    if (result.PageFiles.size() != kPages + kDocumentPages) state.SkipWithError("pages missing");
    if (!WholeArea(result.ScannedFiles.front())) state.SkipWithError("another area scanned");
  }
  corvinel::sys::SetRoot({});
}

void BM_ScanRunFiftyPages(benchmark::State& state) { ScanRun(state, 0); }
BENCHMARK(BM_ScanRunFiftyPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ScannerControlFiftyPages(benchmark::State& state) { ScanRun(state, 1); }
BENCHMARK(BM_ScannerControlFiftyPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The acquisition alone: the pages as bitmaps, nothing written.
void BM_AcquireFiftyPages(benchmark::State& state) {
  corvinel::scan::TAcquireSettings s;
  s.Source = "test";
  s.Flags = 0;  // the flatbed
  s.Dpi = 300;
  s.PageCount = kPages;
  for (auto _ : state) {
    int pages = 0;
    corvinel::scan::Acquire(s, [&](corvinel::image::TBitmap& page) {
      pages += page.IsBilevel() ? 1 : 0;
      return true;
    });
    if (pages != kPages) state.SkipWithError("pages missing");
  }
}
BENCHMARK(BM_AcquireFiftyPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ScanimageFiftyPages(benchmark::State& state) {
  TFolder folder;
  const std::string command =
      "scanimage -d test --source Flatbed --mode Gray --depth 1 --resolution 300 -l 0 -t 0 "
      "-x 200 -y 200 --format=tiff --batch=" +
      (folder.Path / "p%d.tif").string() + " --batch-count=" + std::to_string(kPages) +
      " >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("scanimage failed");
  }
  std::error_code ec;
  if (!fs::exists(folder.Path / "p50.tif", ec)) state.SkipWithError("scanimage wrote no pages");
  else if (!WholeArea(folder.Path / "p1.tif"))
    state.SkipWithError("scanimage scanned another area");
}
BENCHMARK(BM_ScanimageFiftyPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
