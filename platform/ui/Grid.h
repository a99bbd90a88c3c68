#pragma once
// The grid of the results frames: a table model over plain rows of 8-bit text plus a QTableView
// that shows it. Rows and columns are numbered as the system numbers them: row 0 is the heading
// row (the column captions, shown as the view's header), record rows start at 1; RowCount counts
// the heading row. Cell texts are stored per row as std::string (no item object per cell) or
// taken from a text source on demand, so that 10,000 rows of 80 columns fill at once.
//
// Multi-line cells hold their lines joined by CR LF; a row's height grows with its tallest
// visible cell (FitRowHeights).
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/Color.h"

namespace corvinel::ui {

enum class TGridAlign { Left, Right, Center };

// The cell alignment of a column's text, top-aligned as the grid draws it.
Qt::Alignment ToAlignment(TGridAlign Align);

struct TGridColumn {
  std::string Caption;  // heading text (row 0)
  const void* HeadingObject = nullptr;
  bool Visible = true;
  int MinWidth = 0;  // pixels; 0 = none
  int MaxWidth = 0;  // pixels; 0 = none
  int Width = 64;
  TGridAlign Alignment = TGridAlign::Left;
  bool WordWrap = false;
  bool CheckBoxes = false;  // the column shows check boxes where a cell has one
  bool ReadOnly = true;
  bool CanDrag = true;
  bool PictureCentered = false;      // pictures centred in the cell (icon columns)
  TColor FontColor = clNone;         // clNone: the grid's font colour
  TColor HeadingFontColor = clNone;  // the heading cell's font colour
  bool HeadingUnderline = false;     // the heading cell's font underlined
};

class TUiGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int FixedRows = 1;

  // Result < 0: Row1 first. 0 keeps the two rows in their present order; a non-zero result is
  // reversed when the sort is descending.
  using TCompareCells = std::function<int(int Col, int Row1, int Row2)>;
  // Text of a cell never set with SetCell (rows >= 1).
  using TTextSource = std::function<std::string(int Col, int Row)>;

  explicit TUiGridModel(QObject* Parent = nullptr);
  ~TUiGridModel() override;

  // ---- shape ----
  int ColCount() const { return static_cast<int>(Columns.size()); }
  void SetColCount(int Count);
  int RowCount() const { return static_cast<int>(Rows.size()) + FixedRows; }
  // At least 1 (the heading row). New rows are empty; rows dropped lose their cells.
  void SetRowCount(int Count);

  // Collects changes without notifying the view; EndUpdate resets the view once. Nests.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return UpdateDepth > 0; }

  // ---- columns ----
  const TGridColumn& Column(int Col) const;
  // Change a column through Edit; the view follows (widths, visibility, heading).
  void EditColumn(int Col, const std::function<void(TGridColumn&)>& Edit);
  void SetColumnVisible(int Col, bool Visible);

  // ---- cells (Row 0 is the heading: Cell(c, 0) is the caption) ----
  std::string Cell(int Col, int Row) const;
  void SetCell(int Col, int Row, std::string Text);
  // Sets a row's texts at once (missing columns stay empty, extra ones are an error).
  void SetRowTexts(int Row, const std::vector<std::string>& Texts);
  void SetTextSource(TTextSource Source);

  // Background of a cell: its own colour, else its row's, else the grid's (clNone).
  TColor CellColor(int Col, int Row) const;
  void SetCellColor(int Col, int Row, TColor Color);
  TColor RowColor(int Row) const;
  void SetRowColor(int Row, TColor Color);       // also drops the cells' own colours
  TColor CellFontColor(int Col, int Row) const;  // own, else the column's
  void SetCellFontColor(int Col, int Row, TColor Color);
  // Underlined text (links). Row 0 styles the heading cell, as does SetCellFontColor.
  bool CellUnderline(int Col, int Row) const;
  void SetCellUnderline(int Col, int Row, bool Underline);

  std::string CellHint(int Col, int Row) const;
  void SetCellHint(int Col, int Row, std::string Hint);
  std::intptr_t CellObject(int Col, int Row) const;
  void SetCellObject(int Col, int Row, std::intptr_t Object);

  // Pictures: an index into Pictures(), -1 for none.
  int CellPicture(int Col, int Row) const;
  void SetCellPicture(int Col, int Row, int Picture);
  void SetPictures(QList<QPixmap> List);
  const QList<QPixmap>& Pictures() const { return PictureList; }

  // Check boxes (shown only in columns with CheckBoxes).
  bool HasCheckBox(int Col, int Row) const;
  void SetCheckBox(int Col, int Row, bool Has);
  bool Checked(int Col, int Row) const;
  void SetChecked(int Col, int Row, bool Checked);  // does not call OnCheckBoxChanged
  // Called when the user ticks or clears a box (Row in grid numbering).
  std::function<void(int Col, int Row, bool Checked)> OnCheckBoxChanged;

  // For each visible column the record rows whose longest lines (in bytes) are longest, up to
  // Count of them, as (line length, grid row) longest first; none for hidden columns. Taken in
  // one pass over the rows.
  using TLongestLines = std::vector<std::pair<std::size_t, int>>;
  std::vector<TLongestLines> LongestLines(std::size_t Count) const;

  // Lines of the cell (CR LF, LF or CR separated); 1 for an empty cell.
  int CellLines(int Col, int Row) const;
  // Most lines of the row's visible cells.
  int RowLines(int Row) const;

  // ---- sorting ----
  // Sorts the record rows (the heading stays) by Compare (ordinal text comparison of the
  // column when empty). The sort is stable. Calls OnEndSort afterwards.
  void Sort(int Col, bool Descending, const TCompareCells& Compare = {});
  int SortColumn() const { return SortCol; }  // -1: none
  bool SortDescending() const { return SortDesc; }
  // No sort column (no indicator); the direction stays for those who name it.
  void ClearSort(bool Descending = false);
  TCompareCells OnCompareCells;  // used by the view's heading double-click
  std::function<void()> OnEndSort;
  // A heading's size as the view's header measures it (its SizeHintRole), or an invalid
  // QVariant for the header to measure it: set by the grid that keeps the measures.
  std::function<QVariant(int Col)> HeadingSize;

  // ---- QAbstractTableModel (model row = grid row - FixedRows) ----
  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

 signals:
  // A column's settings changed (width bounds, visibility, caption).
  void ColumnsChanged();

 private:
  struct TCellExtra {
    int Col = 0;
    TColor Color = clNone;
    TColor FontColor = clNone;
    std::string Hint;
    std::intptr_t Object = 0;
    int Picture = -1;
    signed char Check = 0;  // 0 no box, 1 clear, 2 ticked
    bool Underline = false;
  };
  // A row's texts in one buffer, text c ending at Ends[c] (starting where text c - 1 ends):
  // two blocks per row instead of a string per cell.
  struct TRowTexts {
    std::string Data;
    std::vector<std::uint32_t> Ends;
    std::size_t size() const { return Ends.size(); }
    std::string_view operator[](std::size_t Col) const {
      const std::size_t start = Col == 0 ? 0 : Ends[Col - 1];
      return std::string_view(Data).substr(start, Ends[Col] - start);
    }
    // Text Col becomes Text; texts up to it that were never set are empty.
    void Set(std::size_t Col, std::string_view Text);
    void Truncate(std::size_t Count);
  };
  struct TRow {
    TRowTexts Texts;  // empty until a text is set
    TColor Color = clNone;
    std::vector<TCellExtra> Extras;  // sorted by column; few per row
  };
  TRow& RowAt(int Row);
  const TRow* FindRow(int Row) const;
  TCellExtra& Extra(int Col, int Row);
  const TCellExtra* FindExtra(int Col, int Row) const;
  void CheckCell(int Col, int Row) const;
  // A cell's text, read in place where the row holds it; else the text source's (or none),
  // made into Made.
  std::string_view CellView(const TRow& Row, int Col, int GridRow, std::string& Made) const;
  void CellChanged(int Col, int Row, int Role);
  void HeadingChanged(int Col);

  std::vector<TGridColumn> Columns;
  std::vector<TRow> Rows;  // grid rows 1..
  TTextSource Source;
  QList<QPixmap> PictureList;
  int UpdateDepth = 0;
  bool ResetPending = false;
  int SortCol = -1;
  bool SortDesc = false;
};

// The view. Default row height 23, default column width 64, text border 3, word wrap on; the
// heading row is the horizontal header; a double-click on a heading sorts by that column
// (ascending first, then toggling) through the model's OnCompareCells.
class TUiGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TUiGrid(QWidget* Parent = nullptr);
  ~TUiGrid() override;

  TUiGridModel& Grid() { return *GridModel; }
  const TUiGridModel& Grid() const { return *GridModel; }

  int DefaultRowHeight = 23;
  int TextBorder = 3;
  // False: selected and focused cells are drawn as unselected ones (the selection stays).
  bool ShowSelection = true;

  // Colours of the cells: their background, the lines between them, a selected cell and its
  // text. The headers and scroll bars keep the application's colours.
  struct TCellColors {
    QColor Background;
    QColor Lines;
    QColor Selection;
    QColor SelectedText;
  };
  void SetCellColors(const TCellColors& Colors);
  const TCellColors& CellColors() const { return CellColors_; }

  // Applies the columns' visibility and width bounds.
  void ApplyColumns();
  // Each visible column's width to its widest text (heading included), within its bounds.
  void FitColumnWidths();
  // Rows with more than one line grow to show them; the others take DefaultRowHeight.
  void FitRowHeights();

  // Position of a column among the visible ones (-1 when hidden or out of range), and back.
  int VisiblePosition(int Col) const;
  int ColumnAtVisiblePosition(int Position) const;

  // Current row in grid numbering (0 when none); SetCurrentRow keeps the current column.
  int CurrentRow() const;
  void SetCurrentRow(int Row);
  // Grid cell (column, grid row) under a point of the viewport; row -1 when none.
  std::pair<int, int> CellAt(const QPoint& Pos) const;

 protected:
  // The headers and scroll bars are placed when the grid is shown, not at each change of shape
  // while it is hidden: a new column count measures every heading.
  void updateGeometries() override;
  void showEvent(QShowEvent* Event) override;

 private:
  void HeadingDoubleClicked(int Section);
  // The header whose signals are held while sections are resized, or null when the grid shows.
  // A hidden grid is placed and painted whole when shown: the view's queued repaint and
  // geometry pass after each resized column or row would only repeat that work.
  QHeaderView* HiddenResizes(QHeaderView& Header);
  // The header's measure of a heading, kept for every grid: the header measures every heading
  // again after each resized column and each resize of its own, each new grid of results
  // shows the same headings, and these measures lay out the text.
  QVariant HeadingSize(int Col) const;
  mutable bool measuringHeading_ = false;
  TUiGridModel* GridModel;
  TCellColors CellColors_;
  bool geometriesPending_ = false;
};

}  // namespace corvinel::ui
