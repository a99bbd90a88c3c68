// Tags of the results frame: a record's check box is its Selected flag. A change goes up to the
// search-manager frame (OnTagChanged), which copies it to every other view of the record and
// has each frame re-read its boxes (RefreshTags).
#include <vector>

#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ToolBar.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

namespace {

// Keeps the check-box events of the grid away from the tag logic while code sets boxes, and
// leaves the flag as it found it.
class TFillingScope {
 public:
  explicit TFillingScope(bool& Flag) : flag_(Flag), old_(Flag) { flag_ = true; }
  ~TFillingScope() { flag_ = old_; }
  TFillingScope(const TFillingScope&) = delete;
  TFillingScope& operator=(const TFillingScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

// Made when first opened, as the menus of the cells: most frames never open it.
ui::TUiPopupMenu& TfraSMResults::mnuResults() const {
  if (!mnuResults_) {
    TfraSMResults* self = const_cast<TfraSMResults*>(this);
    mnuResults_ = new ui::TUiPopupMenu("mnuResults", self);
    mnuResults_->AddItem("mnuSelectAll", "Select All", [self] { self->mnuSelectAllClick(true); });
    mnuResults_->AddItem("mnuDeselectAll", "Deselect All",
                         [self] { self->mnuSelectAllClick(false); });
    mnuResults_->AddSeparator();
    mnuResults_->AddItem("mnuDefaultSort", "Default Sort", [self] { self->mnuDefaultSortClick(); });
  }
  return *mnuResults_;
}

void TfraSMResults::grdResultsMouseDown(Qt::MouseButton Button, const QPoint& ScreenPos) {
  if (Button == Qt::RightButton) mnuResults().Popup(ScreenPos);
}

void TfraSMResults::grdResultsCheckBoxChanged(int Row, bool Ticked) {
  if (!SearchSet || Filling) return;
  TIndex* record = RecordAtRow(Row);
  if (!record) return;
  record->Selected = Ticked;
  // The box's row becomes current: the press on a box does not move the current cell.
  if (grdResults_->CurrentRow() != Row)
    grdResults_->setCurrentIndex(grdResults_->Grid().index(Row - ui::TUiGridModel::FixedRows, 0));
  // A copy: the handler may refill this grid.
  const std::string key = record->ID();
  if (OnTagChanged) OnTagChanged(*this, key, Ticked);
  HighlightCurrentRow();
}

void TfraSMResults::mnuSelectAllClick(bool Select) {
  ui::TUiGridModel& grid = grdResults_->Grid();
  std::vector<TIndex*> changed;
  {
    TFillingScope filling(Filling);
    for (int row = 1; row < grid.RowCount(); ++row) {
      if (grid.HasCheckBox(0, row)) grid.SetChecked(0, row, Select);
      TIndex* record = RecordAtRow(row);
      if (!record || (!changed.empty() && changed.back() == record)) continue;
      record->Selected = Select;
      changed.push_back(record);
    }
  }
  // Told only now: under "Selected" the handler refills the rows walked above.
  std::vector<std::string> keys;
  keys.reserve(changed.size());
  for (const TIndex* record : changed) keys.push_back(record->ID());
  if (OnTagChanged)
    for (const std::string& key : keys) OnTagChanged(*this, key, Select);
}

void TfraSMResults::RefreshTags(const std::string& Key) {
  if (Filter.Kind == 1) {
    FillRows();
    return;
  }
  ui::TUiGridModel& grid = grdResults_->Grid();
  TFillingScope filling(Filling);
  for (int row = 1; row < grid.RowCount(); ++row) {
    const TIndex* record = RecordAtRow(row);
    if (record && record->ID() == Key && grid.HasCheckBox(0, row))
      grid.SetChecked(0, row, record->Selected);
  }
}

}  // namespace corvinel
