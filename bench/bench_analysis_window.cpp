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
#include "searchmanager/AnalysisWindow.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel {
namespace {

const char kSettings[] =
    "Conveyances=WD|QCD\r\n"
    "ConveyanceMissing=Description=Missing||Exception=Missing {Missing Parties}||Apply=1||Score=10\r\n"
    "ConveyanceOOO=Description=OOO||Requirement=Out of order||Apply=0||Score=3\r\n"
    "ConveyanceInexact=Description=Inexact||Requirement=Name differs||Apply=0||Score=1\r\n"
    "Assignment0_DocType=MTG\r\nAssignment0_Releases=REL\r\n"
    "Assignment0_Exception=Description=Open mortgage||Requirement=Release mortgage {Doc #} recorded "
    "{Rec Date} in book {Book} page {Page}||Apply=0||Score=20\r\nAssignment0_AssType=1\r\n"
    "Special0_DocType=LP\r\n"
    "Special0_Exception=Description=Lis pendens||Exception=Lis pendens {Doc #}||Apply=1||Score=50\r\n"
    "PriorTypes=POL\r\nEnableLegals=TRUE\r\nPassScore=30\r\n";

// 2,000 records: a chain of deeds, mortgages (half released), lis pendens, policies, others.
std::unique_ptr<TAnalysis> MakeAnalysis() {
  auto analysis = std::make_unique<TAnalysis>();
  analysis->LoadSettings(kSettings);
  const char* types[] = {"WD", "MTG", "REL", "LP", "POL", "AFF", "MTG", "QCD"};
  for (int i = 0; i < 2000; ++i) {
    auto r = std::make_unique<TAnalysisIndex>();
    r->iRecordID = i + 1;
    r->DocType = types[i % 8];
    r->Date = rtl::EncodeDate(1980, 1, 1) + i * 7;
    r->Doc = "D" + std::to_string(i + 1);
    r->Book = std::to_string(100 + i / 50);
    r->Page = std::to_string(i % 50 + 1);
    r->Grantors.Add("OWNER" + std::to_string(i / 8) + ", JOHN");
    r->Grantees.Add((r->DocType == "WD" || r->DocType == "QCD" ? "OWNER" + std::to_string(i / 8 + 1)
                                                                : std::string("FIRST BANK")) + ", JOHN");
    if (r->DocType == "REL") r->RDoc = "D" + std::to_string(i);  // releases the mortgage before it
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
  Analysis();  // made and analysed before the measuring starts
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

