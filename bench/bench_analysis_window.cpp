// Opening the "Search Analysis" window on an analysis of 2,000 records: the window made, every
// tab filled and the window painted offscreen at 1280x800 (the examiner's first look).
//
// --grab=DIR (instead of measuring) writes pictures of the Full Analysis and Req & Exc tabs at
// 1280x800 and 1024x768 to DIR.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>

#include <cstring>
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

void BM_OpenAnalysisWindow(benchmark::State& state) {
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

int Grab(const std::string& folder) {
  testing::TScriptedGuiResponder responder;
  ui::TScopedUi scoped(responder);
  QDir().mkpath(QString::fromStdString(folder));
  responder.AnswerModal("frmSearchAnalysis", [&](QDialog& dialog) {
    auto* tabs = dialog.findChild<QTabWidget*>("tabMain");
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768)})
      for (const char* page : {"tsFull", "tsRE", "tsChain"}) {
        dialog.resize(size);
        tabs->setCurrentWidget(dialog.findChild<QWidget*>(page));
        dialog.grab().save(QDir(QString::fromStdString(folder))
                               .filePath(QString("analysis-%1-%2x%3.png")
                                             .arg(page)
                                             .arg(size.width())
                                             .arg(size.height())));
      }
    return int(ui::mrAbort);
  });
  TfrmSearchAnalysis window;
  window.ShowAnalysis(Analysis(), {});
  return 0;
}

}  // namespace
}  // namespace corvinel

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--grab=", 7) == 0) return corvinel::Grab(argv[i] + 7);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
