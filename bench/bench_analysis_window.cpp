// Opening the "Search Analysis" window on an analysis of 2,000 records: the window made, every
// tab filled and the window painted offscreen at 1280x800 (the examiner's first look).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <memory>
#include <string>

#include "analysis/Analysis.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/analysiswindow/AnalysisWindow.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/SampleAnalysis.h"

namespace corvinel {
namespace {

// 2,000 records under the sample county's settings: a chain of deeds, mortgages (half released),
// assignments and others.
std::unique_ptr<TAnalysis> MakeAnalysis() {
  auto analysis = std::make_unique<TAnalysis>();
  analysis->LoadSettings(tools::SampleAnalysisSettings());
  const char* types[] = {"WARRANTY DEED", "MORTGAGE", "RELEASE",  "ASSIGNMENT OF MORTGAGE",
                         "AFFIDAVIT",     "EASEMENT", "MORTGAGE", "QUIT CLAIM DEED"};
  for (int i = 0; i < 2000; ++i) {
    auto r = std::make_unique<TAnalysisIndex>();
    r->iRecordID = i + 1;
    r->DocType = types[i % 8];
    r->Date = rtl::EncodeDate(1980, 1, 1) + i * 7;
    r->Doc = "D" + std::to_string(i + 1);
    r->Book = std::to_string(100 + i / 50);
    r->Page = std::to_string(i % 50 + 1);
    r->Grantors.Add("OWNER" + std::to_string(i / 8) + ", JOHN");
    r->Grantees.Add((r->DocType.find("DEED") != std::string::npos
                         ? "OWNER" + std::to_string(i / 8 + 1)
                         : std::string("FIRST BANK")) +
                    ", JOHN");
    if (r->DocType == "RELEASE")
      r->RDoc = "D" + std::to_string(i);  // releases the mortgage before it
    r->Legal = "LOT " + std::to_string(i % 20) + " BLOCK 7";
    analysis->Indexes.push_back(std::move(r));
  }
  analysis->Analyze(false);
  return analysis;
}

TAnalysis& Analysis() {
  static std::unique_ptr<TAnalysis> analysis = MakeAnalysis();
  return *analysis;
}

// The widgets need an application; the benchmark library brings its own main.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_analysis_window";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
  (void)app;
}

void BM_OpenAnalysisWindow(benchmark::State& state) {
  EnsureApplication();
  Analysis();                            // made and analysed before the measuring starts
  TfrmSearchAnalysis::GetVersionText();  // read once per process
  testing::TScriptedGuiResponder responder;
  ui::TScopedUi scoped(responder);
  for (auto _ : state) {
    responder.AnswerModal("frmSearchAnalysis", [](QDialog& dialog) {
      dialog.resize(1280, 800);
      QPixmap picture = dialog.grab();  // lays out and paints the shown tab
      benchmark::DoNotOptimize(picture);
      return int(ui::mrAbort);
    });
    TfrmSearchAnalysis window;
    window.ShowAnalysis(Analysis(), {});
  }
}
BENCHMARK(BM_OpenAnalysisWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace corvinel
