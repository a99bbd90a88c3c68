// Scanning 50 pages from SANE's test device (flatbed, 300 dpi, one bit a pixel, its whole
// area): a scan run that names, writes (G4) and places every page into a one-page document,
// against SANE's own scanimage writing the same pages as TIFF files in the same run. The run
// writes every page durably (flushed to disk, as every file the system trusts later); scanimage
// does not flush. The acquisition alone shows the scanner layer's own cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/scan/ScanRun.h"
#include "platform/image/TiffFile.h"
#include "platform/scan/Twain.h"
#include "platform/system/System.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPages = 50;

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

void BM_ScanRunFiftyPages(benchmark::State& state) {
  TFolder root;
  corvinel::sys::SetRoot(root.Path);
  corvinel::scan::SetDefaultSource("test");
  corvinel::IScanRunHost host;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path doc = root.Path / "doc";
    fs::remove_all(doc);
    fs::create_directories(doc);
    const std::string first = (doc / "D0000001.001").string();
    corvinel::image::TTiffFile(first).AppendPage(
        corvinel::image::TBitmap(8, 8, corvinel::image::TPixelFormat::Mono), {});
    corvinel::TScanOptions options((root.Path / "scan.ini").string());
    options.UseTwainInterface = false;
    options.UseADF = false;
    options.DPI = 300;
    options.PaperSize = 2;  // the device's whole area
    options.ScanTo = 1;     // before the document's page
    corvinel::TScanNumbering numbering = corvinel::NumberingFor({first}, first);
    numbering.ScanPageCount = kPages;
    state.ResumeTiming();
    corvinel::TScanRun run(numbering, host);
    const auto result = run.ScanPages(options, {first}, 0, first, "");
    if (result.PageFiles.size() != kPages + 1) state.SkipWithError("pages missing");
  }
  corvinel::sys::SetRoot({});
}
BENCHMARK(BM_ScanRunFiftyPages)->Unit(benchmark::kMillisecond)->Iterations(3);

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
BENCHMARK(BM_AcquireFiftyPages)->Unit(benchmark::kMillisecond)->Iterations(3);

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
  if (!fs::exists(folder.Path / ("p" + std::to_string(kPages) + ".tif"), ec))
    state.SkipWithError("scanimage wrote no pages");
}
BENCHMARK(BM_ScanimageFiftyPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
