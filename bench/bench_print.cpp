// Printing a 20-page G4 document (2550 x 3300 pages at 300 dpi, drawn from the sample plant) to
// the PDF spool: as one job of page files (the Documents window's PrintFileList) and page by
// page through the image frame's Print. Counters: the PDF's size and its bytes per sheet.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Index.h"
#include "imaging/frame/ImageFrame.h"
#include "imaging/output/DocumentsWindow.h"
#include "imaging/output/ImageFrameOutput.h"
#include "imaging/output/PrintOptionsWindow.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/print/JobLog.h"
#include "platform/print/Printer.h"
#include "platform/system/System.h"
#include "platform/ui/UiServices.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/SamplePlant.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 20;

// The folder is made on the first call and the system root moves into it then, so a benchmark must
// come through here before it touches the printer. The process id in the name keeps parallel runs
// apart.
fs::path WorkFolder() {
  static const fs::path dir = [] {
    const fs::path d =
        fs::temp_directory_path() / ("corvinel-bench-print-" + std::to_string(::getpid()));
    fs::create_directories(d);
    sys::SetRoot(d / "root");
    return d;
  }();
  return dir;
}

// The 20 page files of one document, G4 at 300 dpi.
const std::vector<std::string>& PageFiles() {
  // Built once, on the first call, and shared by both benchmarks; calling it ahead of the timed
  // loop keeps the drawing out of the figures.
  static const std::vector<std::string> files = [] {
    const tools::TSamplePlant plant;
    std::vector<std::string> out;
    for (int i = 0; i < kPages; ++i) {
      const fs::path small = WorkFolder() / ("small" + std::to_string(i) + ".tif");
      // The suffixes run from .010 (i = 0) to .029 (i = 19).
      const fs::path page = WorkFolder() / ("D0001234.0" + std::to_string(10 + i));
      // The modulo starts over at the first record when the plant holds fewer than 20.
      tools::TSamplePlant::DrawPage(*plant.Records().Items(i % plant.Records().Count()), 1, small);
      image::TTiffPageOptions options;
      options.XResolution = options.YResolution = 300;
      // Scaling comes before the reduction to bilevel, so the stored page is bilevel at its final
      // size; 2550 x 3300 at 300 dpi makes 8.5 x 11 inches.
      image::TTiffFile(page).AppendPage(
          image::FromQImage(image::ToBilevel(image::ReadQImage(small, 0).scaled(2550, 3300))),
          options);
      fs::remove(small);
      out.push_back(page.string());
    }
    return out;
  }();
  return files;
}

// Takes the newest record of the job log, so it must run after the timed loop, with at least one
// job logged; the counters describe the last iteration's job only. A PDF of 400,000 bytes on 20
// sheets gives 20,000 bytes per sheet.
void Report(benchmark::State& state) {
  const print::TJobRecord job = print::ReadJobLog(print::TPrinter::JobLogPath()).back();
  const auto bytes = double(fs::file_size(print::TPrinter::SpoolFolder() / job.Pdf));
  state.counters["pdf_bytes"] = bytes;
  state.counters["bytes_per_sheet"] = bytes / job.Sheets;
  state.counters["sheets"] = job.Sheets;
}

void BM_PrintFileListOneJob(benchmark::State& state) {
  // Comes first because building the files also sets the system root.
  const std::vector<std::string>& files = PageFiles();
  print::Printer().UseSpoolPrinters();
  TfrmImageSM window;
  for (auto _ : state) window.fraImage->PrintFileList(files);
  Report(state);
}
BENCHMARK(BM_PrintFileListOneJob)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FramePrintAllProportional(benchmark::State& state) {
  const std::vector<std::string>& files = PageFiles();
  print::Printer().UseSpoolPrinters();
  testing::TScriptedGuiResponder ui;
  ui::TScopedUi scoped(ui);
  TfraImage frame(nullptr, OutputExtensions());
  frame.resize(700, 900);
  frame.show();
  frame.CanPrintImage = true;
  frame.PageFiles = files;
  frame.DisplayPage();
  for (auto _ : state) {
    // The answer is registered anew for each print, before the call that opens the dialog; it
    // presses OK with the options as they stand.
    ui.AnswerModal("frmPrintOptionsImaging", [](QDialog& d) {
      static_cast<TfrmPrintOptionsImaging&>(d).butOKClick();
      return d.result();
    });
    frame.actPrintExecute();
  }
  Report(state);
}
BENCHMARK(BM_FramePrintAllProportional)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvinel

int main(int argc, char** argv) {
  // Qt reads this when the application object is built, so it must be set earlier; no display is
  // needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // If the filter ran no benchmark, this call makes the folder just to remove it.
  std::filesystem::remove_all(corvinel::WorkFolder());
  return 0;
}
