#pragma once
// The results frame's grid: a cell store (texts, hints, objects, check boxes, pictures, colours)
// in the shape of the frame's rows and columns, shown through a Qt table view. Row 0 is the
// heading row and shows as the view's header; rows 1.. are the records' rows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QTableView>

class QPixmap;

namespace corvinel {

class TResultsGridModel;

struct TGridCell {
  std::string Text;
  std::string Hint;
  intptr_t Object = 0;
  bool HasCheckBox = false;
  bool Checked = false;
  bool HasColor = false;
  uint32_t Color = 0;   // 0x00BBGGRR; the top byte is a palette flag and ignored when painting
  int Picture = -1;     // index into the grid's pictures; -1 none
};

struct TGridColumn {
  bool Visible = true;
  int Width = 64;
  int MinWidth = 0;
  int MaxWidth = 0;        // 0 = none
  bool RightAligned = false;
  bool WordWrap = true;
  bool ReadOnly = false;
  bool CanDrag = true;
  bool CheckBoxes = false;
  bool FontRed = false;
  const void* HeadingObject = nullptr;
};

class TResultsGrid : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kDefaultColWidth = 64;
  static constexpr int kDefaultRowHeight = 23;

  explicit TResultsGrid(QWidget* parent = nullptr);
  ~TResultsGrid() override;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  void SetRowCount(int count);
  int ColCount() const { return static_cast<int>(columns_.size()); }
  void SetColCount(int count);

  // Out-of-range cells throw corvinel::Exception.
  TGridCell& Cell(int col, int row);
  const TGridCell& Cell(int col, int row) const;
  TGridColumn& Column(int col);
  const TGridColumn& Column(int col) const;

  // Stops the view from following changes; EndUpdate publishes everything at once. Nested.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return updateDepth_ > 0; }
  // Applies column visibility and widths to the view (done by EndUpdate too).
  void SyncColumns();
  // Width of the widest text of a column (heading included), bounded by its minimum and maximum.
  void FitColumnWidth(int col);

  // The current row (0 when there are no record rows).
  int Row() const { return currentRow_; }
  void SetRow(int row);

  // Pictures of the icon columns and the chain marker, by index.
  void SetPictures(std::vector<QPixmap> pictures);
  const QPixmap* Picture(int index) const;

  // The grid's fixed-cell colour when no band colour is set.
  static constexpr uint32_t kGridColor = 0xFFFFFF;

 signals:
  // The user ticked or cleared the check box of a cell.
  void CheckBoxChanged(int col, int row, bool checked);

 private:
  friend class TResultsGridModel;
  std::vector<std::vector<TGridCell>> rows_;
  std::vector<TGridColumn> columns_;
  std::vector<QPixmap> pictures_;
  int updateDepth_ = 0;
  int currentRow_ = 0;
  TResultsGridModel* model_ = nullptr;
};

}  // namespace corvinel
