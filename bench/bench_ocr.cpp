// OCR of one typed Letter page at 300 dpi (G4): through the controls' engine (the toolkit found
// in the registry, loaded, started and unloaded for the page, as every run does) against the
// `tesseract` command on the same file, with its own thread use and limited to one thread as the
// toolkit runs Tesseract. Counter: characters recognised.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "imaging/ocr/gui/OCREngine.h"
#include "platform/system/System.h"
#include "tests/support/OCRToolkit.h"
#include "tests/support/RenderedPage.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

fs::path WorkFolder() {
  static const fs::path dir = [] {
    const fs::path d =
        fs::temp_directory_path() / ("corvinel-bench-ocr-" + std::to_string(::getpid()));
    fs::create_directories(d);
    sys::SetRoot(d / "root");
    testing::InstallOCRToolkit(CORVINEL_RTK_LIBRARY);
    return d;
  }();
  return dir;
}

// A deed's first page: parties, recording data and a legal description, 40 lines in all.
const fs::path& Page() {
  static const fs::path file = [] {
    QStringList lines = {"WARRANTY DEED", "GRANTOR: JOHNSTON, MARGARET ELLEN, a widow",
                         "GRANTEE: OKAFOR, DANIEL P. and OKAFOR, MARY ANN, husband and wife",
                         "Recorded in Book 1482, Page 233, Instrument No. 2024-0015523"};
    for (int i = 0; i < 9; ++i) {
      lines << "Lot " + QString::number(12 + i) +
                   ", Block 4, RIVERSIDE ADDITION to the City of Marion,"
            << "according to the plat recorded in Plat Book 7, Page 41, in the office"
            << "of the Recorder of Grant County, Indiana; except the North 15 feet,"
            << "subject to easements, covenants and restrictions of record.";
    }
    const fs::path f = WorkFolder() / "deed.tif";
    testing::WriteTypedPage(f, testing::RenderTypedPage({{250, 250, lines, 10}}));
    return f;
  }();
  return file;
}

void BM_OCRThroughTheEngine(benchmark::State& state) {
  const fs::path& file = Page();  // installs the toolkit before the engine looks for it
  TOCREngine engine;
  TOCRFormPage page;
  for (auto _ : state) {
    if (!engine.OCRFile(file.string(), page)) state.SkipWithError("OCR failed");
  }
  state.counters["chars"] = static_cast<double>(page.GetText().size());
}
BENCHMARK(BM_OCRThroughTheEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunCommand(benchmark::State& state, bool oneThread) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (oneThread) environment.insert("OMP_THREAD_LIMIT", "1");
  else environment.remove("OMP_THREAD_LIMIT");
  QByteArray text;
  for (auto _ : state) {
    QProcess tesseract;
    tesseract.setProcessEnvironment(environment);
    tesseract.start("tesseract", {QString::fromStdString(Page().string()), "stdout"});
    if (!tesseract.waitForFinished(120000) || tesseract.exitCode() != 0)
      state.SkipWithError("the tesseract command failed");
    text = tesseract.readAllStandardOutput();
  }
  state.counters["chars"] = static_cast<double>(text.trimmed().size());
}
void BM_TesseractCommand(benchmark::State& state) { RunCommand(state, false); }
void BM_TesseractCommandOneThread(benchmark::State& state) { RunCommand(state, true); }
BENCHMARK(BM_TesseractCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TesseractCommandOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvinel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(corvinel::WorkFolder());
  return 0;
}
