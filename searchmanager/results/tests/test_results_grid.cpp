// Results frame: columns from the layout, record blocks, hints, band colours, visibility.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPalette>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Grid.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {
namespace {

// Compared as one whole 32-bit value, so the top byte has to match as well as the rest.
constexpr uint32_t kGreen = 0x02D8FFD8;

// The document number is derived from the id, so id "1" gives "D1", and tests rely on that when
// they read cells. The record is built on the set's own list and then added to it, and the
// returned pointer lets a test set further fields. Those fields must be set before LoadSearchSet,
// because the load is what turns records into cells.
TIndex* AddRecord(TSearchSet& set, const std::string& id, const std::string& docType,
                  std::initializer_list<const char*> grantors = {}) {
  auto* record = new TIndex(&set.Indexes());
  record->ID() = id;
  record->DocNo() = "D" + id;
  record->DocType() = docType;
  for (const char* g : grantors) {
    auto* party = new TParty(&record->Grantors());
    party->Full() = g;
    record->Grantors().Add(party);
  }
  set.Indexes().Add(record);
  return record;
}

// Visibility is passed as the text "TRUE" or "FALSE", the form the layout stores. The name is a
// table and a field joined by a dot. A name that matches no field still gives a grid column, but
// one that stays hidden.
void AddColumn(TLayout& layout, const char* name, const char* caption,
               const char* visible = "TRUE") {
  auto* column = new TColumn(&layout.Columns());
  column->Name() = name;
  column->Caption() = caption;
  column->Visible() = visible;
  layout.Columns().Add(column);
}

// Member order matters here. The frame keeps pointers to the layout and the set, so both are
// declared before it and outlive it when members are destroyed in reverse. The two references
// reach into the frame and so must come after it.
struct Fixture {
  TLayout layout;
  TSearchSet set;
  TfraSMResults frame{nullptr};
  ui::TUiGrid& view = frame.grdResults();
  ui::TUiGridModel& grid = view.Grid();

  // Four columns are the base of every test. With no icon links the layout columns start right
  // after the checkbox column, so "Doc No" is grid column 1 and "Grantor" is 2. A test that wants
  // more columns adds them before it loads.
  Fixture() {
    set.SetCriteria(new TCriteria(&set));
    AddColumn(layout, "Index.DocNo", "Doc No");
    AddColumn(layout, "Grantor.Full", "Grantor");
    AddColumn(layout, "Index.Comment", "Comment");
    AddColumn(layout, "Index.Changed", "Changed");
    frame.Layout = &layout;
  }
  // Record 1 with grantors NAME0.. and record 2 with one grantor, loaded under MaxCellHeight.
  void LoadGrantorsThenOther(int maxCellHeight, int grantors) {
    // The limit has to be in place before LoadSearchSet, since record blocks are split while the
    // rows are filled. The second record has a single grantor, so its one row marks where the
    // first block ends.
    frame.MaxCellHeight = maxCellHeight;
    TIndex* record = AddRecord(set, "1", "DEED");
    for (int i = 0; i < grantors; ++i) {
      auto* party = new TParty(&record->Grantors());
      party->Full() = "NAME" + std::to_string(i);
      record->Grantors().Add(party);
    }
    AddRecord(set, "2", "MTG", {"OTHER"});
    frame.LoadSearchSet(&set, false);
  }
  // Searches the heading row, row 0, and returns the first match or -1. Looking a column up by
  // caption keeps a test valid when an icon column shifts the layout columns to the right.
  int Col(const char* caption) const {
    for (int c = 0; c < grid.ColCount(); ++c)
      if (grid.Cell(c, 0) == caption) return c;
    return -1;
  }
};

TEST(ResultsFrame, EmptySetKeepsGridHiddenAndPanelCaption) {
  Fixture f;
  f.frame.SetPanelCaption("No matches found.");
  f.frame.LoadSearchSet(&f.set, false);
  // The heading is counted as a row, so 1 means that no record row was filled.
  EXPECT_EQ(f.grid.RowCount(), 1);
  EXPECT_FALSE(f.frame.GridShown());
  EXPECT_EQ(f.frame.PanelCaption(), "No matches found.");
  EXPECT_EQ(f.frame.SelectedRecord(), nullptr);
  EXPECT_FALSE(f.frame.Filling);
}

TEST(ResultsFrame, ColumnsFollowTheLayout) {
  Fixture f;
  // The link's Visible text names a record field, and the icon appears on rows where that field
  // has a value. Having one such link adds an icon column between the checkboxes and the layout
  // columns.
  auto* link = new TIconLink(&f.layout.IconLinks());
  link->IconID() = "3";
  link->Visible() = "Index.DocNo";
  link->LinkText() = "x";
  f.layout.IconLinks().Add(link);
  AddRecord(f.set, "1", "DEED", {"SMITH"});
  f.frame.LoadSearchSet(&f.set, false);

  ASSERT_EQ(f.frame.FirstLayoutColumn, 2);
  // Column 0 holds the checkboxes, column 1 the icon, and columns 2 to 5 the four layout columns,
  // which makes six.
  ASSERT_EQ(f.grid.ColCount(), 2 + 4);
  EXPECT_EQ(f.grid.Cell(0, 0), "          ");
  EXPECT_TRUE(f.grid.Column(0).CheckBoxes);
  EXPECT_FALSE(f.grid.Column(0).CanDrag);
  EXPECT_FALSE(f.grid.Column(1).CanDrag);
  EXPECT_EQ(f.grid.Cell(1, 0), "");
  EXPECT_EQ(f.grid.Cell(2, 0), "Doc No");
  // The heading keeps a pointer to its layout column, so grid column 2 leads back to layout item 0
  // through FirstLayoutColumn.
  EXPECT_EQ(f.grid.Column(2).HeadingObject, f.layout.Columns().Items(0));
  EXPECT_TRUE(f.grid.Column(f.Col("Comment")).WordWrap);  // memo
  EXPECT_FALSE(f.grid.Column(f.Col("Doc No")).WordWrap);
  EXPECT_EQ(f.grid.Column(f.Col("Changed")).FontColor, ui::clRed);
  // The icon shows because the record has a DocNo; its object is 1.
  EXPECT_EQ(f.grid.CellObject(1, 1), 1);
  EXPECT_GE(f.grid.CellPicture(1, 1), 0);
  EXPECT_EQ(f.grid.Cell(2, 1), "D1");
  EXPECT_TRUE(f.frame.GridShown());
  // The load itself selects the first record; nothing was clicked here.
  EXPECT_EQ(f.frame.SelectedRecord(), f.set.Indexes().Items(0));
}

// MaxCellHeight: (setting, grantors) -> rows of the block.
TEST(ResultsFrame, BlocksSplitByMaxCellHeight) {
  struct Case {
    int maxCellHeight;
    int grantors;
    int blockRows;
  };
  // Three grantors at two a row need rows of 2 and 1, so the block has two rows. Two grantors at
  // two a row fit in one. Zero and negative settings act as one line a row, so -5 with three
  // grantors gives three rows. A limit of 38 is above the line count and leaves the block whole.
  const Case cases[] = {{2, 3, 2}, {2, 2, 1}, {0, 2, 2}, {-5, 3, 3}, {38, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "MaxCellHeight " << c.maxCellHeight << ", grantors " << c.grantors);
    Fixture f;
    f.LoadGrantorsThenOther(c.maxCellHeight, c.grantors);
    // The heading, the first record's block and the single row of the second record: setting 2
    // with three grantors gives 1 + 2 + 1 = 4.
    EXPECT_EQ(f.grid.RowCount(), 1 + c.blockRows + 1);
    for (int r = 1; r <= c.blockRows; ++r) {
      // Each row of the block carries the same one-based record number, so a continuation row
      // still leads to its record. Only the first row has a checkbox, which gives the record a
      // single tick.
      EXPECT_EQ(f.grid.CellObject(0, r), 1);
      EXPECT_EQ(f.grid.HasCheckBox(0, r), r == 1);
    }
    EXPECT_EQ(f.grid.CellObject(0, 1 + c.blockRows), 2);
    EXPECT_TRUE(f.grid.HasCheckBox(0, 1 + c.blockRows));
  }
}

TEST(ResultsFrame, ContinuedRowsCarryHintsAndOnlyTheFirstRowTheBand) {
  Fixture f;
  // At two lines a row the first record fills grid rows 1 and 2. The second record is then row 3
  // and the third is row 4, and the row numbers below depend on this.
  f.frame.MaxCellHeight = 2;
  TIndex* first = AddRecord(f.set, "1", "DEED", {"ADAMS", "BAKER", "CLARK"});
  // Set before the load, so the tick expected in row 1 comes from the record and not from a click.
  first->Selected = true;
  AddRecord(f.set, "2", "MTG", {"DAVIS"});
  AddRecord(f.set, "3", "MTG", {"EVANS"});
  f.frame.LoadSearchSet(&f.set, false);

  const int g = f.Col("Grantor");
  ASSERT_EQ(f.grid.RowCount(), 5);
  EXPECT_EQ(f.grid.Cell(g, 1), "ADAMS\r\nBAKER");
  EXPECT_EQ(f.grid.Cell(g, 2), "CLARK");
  // The first row of a split block says that more follows, and the next row says that it continues
  // the one above. A record that fits in one row, such as row 3, gets no hint.
  EXPECT_EQ(f.grid.CellHint(0, 1), "CONTINUED");
  EXPECT_EQ(f.grid.CellHint(0, 2), "CONTINUANCE");
  EXPECT_EQ(f.grid.CellHint(0, 3), "");
  EXPECT_TRUE(f.grid.Checked(0, 1));
  EXPECT_FALSE(f.grid.Checked(0, 3));

  // Bands alternate per record, starting green; continuation rows keep the grid colour.
  for (int c = 0; c < f.grid.ColCount(); ++c) {
    // Row 3 is white because it belongs to the second record. If the band changed with each row
    // instead, the continuation in row 2 would use up a turn and row 3 would be green again.
    EXPECT_EQ(f.grid.CellColor(c, 1), kGreen);
    EXPECT_EQ(f.grid.CellColor(c, 2), ui::clNone);
    EXPECT_EQ(f.grid.CellColor(c, 3), 0xFFFFFFu);
    EXPECT_EQ(f.grid.CellColor(c, 4), kGreen);
  }
}

// A block row is as high as the lines its tallest cell holds, so no grantor is clipped; rows of
// one line keep the default height. (MaxCellHeight, grantors) -> lines of the first row.
TEST(ResultsFrame, RowHeightsFitTheLinesOfABlockRow) {
  struct Case {
    int maxCellHeight;
    int grantors;
    int firstRowLines;
  };
  // The expected count is the smaller of the limit and the number of grantors: limit 2 with three
  // grantors puts two lines in the first row, and limit 38 puts all three there.
  const Case cases[] = {{38, 2, 2}, {2, 3, 2}, {38, 3, 3}, {1, 3, 1}, {38, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "MaxCellHeight " << c.maxCellHeight << ", grantors " << c.grantors);
    Fixture f;
    f.LoadGrantorsThenOther(c.maxCellHeight, c.grantors);
    ASSERT_GE(f.grid.RowCount(), 3);
    // Measured from the view's own font, so the bounds hold whichever font the machine provides.
    const int lineHeight = QFontMetrics(f.view.font()).lineSpacing();
    const int first = f.view.rowHeight(0);  // grid row 1
    if (c.firstRowLines > 1) {
      // The height is held between bounds instead of compared exactly. It must hold every line,
      // and it must stay under one extra line plus both borders, which leaves room for padding but
      // not for a wasted line.
      EXPECT_GE(first, c.firstRowLines * lineHeight);
      EXPECT_LT(first, (c.firstRowLines + 1) * lineHeight + 2 * f.view.TextBorder);
    } else {
      EXPECT_EQ(first, f.view.DefaultRowHeight);
    }
    // The other record's row holds one line.
    EXPECT_EQ(f.view.rowHeight(f.grid.RowCount() - 2), f.view.DefaultRowHeight);
  }
}

TEST(ResultsFrame, LongMemoStaysInsideItsBlock) {
  Fixture f;
  // The number of rows comes from the two grantors, not from the four comment lines. The first row
  // takes one line as the limit says, and the last row of the block takes all that remain. The
  // second record therefore still starts at row 3, with its own empty comment.
  f.frame.MaxCellHeight = 1;
  TIndex* record = AddRecord(f.set, "1", "DEED", {"A", "B"});
  record->Comment() = "one\r\ntwo\r\nthree\r\nfour";
  AddRecord(f.set, "2", "MTG", {"C"});
  f.frame.LoadSearchSet(&f.set, false);
  const int c = f.Col("Comment");
  ASSERT_EQ(f.grid.RowCount(), 4);
  EXPECT_EQ(f.grid.Cell(c, 1), "one");
  EXPECT_EQ(f.grid.Cell(c, 2), "two\r\nthree\r\nfour");
  EXPECT_EQ(f.grid.Cell(c, 3), "");
}

// A cell holds its value's lines joined by CR LF: a line feed or a lone return becomes CR LF and
// a break at the end goes. Values are trimmed, but not in land columns, where a blank line keeps
// its land's place. (comment, lots of the lands) -> (comment cell, lot cell).
TEST(ResultsFrame, CellsHoldTheLinesOfTheirValuesJoinedByCrLf) {
  struct Case {
    const char* comment;
    std::vector<std::string> lots;
    const char* commentCell;
    const char* lotCell;
  };
  // In the third case a lone return is followed by a CR LF pair. That makes two breaks, so a blank
  // line stays between the words. In the fourth, " 5 " keeps its blanks because it is a land
  // value, while the padded comment loses its own. One lot that holds "7\n8" becomes two lines of
  // the cell.
  const Case cases[] = {
      {"one\ntwo", {"5", ""}, "one\r\ntwo", "5"},
      {"one\rtwo\r\n", {"", "7"}, "one\r\ntwo", "\r\n7"},
      {"one\r\r\ntwo", {"", ""}, "one\r\n\r\ntwo", ""},
      {" \r\n padded \t", {" 5 ", "7\n8"}, "padded", " 5 \r\n7\r\n8"},
      {"one\r\ntwo", {"5"}, "one\r\ntwo", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "comment " << testing::PrintToString(c.comment));
    Fixture f;
    AddColumn(f.layout, "Land.Lots", "Lot");
    // More than the lines of any case here, so the record stays in one row and row 1 holds the
    // whole value of each cell.
    f.frame.MaxCellHeight = 38;
    TIndex* record = AddRecord(f.set, "1", "DEED", {"A"});
    record->Comment() = c.comment;
    for (const std::string& lots : c.lots) {
      auto* land = new TLand(&record->Lands());
      land->Lots() = lots;
      record->Lands().Add(land);
    }
    f.frame.LoadSearchSet(&f.set, false);
    ASSERT_EQ(f.grid.RowCount(), 2);
    EXPECT_EQ(f.grid.Cell(f.Col("Comment"), 1), c.commentCell);
    EXPECT_EQ(f.grid.Cell(f.Col("Lot"), 1), c.lotCell);
  }
}

TEST(ResultsFrame, EmptyColumnsHideAndReturnWithTheFilter) {
  Fixture f;
  TIndex* withComment = AddRecord(f.set, "1", "DEED", {"A"});
  withComment->Comment() = "  note ";
  AddRecord(f.set, "2", "MTG", {"B"});
  f.frame.LoadSearchSet(&f.set, false);
  const int comment = f.Col("Comment");
  EXPECT_TRUE(f.grid.Column(comment).Visible);
  EXPECT_EQ(f.grid.Cell(comment, 1), "note");  // trimmed
  // Neither record has a value for this column, so the fill hides it although the layout says
  // "TRUE".
  EXPECT_FALSE(f.grid.Column(f.Col("Changed")).Visible);

  f.frame.Filter.Kind = 5;  // Other: only MTG ticked
  int i = 0;
  // The type list is built by the load, so a type can be ticked only after LoadSearchSet. Find
  // puts the position in i.
  ASSERT_TRUE(f.frame.Filter.DocTypes.Find("MTG", i));
  // A non-null object marks the type as ticked. The value 1 is only a mark, and no object stands
  // behind the pointer.
  f.frame.Filter.DocTypes.SetObject(i, reinterpret_cast<void*>(1));
  f.frame.FillRows();
  EXPECT_EQ(f.grid.RowCount(), 2);
  // Visibility is worked out again from the rows that pass the filter. The record with a comment
  // is now left out and the remaining one has none, so the column hides even though the set still
  // holds a comment.
  EXPECT_FALSE(f.grid.Column(comment).Visible);

  f.frame.Filter.Kind = 0;
  f.frame.FillRows();
  EXPECT_TRUE(f.grid.Column(comment).Visible);
}

// A column shows when some value keeps a byte once trimmed (Trim drops bytes up to the blank).
TEST(ResultsFrame, ColumnOfBlanksAndControlCharactersHides) {
  // The comparison has to treat bytes as unsigned. Read as a signed char, 0xA0 would be negative,
  // would count as lower than the blank and be trimmed away, and its column would wrongly hide.
  const struct {
    const char* comment;
    bool shown;
  } cases[] = {{"", false},      {" \t\r\n ", false}, {"\x01\x1f", false},
               {" \xA0 ", true}, {"\x7f", true},      {"  x", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.comment)));
    Fixture f;
    AddRecord(f.set, "1", "DEED", {"A"})->Comment() = c.comment;
    // This record has no comment, so whether the column shows depends on the first record alone.
    AddRecord(f.set, "2", "MTG", {"B"});
    f.frame.LoadSearchSet(&f.set, false);
    EXPECT_EQ(f.grid.Column(f.Col("Comment")).Visible, c.shown);
    EXPECT_TRUE(f.grid.Column(f.Col("Grantor")).Visible);
  }
}

TEST(ResultsFrame, HiddenLayoutColumnAndUnknownNameNeverShow) {
  Fixture f;
  // The record does have a document type, so it is the layout's "FALSE" that hides this column and
  // not a lack of values.
  AddColumn(f.layout, "Index.DocType", "Type", "FALSE");
  AddColumn(f.layout, "Index.NoSuchField", "Bogus");
  AddRecord(f.set, "1", "DEED", {"A"});
  f.frame.LoadSearchSet(&f.set, false);
  EXPECT_FALSE(f.grid.Column(f.Col("Type")).Visible);
  EXPECT_FALSE(f.grid.Column(f.Col("Bogus")).Visible);
  EXPECT_TRUE(f.grid.Column(f.Col("Doc No")).Visible);
}

TEST(ResultsFrame, ChainMarkerOnlyWhenTheRootShows) {
  Fixture f;
  TIndex* root = AddRecord(f.set, "1", "DEED", {"A"});
  TIndex* child = AddRecord(f.set, "2", "REL", {"B"});
  // The child points to its root by document number, "D1", and not by a pointer. The marker
  // depends on a record with that number being among the rows shown.
  auto* related = new TRelated(&child->Relateds());
  related->RDocNo() = root->DocNo();
  child->Relateds().Add(related);
  child->Selected = true;
  f.set.Criteria()->SearchOptions()->UseAR() = "1";
  f.frame.LoadSearchSet(&f.set, false);
  // A picture of -1 means none, and 0 is a real picture index. The root has no marker and the
  // child has one.
  EXPECT_EQ(f.grid.CellPicture(0, 1), -1);
  EXPECT_EQ(f.grid.CellPicture(0, 2), 0);

  f.frame.Filter.Kind = 1;  // Selected: the root is filtered out
  f.frame.FillRows();
  ASSERT_EQ(f.grid.RowCount(), 2);
  // The object is the record's number in the set, not its place among the shown rows. The child is
  // in row 1 now but still carries 2.
  EXPECT_EQ(f.grid.CellObject(0, 1), 2);
  EXPECT_EQ(f.grid.CellPicture(0, 1), -1);

  // UseAR 3: every record is its own root.
  f.set.Criteria()->SearchOptions()->UseAR() = "3";
  f.frame.LoadSearchSet(&f.set, false);
  // The filter goes back to 0 and the rows are refilled, so that both records show and the child
  // is in row 2 again.
  f.frame.Filter.Kind = 0;
  f.frame.FillRows();
  EXPECT_EQ(f.grid.CellPicture(0, 2), -1);
}

TEST(ResultsFrame, DocTypesOptionSetsFilterKindAtEveryLoad) {
  struct Case {
    const char* docTypes;
    bool selectedOnly;
    uint8_t before;
    uint8_t after;
  };
  // CONVEYANCES and ENCUMBRANCES choose kinds 2 and 3, and ALL resets 4 to 0 even when only
  // selected records are asked for. The match is case-sensitive, so "conveyances" leaves 4 as it
  // was, just as the unknown word leaves 5.
  const Case cases[] = {{"CONVEYANCES", false, 0, 2},
                        {"ENCUMBRANCES", true, 0, 3},
                        {"ALL", true, 4, 0},
                        {"conveyances", false, 4, 4},
                        {"", true, 0, 1},
                        {"SOMETHING", false, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.docTypes);
    Fixture f;
    AddRecord(f.set, "1", "deed");
    AddRecord(f.set, "2", "DEED");
    AddRecord(f.set, "3", "MTG");
    f.set.Criteria()->SearchOptions()->DocTypes() = c.docTypes;
    // Set before the load, so the case shows whether the load replaces the kind or leaves it
    // alone.
    f.frame.Filter.Kind = c.before;
    f.frame.LoadSearchSet(&f.set, c.selectedOnly);
    EXPECT_EQ(f.frame.Filter.Kind, c.after);
    EXPECT_EQ(f.frame.Filter.DocTypes.Count(), 2);  // "deed" and "DEED" are one type
  }
}

TEST(ResultsFrame, LandCommentLinesJoinInTheCellNotInTheRecord) {
  Fixture f;
  AddColumn(f.layout, "Land.LandComment", "Land Comment");
  TIndex* record = AddRecord(f.set, "1", "DEED");
  auto* land = new TLand(&record->Lands());
  land->LandComment() = "LINE ONE\r\nLINE TWO";
  record->Lands().Add(land);
  f.frame.LoadSearchSet(&f.set, false);
  EXPECT_EQ(land->LandComment(), "LINE ONE\r\nLINE TWO");  // a save sends it as loaded
  // The break inside one land's comment becomes " | ", so that comment takes a single line in the
  // cell.
  EXPECT_EQ(f.grid.Cell(f.Col("Land Comment"), 1), "LINE ONE | LINE TWO");
}

TEST(ResultsFrame, SortEntriesFromTheLayout) {
  Fixture f;
  auto addSort = [&](const char* name, const char* direction) {
    auto* item = new TSortItem(&f.layout.SortItems());
    item->Name() = name;
    item->Direction() = direction;
    f.layout.SortItems().Add(item);
  };
  addSort("Grantor.Full", "ASC");
  // This name matches no layout column, so it yields no entry and two of the three remain. Each
  // entry's text starts with the grid column number: 2 for the grantor and 1 for the document
  // number.
  addSort("Index.Nothing", "DESC");
  addSort("Index.DocNo", "DESC");
  AddRecord(f.set, "1", "DEED", {"A"});
  f.frame.LoadSearchSet(&f.set, false);
  EXPECT_FALSE(f.frame.SortDescending);
  // The fill applied the entries, last to first: the first entry's column was applied last.
  EXPECT_EQ(f.frame.SortEntryColumn, 2);
  ASSERT_EQ(f.frame.SortEntries.Count(), 2);
  EXPECT_EQ(f.frame.SortEntries[0], "2=ASC");
  EXPECT_EQ(f.frame.SortEntries[1], "1=ASC");

  // A fresh frame, so the sort state left by the first load cannot decide the result.
  Fixture g;
  g.frame.LoadSearchSet(nullptr, false);
  EXPECT_TRUE(g.frame.SortDescending);
}

TEST(ResultsFrame, NilSetEmptiesTheFrame) {
  Fixture f;
  AddRecord(f.set, "1", "DEED", {"A"});
  f.frame.LoadSearchSet(&f.set, false);
  ASSERT_TRUE(f.frame.GridShown());
  f.frame.LoadSearchSet(nullptr, false);
  EXPECT_EQ(f.grid.RowCount(), 1);
  EXPECT_FALSE(f.frame.GridShown());
  EXPECT_EQ(f.frame.SearchSet, nullptr);
  // Asking for the record of a row that does not exist gives null, while reading a cell of that
  // row throws. Callers can probe rows with RecordAtRow but not with Cell.
  EXPECT_EQ(f.frame.RecordAtRow(1), nullptr);
  EXPECT_THROW(f.grid.Cell(0, 1), Exception);
}

// The grid's own look, whatever the desktop's palette: grey grid lines, selected cells teal,
// white where no row is.
TEST(ResultsFrame, GridDrawsItsOwnColours) {
  Fixture f;
  AddRecord(f.set, "1", "DEED", {"A"});
  AddRecord(f.set, "2", "MTG", {"B"});
  f.frame.LoadSearchSet(&f.set, false);
  f.frame.resize(600, 300);
  f.frame.show();
  // Lets Qt lay out and paint the frame first, because the pixel positions below are read from the
  // live view.
  QApplication::processEvents();
  ui::TUiGrid& view = f.view;
  const int c = f.Col("Doc No");
  ASSERT_GE(c, 0);
  view.selectionModel()->select(view.model()->index(0, c), QItemSelectionModel::ClearAndSelect);
  const QImage image = view.viewport()->grab().toImage();
  // The last pixel of the column is where its vertical grid line runs. Two pixels to the left of
  // it is cell background.
  const int right = view.columnViewportPosition(c) + view.columnWidth(c) - 1;
  const int bottom = view.rowViewportPosition(1) + view.rowHeight(1) - 1;
  const int inside = view.rowViewportPosition(0) + view.rowHeight(0) - 3;
  EXPECT_EQ(image.pixelColor(right, inside), QColor("gray")) << "grid line";
  EXPECT_EQ(image.pixelColor(right - 2, inside), QColor("teal")) << "selected cell";
  EXPECT_NE(image.pixelColor(right - 2, bottom - 2), QColor("teal")) << "cell not selected";
  // Guards the next read: a viewport too short to show space under the second row would put the
  // point outside the image.
  ASSERT_LT(bottom + 5, image.height());
  EXPECT_EQ(image.pixelColor(right - 2, bottom + 5), QColor("white")) << "below the rows";
  f.frame.hide();
}

// In a pane of other colours and font, as the search manager places it: the panel with no grid
// stays white, and the headings are drawn as a grid's own headings in the application's font
// and colours, not in the cells' font or the pane's colours.
TEST(ResultsFrame, PanelAndHeadingsKeepTheirLookInAnyPane) {
  // Declared before the fixture so that it is destroyed after it. The frame becomes a child of
  // this pane, and a pane destroyed first would delete a frame that is a member of the fixture.
  QWidget pane;
  QPalette yellow = pane.palette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    yellow.setBrush(role, Qt::yellow);
  pane.setPalette(yellow);
  QFont large("Serif");
  large.setPixelSize(24);
  pane.setFont(large);
  Fixture f;
  // Done before the pane is shown, because Qt does not show a child that is added to a parent
  // already on screen.
  f.frame.setParent(&pane);
  f.frame.setGeometry(0, 0, 600, 300);
  pane.resize(600, 300);
  pane.show();
  QApplication::processEvents();
  const QImage empty = f.frame.grab().toImage();
  EXPECT_EQ(empty.pixelColor(2, 2), QColor("white")) << "panel";

  AddRecord(f.set, "1", "DEED", {"A"});
  f.frame.LoadSearchSet(&f.set, false);
  QApplication::processEvents();
  // A grid without a parent inherits nothing from the pane, so its headings serve as the
  // reference. The first heading is blank in both grids, so pixel column 2 compares background and
  // edges without any letters.
  ui::TUiGrid plain;
  plain.Grid().SetColCount(1);
  plain.Grid().SetCell(0, 0, " ");
  plain.resize(300, 200);
  plain.show();
  QApplication::processEvents();
  QHeaderView& header = *f.view.horizontalHeader();
  const QImage headings = header.grab().toImage();
  const QImage expected = plain.horizontalHeader()->grab().toImage();
  // The heading's height follows its font, so a 24-pixel font taken from the pane would show here.
  // The loop also needs equal heights, since it reads both images at the same y.
  ASSERT_EQ(headings.height(), expected.height()) << "heading font";
  for (int y = 0; y < expected.height(); ++y)
    EXPECT_EQ(headings.pixelColor(2, y), expected.pixelColor(2, y)) << "heading row " << y;
}

TEST(StringsTok, TakesTheFirstLines) {
  rtl::TStringList list;
  list.SetText("a\r\nb\r\nc");
  // The lines are moved, not copied: the list is changed and keeps only what was not taken. A
  // count beyond the end takes what is left, and a negative count takes nothing.
  rtl::TStringList head = StringsTok(list, 2);
  EXPECT_EQ(head.Text(), "a\r\nb\r\n");
  EXPECT_EQ(list.Text(), "c\r\n");
  EXPECT_EQ(StringsTok(list, 5).Count(), 1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(StringsTok(list, -1).Count(), 0);
}

}  // namespace
}  // namespace corvinel
