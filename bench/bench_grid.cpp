// The results grid with 10,000 records of 80 columns: filling the model, filling it through the
// text source, sorting it with a comparison callback, and showing it in the view.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/Grid.h"

namespace {

using corvinel::ui::TUiGrid;
using corvinel::ui::TUiGridModel;

// Row texts are built once before the timed loops, and Fill loads them into a bare model or into
// the model inside a view. The fill benchmarks make and destroy their grid within each timed pass,
// while the sort reuses one grid, so each pass starts from the order the last one left. Rates are
// reported in rows, not cells.
constexpr int kRows = 10000;
constexpr int kCols = 80;

// Made on first call and never deleted. The arguments are static because QApplication keeps
// references to them for its whole life.
QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_grid";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Must precede the constructor, which picks the platform plugin; a value already set wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

std::vector<std::vector<std::string>> MakeRows() {
  std::vector<std::vector<std::string>> rows(kRows);
  for (int r = 0; r < kRows; ++r) {
    rows[r].reserve(kCols);
    // 7919 shares no factor with 10000, so the numbers are a permutation of 0 to 9999 in scattered
    // order: rows 0, 1, 2 get 0, 7919, 5838.
    for (int c = 0; c < kCols; ++c)
      rows[r].push_back("Value " + std::to_string(r * 7919 % kRows) + "/" + std::to_string(c));
  }
  return rows;
}

// Row 0 gets no text here; record r goes to grid row r + 1, hence the extra row.
void Fill(TUiGridModel& Grid, const std::vector<std::vector<std::string>>& Rows) {
  Grid.BeginUpdate();
  Grid.SetColCount(kCols);
  Grid.SetRowCount(1 + kRows);
  for (int r = 0; r < kRows; ++r) {
    Grid.SetRowTexts(r + 1, Rows[r]);
    Grid.SetCellObject(0, r + 1, r + 1);
    Grid.SetRowColor(r + 1, r % 2 ? corvinel::ui::clWhite : corvinel::ui::clBandGreen);
  }
  Grid.EndUpdate();
}

void BM_FillModel(benchmark::State& state) {
  auto rows = MakeRows();
  for (auto _ : state) {
    TUiGridModel grid;
    Fill(grid, rows);
    benchmark::DoNotOptimize(grid.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillModel)->Unit(benchmark::kMillisecond);

void BM_FillFromTextSource(benchmark::State& state) {
  for (auto _ : state) {
    TUiGridModel grid;
    grid.BeginUpdate();
    grid.SetColCount(kCols);
    grid.SetRowCount(1 + kRows);
    grid.SetTextSource([](int c, int r) { return std::to_string(r) + ":" + std::to_string(c); });
    grid.EndUpdate();
    // Reads only the last cell, for which the source gives "10000:79".
    benchmark::DoNotOptimize(grid.Cell(kCols - 1, kRows));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillFromTextSource)->Unit(benchmark::kMillisecond);

void BM_SortWithComparison(benchmark::State& state) {
  auto rows = MakeRows();
  TUiGridModel grid;
  Fill(grid, rows);
  auto compare = [&grid](int Col, int Row1, int Row2) {
    // Compares as text, so "Value 10/3" sorts before "Value 9/3".
    return grid.Cell(Col, Row1).compare(grid.Cell(Col, Row2));
  };
  bool descending = false;
  for (auto _ : state) {
    grid.Sort(3, descending, compare);
    // Flipping the direction keeps later passes from sorting rows already in the requested order.
    descending = !descending;
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SortWithComparison)->Unit(benchmark::kMillisecond);

void BM_FillAndShowView(benchmark::State& state) {
  // A widget cannot be constructed before the application exists.
  App();
  auto rows = MakeRows();
  for (auto _ : state) {
    TUiGrid view;
    view.resize(1000, 600);
    Fill(view.Grid(), rows);
    view.FitColumnWidths();
    view.FitRowHeights();
    view.show();
    // Handles the events queued by show() within the timed pass.
    QApplication::processEvents();
    benchmark::DoNotOptimize(view.Grid().RowCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillAndShowView)->Unit(benchmark::kMillisecond);

}  // namespace
