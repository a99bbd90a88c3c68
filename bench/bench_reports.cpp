// The Base report of a 10,000-record search: the rowset written and loaded, the pages laid out
// and drawn into a PDF; and the same grid exported as a workbook. Goals: report under 5 s,
// export under 1 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPdfWriter>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/report/Report.h"
#include "searchmanager/reports/BaseReport.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {
namespace {

// Times two ways out of one filled results frame: a rowset file loaded into a report, rendered and
// painted as a PDF, and a workbook export. Both benchmarks borrow the frame from Frame() before
// their loops start, so building the records is not timed. Their output goes to a folder under the
// temp directory, which the frame's owner removes when it is destroyed.
constexpr int kRecords = 10000;

struct TBenchFrame {
  // The layout and set come before the frame, which is given pointers to both, so they are
  // destroyed after it.
  TLayout layout;
  TSearchSet set;
  TfraSMResults frame{nullptr};
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvinel-bench-reports";

  TBenchFrame() {
    std::filesystem::create_directories(folder);
    ReportFolder = folder.string() + "/";
    set.SetCriteria(new TCriteria(&set));
    for (const char* name :
         {"Index.FiledDate", "Index.DocType", "Index.DocNo", "Index.BookNo", "Index.PageNo",
          "Index.Consideration", "Grantor.Full", "Land.Lots", "Land.Subdivision"}) {
      auto* column = new TColumn(&layout.Columns());
      column->Name() = name;
      column->Caption() = name;
      column->Visible() = "TRUE";
      layout.Columns().Add(column);
    }
    for (int i = 0; i < kRecords; ++i) {
      auto* r = new TIndex(&set.Indexes());
      r->ID() = std::to_string(i);
      r->DocNo() = "2021-" + std::to_string(500000 + i);
      r->DocType() = i % 4 ? "WARRANTY DEED" : "DEED OF TRUST";
      // Days stop at 28, so every month gets a valid date: record 29 is filed 6/2/2019.
      r->FiledDate() = std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/" +
                       std::to_string(1990 + i % 30);
      // Forty pages to a book: record 85 falls in book 102, page 5.
      r->BookNo() = std::to_string(100 + i / 40);
      r->PageNo() = std::to_string(i % 40);
      r->Consideration() = std::to_string(1000 * (1 + i % 90));
      auto* party = new TParty(&r->Grantors());
      party->Full() = "GRANTOR NUMBER " + std::to_string(i);
      r->Grantors().Add(party);
      auto* land = new TLand(&r->Lands());
      land->Lots() = std::to_string(i % 60);
      land->Subdivision() = "RIVER BEND SECTION " + std::to_string(i % 9);
      r->Lands().Add(land);
      set.Indexes().Add(r);
    }
    frame.Layout = &layout;
    frame.MaxCellHeight = 10;
    frame.LoadSearchSet(&set, false);
  }
  ~TBenchFrame() {
    // With an error code, a failed removal is not thrown out of the destructor, which would end
    // the program.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
};

TBenchFrame& Frame() {
  // Widgets and PDF painting want an application object; offscreen, made on first use.
  static int argc = 1;
  // QApplication keeps referring to argc and argv, so they must live as long as it does.
  static char name[] = "bench_reports";
  static char* argv[] = {name, nullptr};
  // Must run before the next line, since Qt picks its platform while the application is
  // constructed.
  static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  // Built after the application and so destroyed before it, as widgets require.
  static TBenchFrame frame;
  (void)offscreen;
  return frame;
}

void BM_BaseReportToPdf(benchmark::State& state) {
  TBenchFrame& f = Frame();
  size_t pages = 0;
  for (auto _ : state) {
    TfrmBaseReport report;
    report.DataSet.LoadFromFile(f.frame.WriteRowsetFile(false, false));
    const report::TReportDocument document = report.Render();
    QPdfWriter writer(QString::fromStdString((f.folder / "base.pdf").string()));
    // Page setup has to precede painting to affect the first page; Letter landscape at 300 dpi is
    // 3300 by 2550 dots, margins included.
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setResolution(300);
    document.PrintTo(writer);
    pages = document.Pages.size();
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_BaseReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportWorkbook(benchmark::State& state) {
  TBenchFrame& f = Frame();
  for (auto _ : state) f.frame.ExportToFile((f.folder / "Results.xls").string());
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(f.folder / "Results.xls"));
}
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace corvinel
