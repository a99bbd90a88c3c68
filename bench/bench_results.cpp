// Filling the results grid with a search set of 10,000 and of 100,000 records (BM_FillGrid:
// LoadSearchSet with a 12-column layout, as a node shows its results: filter, columns, rows,
// column visibility, widths and row heights fitted; the frame itself is not shown) beside the
// anchor in this program, BM_ReadSetFromXml: reading the same set from its XML text into a
// fresh TSearchSet (FromXMLString, records and sub-lists made, then freed; the text made before
// the timing). Goal: the fill within the read's time and instructions at both sizes.
// Grid memory: BM_FillGrid's heap_per_record, the heap bytes the filled frame holds per record
// beyond its set, against BM_ReadSetFromXml's bytes_per_record, the XML text the reader takes
// per record (goal: within 1.6 times); the read's heap_per_record is the set's own heap.
// Also: sorting by the default layout (filed dates, related-document chains) and filtering by
// kind, at 10,000 and 100,000 records.
//
//   build-bench/bench/bench_results --benchmark_filter='ReadSet|FillGrid'
//     --benchmark_repetitions=5 --benchmark_report_aggregates_only
// Instructions of one iteration: valgrind --tool=callgrind --collect-atstart=no
//   --toggle-collect='*ReadOnce*' (or '*FillOnce*') build-bench/bench/bench_results
//   --benchmark_filter='FillGrid/10000$' --benchmark_min_time=0 (one iteration is collected).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <cstdint>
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

// Bytes in use on the heap (small blocks and mapped ones).
int64_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// One iteration of each, out of line for callgrind's --toggle-collect: the set read is freed
// within, as the fill frees the rows it replaces.
[[gnu::noinline]] int ReadOnce(const std::string& xml) {
  TSearchSet copy;
  copy.FromXMLString(xml);
  return copy.Indexes().Count();
}

[[gnu::noinline]] int FillOnce(TfraSMResults& frame, TSearchSet* set) {
  frame.LoadSearchSet(set, false);
  return frame.grdResults().Grid().RowCount();
}

void BM_ReadSetFromXml(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto set = MakeSet(count);
  const std::string xml = set->ToXMLString();
  {
    const int64_t before = HeapInUse();
    TSearchSet copy;
    copy.FromXMLString(xml);
    state.counters["heap_per_record"] = static_cast<double>(HeapInUse() - before) / count;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadOnce(xml));
  state.counters["bytes"] = static_cast<double>(xml.size());
  state.counters["bytes_per_record"] = static_cast<double>(xml.size()) / count;
}
BENCHMARK(BM_ReadSetFromXml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FillGrid(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto set = MakeSet(count);
  const auto makeFrame = [] {
    auto frame = std::make_unique<TfraSMResults>(nullptr);
    frame->Layout = &Layout();
    frame->MaxCellHeight = 38;
    return frame;
  };
  // A first fill made the program's lasting caches (fonts, heading measures).
  makeFrame()->LoadSearchSet(set.get(), false);
  const auto framed = makeFrame();
  TfraSMResults& frame = *framed;
  const int64_t before = HeapInUse();
  frame.LoadSearchSet(set.get(), false);
  state.counters["heap_per_record"] = static_cast<double>(HeapInUse() - before) / count;
  for (auto _ : state) benchmark::DoNotOptimize(FillOnce(frame, set.get()));
}
BENCHMARK(BM_FillGrid)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
