// The scan window's TIFF import into a document of one multi-page file: a file of N letter pages
// (10, 100 and 300; 2550 x 3300 bilevel pixels at 300 dpi, a typed page's worth of ink in
// lines of words, CCITT group 4) imported into a file of one page. Timed: the whole import as
// the frame runs it (every page decoded once as a check, then copied as it stands, the target
// replaced once and flushed); the target is made anew, untimed, before each round. The time should grow in step
// with N: the complexity line states the fit.
//
// BM_ImportBomb imports a file of 8 white pages of 40000 x 40000 pixels in group 4 (some KB on
// disk, 200 MB a page decoded) and reports the process's peak resident memory afterwards; run
// it alone for a figure of its own:
//
//   build-bench/bench/bench_import --benchmark_filter=BM_ImportPages
//   build-bench/bench/bench_import --benchmark_filter=BM_ImportBomb
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "imaging/scan/TiffImport.h"
#include "platform/image/TiffFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TiffBomb.h"

namespace {

namespace fs = std::filesystem;
using corvinel::image::TBitmap;
using corvinel::image::TPixelFormat;
using corvinel::image::TTiffFile;

// A typed page: lines of words between margins, each letter strokes of ink 3 pixels wide in a
// cell of 14 x 30 pixels (some tens of KB in group 4, as a typed page is); `seed` varies the
// words.
TBitmap TypedPage(uint32_t seed) {
  TBitmap page(2550, 3300, TPixelFormat::Mono);
  uint32_t state = seed * 2654435761u + 1;
  const auto ink = [&page](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    for (uint32_t y = y0; y < y0 + h; ++y)
      for (uint32_t x = x0; x < x0 + w; ++x) page.SetInk(x, y);
  };
  for (uint32_t line = 300; line + 30 < 3000; line += 50) {
    for (uint32_t x = 300; x + 14 * 12 < 2250;) {
      state = state * 1664525u + 1013904223u;
      const uint32_t letters = 2 + (state >> 28) % 10;
      for (uint32_t i = 0; i < letters; ++i, x += 14) {
        const uint32_t shape = (state >> (i % 24)) & 7;
        ink(x, line, 3, 30);
        if (shape & 1) ink(x + 8, line, 3, 30);
        if (shape & 2) ink(x, line + 13, 11, 3);
        if (shape & 4) ink(x, line, 11, 3);
      }
      x += 20;
    }
  }
  return page;
}

corvinel::image::TTiffPageOptions Letter() {
  corvinel::image::TTiffPageOptions o;
  o.XResolution = o.YResolution = 300;
  return o;
}

void BM_ImportPages(benchmark::State& state) {
  const int pages = int(state.range(0));
  const corvinel::testing::TTempFolder folder("corvinel-bench-import");
  const fs::path source = folder / "source.tif";
  const TBitmap typed[] = {TypedPage(1), TypedPage(2), TypedPage(3)};
  TTiffFile(source).AppendPages([&](const TTiffFile::TAppender& Out) {
    for (int i = 0; i < pages; ++i) Out.Add(typed[i % 3], Letter());
  });
  const std::string target = (folder / "D0000001.tif").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(target);
    TTiffFile(target).AppendPage(typed[0], Letter());
    state.ResumeTiming();
    const auto result = corvinel::ImportTiffFiles({source.string()}, {target}, 0);
    if (result.TargetPageCount != pages + 1) state.SkipWithError("pages missing");
  }
  state.SetComplexityN(pages);
  state.counters["kb_per_page"] = double(fs::file_size(source)) / 1024 / pages;
  state.counters["pages_per_second"] =
      benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportPages)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

void BM_ImportBomb(benchmark::State& state) {
  const corvinel::testing::TTempFolder folder("corvinel-bench-import");
  const fs::path bomb = folder / "bomb.tif";
  if (!corvinel::testing::WriteTiffBomb(bomb, 40000, 8)) state.SkipWithError("no bomb");
  const std::string target = (folder / "D0000001.tif").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(target);
    TTiffFile(target).AppendPage(TypedPage(1), Letter());
    state.ResumeTiming();
    const auto result = corvinel::ImportTiffFiles({bomb.string()}, {target}, 0);
    if (result.TargetPageCount != 9) state.SkipWithError("pages missing");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["file_kb"] = double(fs::file_size(bomb)) / 1024;
  state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_ImportBomb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
