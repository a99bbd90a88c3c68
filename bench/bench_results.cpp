// Filling the results grid with a 10,000-record search set against reading that set from XML;
// sorting it by the default layout (filed dates, related-document chains) and filtering it by
// kind, at 10,000 and 100,000 records.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/ui/Grid.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {
namespace {

constexpr int kRecords = 10000;

std::unique_ptr<TSearchSet> MakeSet(int count = kRecords) {
  auto set = std::make_unique<TSearchSet>();
  set->SetCriteria(new TCriteria(set.get()));
  set->Criteria()->SearchOptions()->UseAR() = "1";
  for (int i = 0; i < count; ++i) {
    auto* r = new TIndex(&set->Indexes());
    r->ID() = std::to_string(i);
    r->DocNo() = "2020" + std::to_string(100000 + i);
    r->DocType() = i % 3 ? "DEED" : "MORTGAGE";
    // Dates spread over 28 years, out of text order; every seventh record refers to an earlier one.
    r->FiledDate() = std::to_string(1 + i * 7 % 12) + "/" + std::to_string(1 + i * 13 % 28) + "/" +
                     std::to_string(1995 + i * 11 % 28);
    if (i % 7 == 6) {
      auto* related = new TRelated(&r->Relateds());
      related->RDocNo() = "2020" + std::to_string(100000 + i - 3);
      r->Relateds().Add(related);
    }
    r->BookNo() = std::to_string(i / 50);
    r->PageNo() = std::to_string(i % 50);
    r->Consideration() = "125000.00";
    for (int g = 0; g < 1 + i % 3; ++g) {
      auto* p = new TParty(&r->Grantors());
      p->Full() = "SMITH, JOHN " + std::to_string(g);
      r->Grantors().Add(p);
    }
    auto* p = new TParty(&r->Grantees());
    p->Full() = "JONES, MARY";
    r->Grantees().Add(p);
    auto* land = new TLand(&r->Lands());
    land->Lots() = std::to_string(i % 40);
    land->Blocks() = "7";
    land->Subdivision() = "OAK HILLS ADDITION";
    r->Lands().Add(land);
    set->Indexes().Add(r);
  }
  return set;
}

void AddColumns(TLayout& layout) {
  const char* cols[][2] = {{"Index.DocNo", "Doc No"},
                           {"Index.DocType", "Type"},
                           {"Index.FiledDate", "Filed"},
                           {"Index.BookNo", "Book"},
                           {"Index.PageNo", "Page"},
                           {"Index.Consideration", "Amount"},
                           {"Grantor.Full", "Grantor"},
                           {"Grantee.Full", "Grantee"},
                           {"Land.Lots", "Lot"},
                           {"Land.Blocks", "Block"},
                           {"Land.Subdivision", "Subdivision"},
                           {"Index.Comment", "Comment"}};
  for (auto& c : cols) {
    auto* col = new TColumn(&layout.Columns());
    col->Name() = c[0];
    col->Caption() = c[1];
    col->Visible() = "TRUE";
    layout.Columns().Add(col);
  }
}

TLayout& Layout() {
  static TLayout layout;
  if (layout.Columns().Count() == 0) AddColumns(layout);
  return layout;
}

void BM_ReadSetFromXml(benchmark::State& state) {
  const auto set = MakeSet();
  const std::string xml = set->ToXMLString();
  for (auto _ : state) {
    TSearchSet copy;
    copy.FromXMLString(xml);
    benchmark::DoNotOptimize(copy.Indexes().Count());
  }
  state.counters["bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_ReadSetFromXml)->Unit(benchmark::kMillisecond);

void BM_FillGrid(benchmark::State& state) {
  const auto set = MakeSet();
  TfraSMResults frame(nullptr);
  frame.Layout = &Layout();
  frame.MaxCellHeight = 38;
  for (auto _ : state) {
    frame.LoadSearchSet(set.get(), false);
    benchmark::DoNotOptimize(frame.grdResults().Grid().RowCount());
  }
}
BENCHMARK(BM_FillGrid)->Unit(benchmark::kMillisecond);

// The default layout's sort: filed date, newest first, chains kept under their roots.
TLayout& SortedLayout() {
  static TLayout layout;
  if (layout.Columns().Count() == 0) {
    AddColumns(layout);
    auto* item = new TSortItem(&layout.SortItems());
    item->Name() = "Index.FiledDate";
    item->Direction() = "DESC";
    layout.SortItems().Add(item);
  }
  return layout;
}

uint8_t Classify(const std::string& docType) { return docType == "DEED" ? 1 : 2; }

void BM_SortByDefaultLayout(benchmark::State& state) {
  const auto set = MakeSet(static_cast<int>(state.range(0)));
  TfraSMResults frame(nullptr);
  frame.Layout = &SortedLayout();
  frame.MaxCellHeight = 38;
  frame.LoadSearchSet(set.get(), false);
  for (auto _ : state) {
    // A whole sort as the heading's double-click runs it: compare, bands, row heights.
    frame.ApplyDefaultSort();
    benchmark::DoNotOptimize(frame.grdResults().Grid().SortColumn());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortByDefaultLayout)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_FilterByKind(benchmark::State& state) {
  const auto set = MakeSet(static_cast<int>(state.range(0)));
  TfraSMResults frame(nullptr);
  frame.Layout = &SortedLayout();
  frame.MaxCellHeight = 38;
  frame.Filter.OnClassify = Classify;
  frame.LoadSearchSet(set.get(), false);
  uint8_t kind = 2;
  for (auto _ : state) {
    frame.Filter.Kind = kind;  // conveyances and encumbrances by turns
    frame.FillRows();
    kind = kind == 2 ? 3 : 2;
    benchmark::DoNotOptimize(frame.grdResults().Grid().RowCount());
  }
}
BENCHMARK(BM_FilterByKind)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvinel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
