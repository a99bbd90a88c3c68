#pragma once
// What printing and export read of a results frame: its grid, its set and layout, and the
// client's settings it took. The results frame gives one over itself, so the reports work on
// the shown results without knowing the frame.
#include <string>

namespace corvinel {

class TSearchSet;
class TLayout;
namespace ui {
class TUiGridModel;
}

class TResultsView {
 public:
  virtual ~TResultsView() = default;
  // Row 0 is the heading; column 0 holds the records' tag check boxes.
  virtual const ui::TUiGridModel& Grid() const = 0;
  // A column's width on screen, in pixels.
  virtual int ColumnWidth(int Col) const = 0;
  // The first column of the layout (after the check-box and icon columns).
  virtual int FirstLayoutColumn() const = 0;
  // The shown set (not owned), null when none is; a print header may fill in its empty
  // effective-from date.
  virtual TSearchSet* SearchSet() const = 0;
  // The shared layout whose columns the grid shows; null when none.
  virtual const TLayout* Layout() const = 0;
  virtual std::string UserName() const = 0;
  virtual std::string County() const = 0;
};

}  // namespace corvinel
