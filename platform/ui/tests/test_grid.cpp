/*
 * Checks the grid's model and its view, from cell contents, colours and sorting to measured
 * widths, scroll ranges and painted pixels. The model counts the heading as row 0, while the Qt
 * side counts records only, so grid row 1 is model index row 0 and view row 0; the tests switch
 * between both numberings. Tests of texts and sorting read the model back directly. Layout tests
 * build grids that are shown, hidden or never shown and compare where their parts end up. Heading
 * and colour tests compare with a plain Qt header or with pixels of a grabbed picture.
 */
#include "platform/ui/Grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPalette>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace corvinel::ui {
namespace {

// A grid of Rows record rows and 3 columns; column 0 holds "<record>" and the record number is
// also the column-0 object, as the results frame keeps it.
class GridTest : public ::testing::Test {
 protected:
  // Rows[i] lands in grid row i + 1, below the heading row, which is why the row count is one more
  // than the records. Two records give RowCount 3, with the first in row 1. The third column stays
  // without text.
  void Fill(const std::vector<std::pair<int, std::string>>& Rows) {
    TUiGridModel& grid = View.Grid();
    grid.BeginUpdate();
    grid.SetColCount(3);
    grid.SetRowCount(1 + static_cast<int>(Rows.size()));
    grid.SetCell(1, 0, "Name");
    for (std::size_t i = 0; i < Rows.size(); ++i) {
      int row = static_cast<int>(i) + 1;
      grid.SetCell(0, row, std::to_string(Rows[i].first));
      grid.SetCellObject(0, row, Rows[i].first);
      grid.SetCell(1, row, Rows[i].second);
    }
    grid.EndUpdate();
  }
  // Reads the texts from row 1 down, leaving out the heading, so a test can compare the record
  // order after a sort.
  std::vector<std::string> Column(int Col) const {
    std::vector<std::string> texts;
    for (int r = 1; r < View.Grid().RowCount(); ++r) texts.push_back(View.Grid().Cell(Col, r));
    return texts;
  }
  TUiGrid View;
};

TEST_F(GridTest, RolesCarryTextColoursHintsPicturesAndCheckBoxes) {
  Fill({{1, "Smith\r\nJones"}, {2, "Doe"}});
  TUiGridModel& grid = View.Grid();
  grid.EditColumn(0, [](TGridColumn& c) { c.CheckBoxes = true; });
  grid.EditColumn(1, [](TGridColumn& c) {
    c.Alignment = TGridAlign::Right;
    c.FontColor = clRed;
  });
  // The column setting alone puts no box in a cell: each cell needs its own, and row 2 is left
  // without one to check that it reports no check state.
  grid.SetCheckBox(0, 1, true);
  grid.SetChecked(0, 1, true);
  // The row colour goes first, because it overwrites the colours of the row's cells; the cell
  // colour set next then holds for column 2 alone.
  grid.SetRowColor(1, clBandGreen);
  grid.SetCellColor(2, 1, clWhite);
  grid.SetCellHint(0, 1, "CONTINUED");
  QPixmap marker(8, 8);
  grid.SetPictures({marker});
  grid.SetCellPicture(0, 2, 0);

  // index() takes row before column, the reverse of SetCell, and its rows leave out the heading.
  QModelIndex first = grid.index(0, 1);  // grid row 1
  EXPECT_EQ(grid.data(first, Qt::DisplayRole).toString(), "Smith\nJones");
  EXPECT_EQ(grid.data(first, Qt::BackgroundRole).value<QColor>(), QColor(216, 255, 216));
  EXPECT_EQ(grid.data(grid.index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
  EXPECT_EQ(grid.data(first, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_TRUE(grid.data(first, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
  EXPECT_EQ(grid.data(grid.index(0, 0), Qt::ToolTipRole).toString(), "CONTINUED");
  EXPECT_EQ(grid.data(grid.index(0, 0), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_FALSE(grid.data(grid.index(1, 0), Qt::CheckStateRole).isValid());  // no box on row 2
  // Row 1 has a box but no picture and row 2 a picture but no box, so each role is checked both
  // present and absent.
  EXPECT_FALSE(grid.data(grid.index(0, 0), Qt::DecorationRole).isValid());
  EXPECT_TRUE(grid.data(grid.index(1, 0), Qt::DecorationRole).isValid());
  EXPECT_EQ(grid.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
  // The CR LF in "Smith\r\nJones" counts as one break, giving two lines. RowLines takes the
  // largest count among the row's cells, so one two-line cell makes row 1 two lines high.
  EXPECT_EQ(grid.CellLines(1, 1), 2);
  EXPECT_EQ(grid.RowLines(1), 2);
  EXPECT_EQ(grid.RowLines(2), 1);
  // A row colour replaces the cells' own colours.
  grid.SetRowColor(1, clWhite);
  EXPECT_EQ(grid.CellColor(2, 1), clWhite);
  // Column 1 of row 2 was never coloured and reports clNone; colouring row 1 must not reach it.
  EXPECT_EQ(grid.CellColor(1, 2), clNone);
}

TEST_F(GridTest, UserTicksReachTheCallbackButCodeTicksDoNot) {
  Fill({{1, "a"}, {2, "b"}});
  TUiGridModel& grid = View.Grid();
  grid.EditColumn(0, [](TGridColumn& c) { c.CheckBoxes = true; });
  grid.SetCheckBox(0, 1, true);
  std::vector<std::tuple<int, int, bool>> calls;
  grid.OnCheckBoxChanged = [&](int c, int r, bool on) { calls.emplace_back(c, r, on); };
  grid.SetChecked(0, 1, true);
  EXPECT_TRUE(calls.empty());
  // setData is the path a view takes when the user ticks a box, so it reports the change, whereas
  // SetChecked above stayed silent. The callback gets grid coordinates: index (0, 0) arrives as
  // column 0, row 1.
  EXPECT_TRUE(grid.setData(grid.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(grid.setData(grid.index(1, 0), Qt::Checked, Qt::CheckStateRole));  // no box
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_tuple(0, 1, false));
  EXPECT_FALSE(grid.Checked(0, 1));
}

TEST_F(GridTest, SortKeepsEqualRowsInOrderAndReversesOnlyNonZeroResultsWhenDescending) {
  // Records 3, 1 (two rows), 2; a comparison by record only: rows of one record compare equal.
  Fill({{3, "c"}, {1, "a1"}, {1, "a2"}, {2, "b"}});
  TUiGridModel& grid = View.Grid();
  // The row arguments are grid rows, and the difference of the record numbers gives the sign: 3
  // against 1 is positive, while the two rows of record 1 give 0.
  auto byRecord = [&grid](int Col, int Row1, int Row2) {
    return static_cast<int>(grid.CellObject(0, Row1) - grid.CellObject(0, Row2));
  };
  int endSorts = 0;
  grid.OnEndSort = [&] { ++endSorts; };
  grid.Sort(1, false, byRecord);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"a1", "a2", "b", "c"}));
  // Starts from a1, a2, b, c. Turning the sign puts c and b first, but 0 stays 0, so a1 remains
  // ahead of a2; reversing the finished list would have swapped them.
  grid.Sort(1, true, byRecord);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"c", "b", "a1", "a2"}));
  // All equal: the order stays in both directions.
  grid.Sort(1, true, [](int, int, int) { return 0; });
  EXPECT_EQ(Column(1), (std::vector<std::string>{"c", "b", "a1", "a2"}));
  // OnEndSort fires once per Sort, including the last one, which moved nothing.
  EXPECT_EQ(endSorts, 3);
  EXPECT_EQ(grid.SortColumn(), 1);
  EXPECT_TRUE(grid.SortDescending());
  // Cell settings travel with their rows.
  EXPECT_EQ(grid.CellObject(0, 1), 3);
  // The order is now c, b, a1, a2, so row 4 has to hold the record number of a2.
  EXPECT_EQ(grid.CellObject(0, 4), 1);
  // Without a comparison the texts compare byte by byte (upper case first).
  Fill({{1, "b"}, {2, "B"}, {3, "a"}});
  // "B" is byte 66, "a" 97 and "b" 98, hence B, a, b.
  grid.Sort(1, false);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"B", "a", "b"}));
  grid.ClearSort();
  // -1 means that no column is sorted.
  EXPECT_EQ(grid.SortColumn(), -1);
}

TEST_F(GridTest, HeadingDoubleClickSortsAscendingThenToggles) {
  Fill({{1, "b"}, {2, "c"}, {3, "a"}});
  TUiGridModel& grid = View.Grid();
  grid.OnCompareCells = [&grid](int Col, int Row1, int Row2) {
    return grid.Cell(Col, Row1).compare(grid.Cell(Col, Row2));
  };
  // Emitting the header's signal tests the connection to the sort without mouse events. The first
  // signal on an unsorted column sorts ascending, the next one on the same column turns the
  // direction.
  emit View.horizontalHeader()->sectionDoubleClicked(1);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"a", "b", "c"}));
  emit View.horizontalHeader()->sectionDoubleClicked(1);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_TRUE(View.horizontalHeader()->isSortIndicatorShown());
}

// Widths of the top and bottom rows of the pixels in which two pictures differ.
std::pair<int, int> DifferenceEnds(const QImage& A, const QImage& B, const QRect& Area) {
  // Keeps one width per row that differs, skipping equal rows, so the first and last entries
  // belong to the arrow's top and bottom. Differing rows of 1, 3 and 5 pixels give {1, 5}: narrow
  // on top, an arrow pointing up.
  std::vector<int> widths;
  for (int y = Area.top(); y <= Area.bottom(); ++y) {
    int width = 0;
    for (int x = Area.left(); x <= Area.right(); ++x) width += A.pixel(x, y) != B.pixel(x, y);
    if (width > 0) widths.push_back(width);
  }
  // Equal pictures give {0, 0}, which fails both strict comparisons in the test below, so a
  // missing arrow cannot pass as either direction.
  if (widths.empty()) return {0, 0};
  return {widths.front(), widths.back()};
}

// Only a double-click sorts; a single click leaves rows and arrow alone. The arrow points up
// for an ascending sort and down for a descending one.
TEST_F(GridTest, HeadingSortsOnADoubleClickOnlyAndItsArrowShowsTheDirection) {
  Fill({{1, "b"}, {2, "c"}, {3, "a"}});
  TUiGridModel& grid = View.Grid();
  grid.OnCompareCells = [&grid](int Col, int Row1, int Row2) {
    return grid.Cell(Col, Row1).compare(grid.Cell(Col, Row2));
  };
  // Section positions and the grabbed pictures depend on the final layout, so the view is sized,
  // shown and its events handled before they are read.
  View.resize(400, 200);
  View.setColumnWidth(2, 80);
  View.show();
  QApplication::processEvents();
  QHeaderView& header = *View.horizontalHeader();
  const auto at = [&header](int Section) {
    // The middle of the section, well away from its edges, where the mouse would resize a column
    // instead of clicking its heading.
    return QPoint(header.sectionViewportPosition(Section) + header.sectionSize(Section) / 2,
                  header.height() / 2);
  };
  // Leaves out 2 pixels on each side so that section borders do not count as differences: 80
  // pixels of width leave 76 to compare.
  const QRect blank(header.sectionViewportPosition(2) + 2, 0, header.sectionSize(2) - 4,
                    header.height());
  // Taken before the first sort, as the picture without an arrow that later ones are compared
  // with.
  const QImage unsorted = header.grab().toImage();

  QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(grid.SortColumn(), -1);
  EXPECT_FALSE(header.isSortIndicatorShown());

  QTest::mouseDClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"a", "b", "c"}));
  // A single click on the column already sorted must not turn its direction either.
  QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(header.sortIndicatorSection(), 1);
  EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_FALSE(grid.SortDescending());

  // The empty heading of column 2 shows nothing but the arrow.
  QTest::mouseDClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, at(2));
  // The pictures say something about direction only if this sort took place, so a failure ends the
  // test here. A column newly sorted starts ascending.
  ASSERT_EQ(grid.SortColumn(), 2);
  ASSERT_FALSE(grid.SortDescending());
  const auto [upTop, upBottom] = DifferenceEnds(unsorted, header.grab().toImage(), blank);
  EXPECT_LT(upTop, upBottom) << "ascending: the arrow points up";
  QTest::mouseDClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, at(2));
  ASSERT_TRUE(grid.SortDescending());
  EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
  const auto [downTop, downBottom] = DifferenceEnds(unsorted, header.grab().toImage(), blank);
  EXPECT_GT(downTop, downBottom) << "descending: the arrow points down";
}

TEST_F(GridTest, TextSourceFillsUnsetCellsAndBadIndexesThrow) {
  TUiGridModel& grid = View.Grid();
  grid.SetColCount(80);
  grid.SetRowCount(10001);
  grid.SetTextSource([](int c, int r) { return std::to_string(r) + ":" + std::to_string(c); });
  // Qt's row count leaves out the heading, so 10001 grid rows give 10000.
  EXPECT_EQ(grid.rowCount(), 10000);
  // The source is asked with grid coordinates, here for the last valid cell. A text set in a cell
  // takes precedence over it.
  EXPECT_EQ(grid.Cell(79, 10000), "10000:79");
  grid.SetCell(3, 5, "own");
  EXPECT_EQ(grid.Cell(3, 5), "own");
  // Indexes start at 0, so column 80 and row 10001 are each one past the end. Likewise 81 texts do
  // not fit in 80 columns, and -1 is no column to sort by although SortColumn() returns it.
  EXPECT_THROW(grid.Cell(80, 1), Exception);
  EXPECT_THROW(grid.SetCell(0, 10001, "x"), Exception);
  EXPECT_THROW(grid.SetCellHint(0, 0, "x"), Exception);  // the heading row has no hints
  EXPECT_THROW(grid.SetRowTexts(1, std::vector<std::string>(81)), Exception);
  EXPECT_THROW(grid.Sort(-1, false), Exception);
  grid.SetRowCount(0);  // the heading row stays
  EXPECT_EQ(grid.RowCount(), 1);
}

TEST_F(GridTest, ColumnsFollowVisibilityAndWidthBounds) {
  // 200 wide letters need far more than 120 pixels, so the upper bound decides column 1. Column 2
  // is empty, so its lower bound of 90 has to hold it open.
  Fill({{1, std::string(200, 'W')}, {2, "x"}});
  TUiGridModel& grid = View.Grid();
  grid.EditColumn(1, [](TGridColumn& c) { c.MaxWidth = 120; });
  grid.EditColumn(2, [](TGridColumn& c) { c.MinWidth = 90; });
  grid.SetColumnVisible(0, false);
  View.FitColumnWidths();
  EXPECT_EQ(View.columnWidth(1), 120);
  EXPECT_GE(View.columnWidth(2), 90);
  EXPECT_TRUE(View.isColumnHidden(0));
  // A hidden column has no visible position. With column 0 gone, columns 1 and 2 move up to
  // positions 0 and 1.
  EXPECT_EQ(View.VisiblePosition(0), -1);
  EXPECT_EQ(View.VisiblePosition(2), 1);
  EXPECT_EQ(View.ColumnAtVisiblePosition(0), 1);
  grid.SetCell(1, 2, "one\r\ntwo\r\nthree");
  // The three lines are in grid row 2, which is view row 1; view row 0 has single lines and keeps
  // the default height.
  View.FitRowHeights();
  EXPECT_EQ(View.rowHeight(0), View.DefaultRowHeight);
  EXPECT_GT(View.rowHeight(1), View.DefaultRowHeight);
  View.SetCurrentRow(2);
  EXPECT_EQ(View.CurrentRow(), 2);
}

// A row keeps its texts together: whatever order cells are set in, each keeps its own text, and
// columns dropped and added again come back empty.
TEST(GridCellsTest, EachCellKeepsItsTextWhateverOrderTheyAreSetIn) {
  TUiGridModel grid;
  grid.SetColCount(4);
  grid.SetRowCount(3);
  const auto row = [&grid](int Row) {
    std::vector<std::string> texts;
    for (int c = 0; c < grid.ColCount(); ++c) texts.push_back(grid.Cell(c, Row));
    return texts;
  };
  using TTexts = std::vector<std::string>;
  // Column 2 is set before column 0, so the earlier text must stay in its place when another one
  // goes in ahead of it.
  grid.SetCell(2, 1, "two");
  grid.SetCell(0, 1, "zero");
  EXPECT_EQ(row(1), (TTexts{"zero", "", "two", ""}));
  // A longer replacement, a new last cell and an emptied first cell each change the length of the
  // row's texts; the neighbours must come through unchanged.
  grid.SetCell(2, 1, "TWO, LONGER");
  grid.SetCell(3, 1, "three\r\nlines");
  grid.SetCell(0, 1, "");
  EXPECT_EQ(row(1), (TTexts{"", "", "TWO, LONGER", "three\r\nlines"}));
  EXPECT_EQ(grid.RowLines(1), 2);

  // Two texts for four columns: the remaining cells read as empty.
  grid.SetRowTexts(2, {"a", "b"});
  grid.SetCell(1, 2, "bee");
  grid.SetCell(0, 2, "");
  EXPECT_EQ(row(2), (TTexts{"", "bee", "", ""}));

  // Dropping column 3 discards its text, so adding the column again shows an empty cell and not
  // the earlier "three".
  grid.SetColCount(3);
  EXPECT_EQ(row(1), (TTexts{"", "", "TWO, LONGER"}));
  grid.SetColCount(4);
  EXPECT_EQ(row(1), (TTexts{"", "", "TWO, LONGER", ""}));
  EXPECT_EQ(row(2), (TTexts{"", "bee", "", ""}));
}

// Widths are measured on the cells whose longest line is longest: per visible column, up to
// the count asked, longest first; lines break at CR LF, LF or CR; the text source's cells count.
TEST_F(GridTest, LongestLinesPerVisibleColumnLongestFirst) {
  // The longest lines of column 1 have 6, 5, 7, 7 and 0 characters in rows 1 to 5, with each kind
  // of line break occurring once.
  Fill({{1, "aa\r\nbbbbbb"}, {2, "ccccc"}, {3, "dddd\neeeeeee"}, {4, "fffffff\rg"}, {5, ""}});
  TUiGridModel& grid = View.Grid();
  // Fills column 2 alone, with as many letters as the row number, so row 5 has the longest line.
  grid.SetTextSource(
      [](int c, int r) { return c == 2 ? std::string(static_cast<size_t>(r), 'x') : ""; });
  grid.SetColumnVisible(0, false);
  using TLines = TUiGridModel::TLongestLines;
  const std::vector<TLines> longest = grid.LongestLines(3);
  // There is one entry per column, hidden ones included, so the results can be indexed by column
  // number. The hidden column's entry is empty.
  ASSERT_EQ(longest.size(), 3u);
  EXPECT_EQ(longest[0], TLines{});
  // Each pair is length, then row. Rows 3 and 4 tie at 7 and come in row order; row 1 with 6 takes
  // the last of the three places, and row 2 with 5 drops out.
  EXPECT_EQ(longest[1], (TLines{{7, 3}, {7, 4}, {6, 1}}));
  EXPECT_EQ(longest[2], (TLines{{5, 5}, {4, 4}, {3, 3}}));
}

// Headers and scroll bars fit the grid's shape. A grid whose shape changed while hidden (never
// shown yet, or hidden again) has them placed when it is shown, before any event; it ends as a
// grid changed while shown.
TEST(GridShapeTest, HeadersAndScrollBarsFitTheShapeHiddenOrShown) {
  struct Case {
    int Columns, Rows;
  };
  // What counts as placed: where the header and the viewport lie, and how far each scroll bar can
  // travel. The defaulted comparison covers each of these.
  struct Placed {
    QRect Header, Viewport;
    int Across, Down;
    bool operator==(const Placed&) const = default;
  };
  auto placedOf = [](TUiGrid& view) {
    return Placed{view.horizontalHeader()->geometry(), view.viewport()->geometry(),
                  view.horizontalScrollBar()->maximum(), view.verticalScrollBar()->maximum()};
  };
  // In a view of 300 by 200 the four shapes need no scroll bar, the horizontal one, the vertical
  // one and both. Rows includes the heading, so 2 means a single record.
  for (const Case c : {Case{3, 2}, Case{30, 2}, Case{3, 60}, Case{30, 60}}) {
    SCOPED_TRACE(std::to_string(c.Columns) + " columns, " + std::to_string(c.Rows) + " rows");
    // Filled in the order of the loop below, so index 2 is the grid changed while shown, which the
    // other two are compared with.
    std::vector<Placed> placed;
    enum TWhen { NeverShown, HiddenAgain, Shown };
    for (const TWhen when : {NeverShown, HiddenAgain, Shown}) {
      SCOPED_TRACE(when == Shown        ? "changed while shown"
                   : when == NeverShown ? "never shown"
                                        : "hidden again");
      const bool shownFirst = when == Shown;
      TUiGrid view;
      view.resize(300, 200);
      if (when != NeverShown) view.show();
      if (when == HiddenAgain) {
        // Lets the first layout finish before hiding, so this case starts from a grid that was
        // fully laid out with its old shape.
        QApplication::processEvents();
        view.hide();
      }
      TUiGridModel& grid = view.Grid();
      grid.BeginUpdate();
      grid.SetColCount(c.Columns);
      grid.SetRowCount(c.Rows);
      for (int col = 0; col < c.Columns; ++col)
        grid.SetCell(col, 0, "Heading " + std::to_string(col));
      grid.EndUpdate();
      view.show();
      // Read before events are handled: a grid changed while hidden must be in place by the time
      // show() returns. The grid that was already visible is exempt and may settle with its
      // events.
      const Placed atShow = placedOf(view);
      QApplication::processEvents();
      if (!shownFirst) {
        EXPECT_TRUE(atShow == placedOf(view)) << "placed when shown";
      }

      QHeaderView& header = *view.horizontalHeader();
      EXPECT_GT(header.height(), 0);
      EXPECT_EQ(header.height(), header.sizeHint().height());
      // QRect::bottom() is the last row of pixels inside, so the viewport starts one below it,
      // with neither gap nor overlap.
      EXPECT_EQ(view.viewport()->geometry().top(), header.geometry().bottom() + 1);
      EXPECT_EQ(view.horizontalScrollBar()->maximum() > 0,
                header.length() > view.viewport()->width());
      EXPECT_EQ(view.horizontalScrollBar()->maximum() > 0, c.Columns > 3);
      // The height by which the rows exceed the viewport. The vertical range must equal it
      // exactly: rows of 500 pixels in a viewport of 180 would give a maximum of 320, and rows
      // that fit give 0.
      const int tall = view.verticalHeader()->length() - view.viewport()->height();
      EXPECT_EQ(view.verticalScrollBar()->maximum(), std::max(0, tall));  // by pixel
      EXPECT_EQ(view.verticalScrollBar()->maximum() > 0, c.Rows > 2);
      placed.push_back(placedOf(view));
    }
    EXPECT_TRUE(placed[0] == placed[2]);
    EXPECT_TRUE(placed[1] == placed[2]);
  }
}

// Columns widened while the grid is hidden, their layout events all handled: the grid that
// shows again scrolls across the new widths at once.
TEST(GridShapeTest, ColumnsWidenedWhileHiddenScrollWhenShown) {
  TUiGrid view;
  view.resize(300, 200);
  TUiGridModel& grid = view.Grid();
  grid.SetColCount(3);
  grid.SetRowCount(3);
  view.show();
  QApplication::processEvents();
  // The columns fit at first, so the range found at the end can come only from the widening.
  ASSERT_EQ(view.horizontalScrollBar()->maximum(), 0);
  view.hide();
  for (int col = 0; col < 3; ++col) view.setColumnWidth(col, 250);
  // Uses up the layout events while the grid is still hidden, so showing it cannot rely on one
  // left in the queue. The columns now take 750 pixels in a view of 300.
  QApplication::processEvents();
  view.show();
  EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

// Headings of empty columns set their widths as the header measures them: the heading's size
// hint, plus room for a sort indicator (the header's height) while none shows, and never less
// than the caption's own width and borders. The header's height comes from its first and last
// hundred headings shown, so a tall heading between them gives no room.
TEST(GridHeadingsTest, EmptyColumnsTakeTheirHeadingsMeasure) {
  struct Case {
    const char* Name;
    int Columns;
    // Of 300 columns, 0 to 99 and 200 to 299 are about where the header looks for its height. A
    // tall heading at 150 therefore adds nothing, while one at 250 raises the header and with it
    // the indicator room.
    int TallAt;  // the column whose caption has two lines (-1: none)
    bool Sorted;
  };
  const Case cases[] = {
      {"few columns", 4, -1, false},
      {"few columns, sorted", 4, -1, true},
      {"a tall heading", 4, 2, false},
      {"a tall heading in the middle of many", 300, 150, false},
      {"a tall heading among the last hundred", 300, 250, false},
      {"many columns, sorted", 300, 150, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TUiGrid view;
    TUiGridModel& grid = view.Grid();
    grid.BeginUpdate();
    grid.SetColCount(c.Columns);
    grid.SetRowCount(2);
    // Captions run from one to nine letters and then repeat, so neighbouring columns need
    // different widths.
    for (int col = 0; col < c.Columns; ++col)
      grid.SetCell(col, 0, col == c.TallAt ? "Tall\nheading" : std::string(1 + col % 9, 'H'));
    grid.EndUpdate();
    grid.SetColumnVisible(1, false);
    if (c.Sorted) grid.Sort(0, false);
    // Carries the model's sort state over to the header, which has to show or lack the indicator
    // before the expected widths are worked out.
    view.ApplyColumns();
    QHeaderView& header = *view.horizontalHeader();
    ASSERT_EQ(header.isSortIndicatorShown(), c.Sorted);
    QStyleOptionHeader option;
    option.initFrom(&header);
    // A sorted grid adds nothing here, as its header already shows an indicator. Otherwise the
    // room is the header's height plus the style's margin.
    const int indicator =
        c.Sorted ? 0
                 : header.sizeHint().height() +
                       header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
    std::vector<int> expected;
    for (int col = 0; col < c.Columns; ++col) {
      // The lower bound: the caption's text width, a border on both sides and 8 pixels more. It
      // decides where the header's own hint plus the indicator room comes out smaller.
      const int caption =
          QFontMetrics(header.font()).horizontalAdvance(QString::fromStdString(grid.Cell(col, 0))) +
          2 * view.TextBorder + 8;
      expected.push_back(std::max(header.sectionSizeHint(col) + indicator, caption));
    }
    view.FitColumnWidths();
    for (int col = 0; col < c.Columns; ++col) {
      if (col == 1) continue;  // hidden
      // Stops at the first wrong column, so that one error does not produce hundreds of messages.
      ASSERT_EQ(view.columnWidth(col), expected[static_cast<std::size_t>(col)]) << "column " << col;
    }
  }
}

// The measures of the headings the grid keeps for its header follow every change they depend
// on: each matches a plain header's measure of the same headings after each step.
TEST(GridHeadingsTest, KeptMeasuresFollowCaptionsFontsAndTheSortIndicator) {
  TUiGrid view;
  TUiGridModel& grid = view.Grid();
  // Declared before the table that shows it, so the table is destroyed first and does not outlive
  // its model.
  QStandardItemModel plain(1, 4);
  QTableView reference;
  reference.setModel(&plain);
  QHeaderView& header = *view.horizontalHeader();
  QHeaderView& expected = *reference.horizontalHeader();
  // Both headers must measure with the same style, or their sizes could differ for reasons
  // unrelated to kept values.
  expected.setStyle(header.style());
  // Writes each caption to both models, so the two headers describe the same headings at each
  // step.
  const auto caption = [&](int Col, const std::string& Text) {
    grid.SetCell(Col, 0, Text);
    plain.setHeaderData(Col, Qt::Horizontal, QString::fromStdString(Text));
  };
  grid.BeginUpdate();
  grid.SetColCount(4);
  grid.SetRowCount(2);
  grid.EndUpdate();
  for (int col = 0; col < 4; ++col) caption(col, "Col " + std::to_string(col));

  // The steps build on one another: each starts from what the previous ones left, and the sort is
  // undone only after it was applied. The last one returns to a shorter caption, where a measure
  // kept from the long text would show as too wide.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"as made", [] {}},
      {"a longer caption", [&] { caption(2, "A much longer caption"); }},
      {"a caption of two lines", [&] { caption(1, "Two\nlines"); }},
      {"an underlined heading",
       [&] {
         grid.EditColumn(3, [](TGridColumn& c) { c.HeadingUnderline = true; });
         // The plain model has no underline setting, so it gets the same effect through a font of
         // its own for that heading.
         QFont underlined;
         underlined.setUnderline(true);
         plain.setHeaderData(3, Qt::Horizontal, underlined, Qt::FontRole);
       }},
      {"a larger font",
       [&] {
         QFont larger = header.font();
         larger.setPointSize(larger.pointSize() + 5);
         header.setFont(larger);
         expected.setFont(larger);
       }},
      {"sorted",
       [&] {
         grid.Sort(0, false);
         view.ApplyColumns();
         // The plain table does not need sorting: only the visible indicator changes the measures.
         expected.setSortIndicatorShown(true);
       }},
      {"no longer sorted",
       [&] {
         grid.ClearSort();
         view.ApplyColumns();
         expected.setSortIndicatorShown(false);
       }},
      {"a caption back as before", [&] { caption(2, "Col 2"); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    ASSERT_EQ(header.isSortIndicatorShown(), expected.isSortIndicatorShown());
    // Asks twice without a change between: the first round may measure anew, the second may use
    // kept values, and both must agree with the plain header.
    for (const char* round : {"measured", "kept"}) {
      SCOPED_TRACE(round);
      for (int col = 0; col < 4; ++col)
        EXPECT_EQ(header.sectionSizeHint(col), expected.sectionSizeHint(col)) << "column " << col;
      EXPECT_EQ(header.sizeHint().height(), expected.sizeHint().height());
    }
  }
}

// Widths and heights fitted while the grid is hidden (hidden again, or never shown) end placed
// and scrolled as in a grid fitted while shown.
TEST(GridShapeTest, FittedWhileHiddenScrollsAsFittedWhileShown) {
  struct Placed {
    QRect Header, Viewport;
    int Across, Down;
    bool operator==(const Placed&) const = default;
  };
  enum TWhen { NeverShown, HiddenAgain, Shown };
  // Builds a new grid for each call, so the three cases share no layout. It returns the placement
  // after events are handled, since only the final state is compared here.
  auto fitted = [](TWhen When) {
    TUiGrid view;
    view.resize(300, 200);
    TUiGridModel& grid = view.Grid();
    grid.SetColCount(3);
    grid.SetRowCount(4);
    if (When != NeverShown) {
      view.show();
      QApplication::processEvents();
    }
    if (When == HiddenAgain) view.hide();
    // The contents overflow both ways once fitted: 60 wide letters exceed the 300 pixels of the
    // view, and three rows of five lines exceed its 200.
    for (int r = 1; r < 4; ++r) {
      grid.SetCell(0, r, std::string(60, 'W'));
      grid.SetCell(1, r, "one\r\ntwo\r\nthree\r\nfour\r\nfive");
    }
    view.FitColumnWidths();
    view.FitRowHeights();
    view.show();
    QApplication::processEvents();
    const Placed settled{view.horizontalHeader()->geometry(), view.viewport()->geometry(),
                         view.horizontalScrollBar()->maximum(),
                         view.verticalScrollBar()->maximum()};
    // Confirms that the fitting took effect while hidden too; equal placements of unfitted grids
    // would prove nothing.
    EXPECT_GT(view.columnWidth(0), view.viewport()->width());
    EXPECT_GT(view.rowHeight(0), view.DefaultRowHeight);
    return settled;
  };
  const Placed shown = fitted(Shown);
  // The reference has to scroll in both directions, so that the comparison below covers real
  // ranges and not two zeros.
  EXPECT_GT(shown.Across, 0);
  EXPECT_GT(shown.Down, 0);
  for (const TWhen when : {NeverShown, HiddenAgain}) {
    SCOPED_TRACE(when == NeverShown ? "never shown" : "hidden again");
    EXPECT_TRUE(fitted(when) == shown);
  }
}

// Each grid draws its cells in the colours given to it, whatever the panes around it have; a
// grid given no line colour keeps its style's. The headers and scroll bars keep the
// application's colours.
TEST(GridColoursTest, CellsTakeTheirGridsColoursAndTheOtherPartsTheApplications) {
  QWidget pane;
  QPalette yellow = pane.palette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    yellow.setBrush(role, Qt::yellow);
  // A child normally inherits its parent's palette, so yellow in a grid or its headers would show
  // that the pane's colours came through.
  pane.setPalette(yellow);
  const TUiGrid::TCellColors cases[] = {
      {.Background = Qt::white,
       .Lines = QColor(0x80, 0x80, 0x80),
       .Selection = QColor(0x00, 0x80, 0x80),
       .SelectedText = Qt::black},
      {.Background = Qt::cyan, .Lines = Qt::red, .Selection = Qt::blue, .SelectedText = Qt::white},
      {.Background = Qt::lightGray,
       .Lines = QColor(),
       .Selection = Qt::darkGreen,
       .SelectedText = Qt::white},
  };
  std::vector<TUiGrid*> grids;
  for (const TUiGrid::TCellColors& colors : cases) {
    auto* view = new TUiGrid(&pane);
    // Stacks the grids at 0, 210 and 420, each 200 high with a gap of 10, so the pane's height of
    // 630 holds the three without overlap.
    view->setGeometry(0, 210 * static_cast<int>(grids.size()), 300, 200);
    TUiGridModel& grid = view->Grid();
    grid.BeginUpdate();
    grid.SetColCount(2);
    grid.SetRowCount(3);
    grid.SetCell(0, 0, "Heading");
    for (int row = 1; row < 3; ++row) grid.SetCell(0, row, "cell " + std::to_string(row));
    grid.EndUpdate();
    view->SetCellColors(colors);
    view->setFocusPolicy(Qt::NoFocus);  // no current cell, drawn on top of the selection
    view->selectionModel()->select(view->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    grids.push_back(view);
  }
  pane.resize(300, 630);
  pane.show();
  QApplication::processEvents();
  for (std::size_t i = 0; i < grids.size(); ++i) {
    SCOPED_TRACE("grid " + std::to_string(i));
    TUiGrid& view = *grids[i];
    const TUiGrid::TCellColors& colors = cases[i];
    QColor lines = colors.Lines;
    // An invalid colour means none was given, so the expected one is what the style names for grid
    // lines.
    if (!lines.isValid()) {
      QStyleOptionViewItem option;
      option.initFrom(&view);
      lines = QColor::fromRgba(static_cast<QRgb>(
          QApplication::style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &view)));
    }
    const QImage image = view.viewport()->grab().toImage();
    // The last pixel column of the first column, where its vertical grid line is drawn; two pixels
    // to the left lies inside the cell, clear of the short text at its start.
    const int right = view.columnViewportPosition(0) + view.columnWidth(0) - 1;
    // Three pixels up from the cell's lower end, which keeps the sample off the horizontal grid
    // line. View row 0 is the selected record, view row 1 the other.
    const int selected = view.rowViewportPosition(0) + view.rowHeight(0) - 3;
    const int plain = view.rowViewportPosition(1) + view.rowHeight(1) - 3;
    const int below = view.rowViewportPosition(1) + view.rowHeight(1) + 5;
    // The sample below the last row must still lie within the picture, as reading a pixel outside
    // it gives no usable colour.
    ASSERT_LT(below, image.height());
    EXPECT_EQ(image.pixelColor(right, selected), lines) << "grid line";
    EXPECT_EQ(image.pixelColor(right - 2, selected), colors.Selection) << "selected cell";
    EXPECT_EQ(image.pixelColor(right - 2, plain), colors.Background) << "cell not selected";
    EXPECT_EQ(image.pixelColor(right - 2, below), colors.Background) << "below the rows";
    for (QWidget* part :
         std::initializer_list<QWidget*>{view.horizontalHeader(), view.verticalHeader(),
                                         view.horizontalScrollBar(), view.verticalScrollBar()}) {
      SCOPED_TRACE(part->metaObject()->className());
      // The application's palette for this kind of widget, as a class may have its own. Each
      // colour group and role is compared, since a colour passed on from the grid or the pane
      // could sit in a group not drawn at the moment.
      const QPalette application = QApplication::palette(part);
      for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
          const auto g = static_cast<QPalette::ColorGroup>(group);
          const auto r = static_cast<QPalette::ColorRole>(role);
          EXPECT_EQ(part->palette().color(g, r), application.color(g, r)) << group << "/" << role;
        }
    }
  }
}

}  // namespace
}  // namespace corvinel::ui
