// The results frame's sort: the layout's sort items, a heading's double-click and "Default
// Sort" all order the rows through one comparison that keeps related documents under the
// document they refer to; after every sort the bands are laid again, one per chain.
#include <QHeaderView>

#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/ui/Connect.h"
#include "platform/ui/Grid.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

namespace {

// Flat column of Index.FiledDate: the tie-breaker of every sort.
constexpr int kFiledDateColumn = 5;

int Ordinal(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int TfraSMResults::VisibleColumnPosition(int Col) const {
  const ui::TUiGridModel& grid = grdResults_->Grid();
  if (Col < 0 || Col >= grid.ColCount() || !grid.Column(Col).Visible) return -1;
  // The user may have moved columns: count in the order the heading shows them.
  const QHeaderView& header = *grdResults_->horizontalHeader();
  const bool moved = header.count() == grid.ColCount();
  int position = 0;
  for (int visual = 0; visual < grid.ColCount(); ++visual) {
    const int logical = moved ? header.logicalIndex(visual) : visual;
    if (logical == Col) return position;
    if (grid.Column(logical).Visible) ++position;
  }
  return -1;
}

void TfraSMResults::ApplyDefaultSort() {
  ui::TUiGridModel& grid = grdResults_->Grid();
  // No arrow until a pass sorts: the rows may lie in the order of the fill, whatever sorted
  // them before, and an entry whose column is hidden sorts nothing.
  grid.ClearSort(SortEntries.Count() > 0 && SortDescending);
  if (SortEntries.Count() == 0) return;
  int visible = 0;
  for (int c = 0; c < grid.ColCount(); ++c)
    if (grid.Column(c).Visible) ++visible;
  // Each pass is a whole sort: the first entry whose column shows decides the order.
  for (int i = SortEntries.Count() - 1; i >= 0; --i) {
    SortEntryColumn = StrToIntLoose(SortEntries[i]);
    if (SortEntryColumn < 0 || SortEntryColumn >= grid.ColCount()) continue;
    const int position = VisibleColumnPosition(SortEntryColumn);
    if (position > 0 && position < visible)
      grid.Sort(SortEntryColumn, SortDescending, grid.OnCompareCells);
  }
}

bool TfraSMResults::IsOwnChainRoot(int Record) const {
  return !ChainRoots || Record < 0 || Record >= ChainRoots->Count() ||
         ChainRoots->Items(Record) == Record;
}

int TfraSMResults::ShownRoot(int Record) {
  int& root = sortCache_.Roots[static_cast<size_t>(Record)];
  if (root < 0) {
    const TIndexes& records = SearchSet->Indexes();
    const int chainRoot =
        ChainRoots && Record < ChainRoots->Count() ? ChainRoots->Items(Record) : Record;
    root = chainRoot >= 0 && chainRoot < records.Count() && chainRoot != Record &&
                   Filter.Passes(*records.Items(chainRoot))
               ? chainRoot
               : Record;
  }
  return root;
}

const std::string& TfraSMResults::SortKey(int Record, int Column) {
  const size_t r = static_cast<size_t>(Record);
  const TIndex& record = *SearchSet->Indexes().Items(Record);
  if (Column == kFiledDateColumn) {
    if (!sortCache_.HaveDate[r]) {
      sortCache_.DateKeys[r] = record.ColumnSortKey(kFiledDateColumn);
      sortCache_.HaveDate[r] = 1;
    }
    return sortCache_.DateKeys[r];
  }
  if (sortCache_.Column != Column) {
    sortCache_.Column = Column;
    std::fill(sortCache_.HaveKey.begin(), sortCache_.HaveKey.end(), 0);
  }
  if (!sortCache_.HaveKey[r]) {
    sortCache_.Keys[r] = record.ColumnSortKey(Column);
    sortCache_.HaveKey[r] = 1;
  }
  return sortCache_.Keys[r];
}

int TfraSMResults::grdResultsCompareCells(int Col, int Row1, int Row2) {
  if (!SearchSet) return 0;
  const ui::TUiGridModel& grid = grdResults_->Grid();
  const int count = SearchSet->Indexes().Count();
  const int r1 = static_cast<int>(grid.CellObject(0, Row1)) - 1;
  const int r2 = static_cast<int>(grid.CellObject(0, Row2)) - 1;
  if (r1 < 0 || r2 < 0 || r1 >= count || r2 >= count) return 0;
  if (sortCache_.Roots.size() != static_cast<size_t>(count)) {
    const size_t n = static_cast<size_t>(count);
    sortCache_ = {};
    sortCache_.Keys.resize(n);
    sortCache_.DateKeys.resize(n);
    sortCache_.HaveKey.assign(n, 0);
    sortCache_.HaveDate.assign(n, 0);
    sortCache_.Roots.assign(n, -1);
  }
  // A record sorts by the values of its chain's root, so it stays with that root.
  const int R1 = ShownRoot(r1);
  const int R2 = ShownRoot(r2);
  const TIndexes& records = SearchSet->Indexes();

  int result = 0;
  int c = Col;
  const void* heading = grid.Column(Col).HeadingObject;
  if (heading && Col >= FirstLayoutColumn) {
    c = static_cast<const TColumn*>(heading)->ColumnIndex;
    result = Ordinal(SortKey(R1, c), SortKey(R2, c));
  }
  if (result == 0 && c != kFiledDateColumn)
    result = Ordinal(SortKey(R1, kFiledDateColumn), SortKey(R2, kFiledDateColumn));
  if (result == 0) result = Ordinal(records.Items(R1)->ID(), records.Items(R2)->ID());
  if (result == 0) {
    // Within a chain the root comes first whichever way the grid sorts.
    result = (IsOwnChainRoot(r2) ? 1 : 0) - (IsOwnChainRoot(r1) ? 1 : 0);
    if (grid.SortDescending()) result = -result;
  }
  if (result == 0) result = Ordinal(records.Items(r1)->ID(), records.Items(r2)->ID());
  return result;
}

void TfraSMResults::grdResultsEndSort() {
  ui::TUiGridModel& grid = grdResults_->Grid();
  sortCache_ = {};
  // One band per chain; the first band after a sort is white.
  bool band = false;
  intptr_t above = 0;
  for (int row = 1; row < grid.RowCount(); ++row) {
    const intptr_t object = grid.CellObject(0, row);
    if (!SearchSet || (object != above && IsOwnChainRoot(static_cast<int>(object) - 1)))
      band = !band;
    grid.SetRowColor(row, band ? ui::clWhite : ui::clBandGreen);
    above = object;
  }
  // Row heights belong to the rows, not to the places they left.
  if (!grid.Updating()) grdResults_->FitRowHeights();
}

bool TfraSMResults::grdResultsColumnDragDrop(int Col, int ToPosition) const {
  const ui::TUiGridModel& grid = grdResults_->Grid();
  return Col >= 0 && Col < grid.ColCount() && grid.Column(Col).CanDrag && ToPosition >= 2;
}

void TfraSMResults::mnuDefaultSortClick() {
  ui::TUiGridModel& grid = grdResults_->Grid();
  if (grid.RowCount() <= 1 || grid.ColCount() == 0) return;
  // Back to the order of the fill (the set's order), then the layout's sort.
  grid.Sort(0, false, [&grid](int, int Row1, int Row2) {
    const intptr_t a = grid.CellObject(0, Row1), b = grid.CellObject(0, Row2);
    return a < b ? -1 : (a > b ? 1 : 0);
  });
  ApplyDefaultSort();
  grdResults_->ApplyColumns();
}

void TfraSMResults::BuildSortAndTags() {
  ui::TUiGridModel& grid = grdResults_->Grid();
  grid.OnCompareCells = [this](int Col, int Row1, int Row2) {
    return grdResultsCompareCells(Col, Row1, Row2);
  };
  grid.OnEndSort = [this] { grdResultsEndSort(); };
  grid.OnCheckBoxChanged = [this](int Col, int Row, bool Ticked) {
    if (Col == 0) grdResultsCheckBoxChanged(Row, Ticked);
  };
  QHeaderView* header = grdResults_->horizontalHeader();
  ui::Connect(header, &QHeaderView::sectionMoved, this,
              [this, header](int logical, int from, int to) {
                if (revertingMove_ || grdResultsColumnDragDrop(logical, to)) return;
                revertingMove_ = true;
                header->moveSection(to, from);
                revertingMove_ = false;
              });
}

}  // namespace corvinel
