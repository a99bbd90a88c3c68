// Results frame: row filters, the default and heading sorts with their bands, tags with Select
// and Deselect All, and the duplicate-removed view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMouseEvent>

#include <map>
#include <string>
#include <vector>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/results/FilterWindow.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/ScriptedGuiResponder.h"

namespace corvinel {
namespace {

// The colour of the bands that alternate with white 0xFFFFFF. Tests compare it as a whole number
// with what CellColor returns.
constexpr uint32_t kGreen = 0x02D8FFD8;

// Only id and docType lack a default, so a test can stop its list early. The texts may be empty
// but not null, because Add reads the first character of docNo and relatedDocNo.
struct TRecordSpec {
  const char* id;
  const char* docType;
  const char* filed = "";
  const char* docNo = "";
  std::vector<const char*> grantors = {};
  const char* relatedDocNo = "";  // hangs the record under the record with this DocNo
};

// The three names are stored separately and none is derived from another. Tests that only look at
// the cell text can give the full name alone; matching by last name needs the last name filled in
// too.
void AddParty(TParties& parties, const std::string& full, const std::string& last = "",
              const std::string& first = "") {
  TParty* party = parties.NewItem();
  party->Full() = full;
  party->Last() = last;
  party->First() = first;
}

// The member order matters. The script must exist before it is installed, and layout and set are
// declared before the frame so that they outlive it on destruction. view and grid are references
// into the frame and must come after it.
struct Fixture {
  testing::TScriptedGuiResponder script;
  ui::TScopedUi installed{script};
  TLayout layout;
  TSearchSet set;
  TfraSMResults frame{nullptr};
  ui::TUiGrid& view = frame.grdResults();
  ui::TUiGridModel& grid = view.Grid();

  // The column order is relied on elsewhere: the width test reaches Grantor as layout item 2 and
  // Instr Type as item 3. A MaxCellHeight of 38 leaves room for two lines in a cell; tests that
  // want one line per grid row set it to 1 before loading.
  Fixture() {
    set.Criteria()->SearchOptions()->UseAR() = "1";
    AddColumn("Index.FiledDate", "Filed Date");
    AddColumn("Index.DocNo", "Doc #");
    AddColumn("Grantor.Full", "Grantor");
    AddColumn("Index.DocType", "Instr Type");
    AddColumn("Index.Changed", "Changed");
    frame.Layout = &layout;
    frame.MaxCellHeight = 38;
  }
  void AddColumn(const char* name, const char* caption) {
    TColumn* column = layout.Columns().NewItem();
    column->Name() = name;
    column->Caption() = caption;
    column->Visible() = "TRUE";
  }
  // Sort items rank in the order they are added, and they must be added before Load, which applies
  // the default sort.
  void AddSort(const char* name, const char* direction) {
    TSortItem* item = layout.SortItems().NewItem();
    item->Name() = name;
    item->Direction() = direction;
  }
  // The link goes from the related record to its root: the new record's related entry names the
  // root's document number. Without a docNo the record gets "D" and its ID, so record "1" becomes
  // "D1" and numbers stay distinct.
  TIndex* Add(const TRecordSpec& wanted) {
    TIndex* record = set.Indexes().NewItem();
    record->ID() = wanted.id;
    record->DocType() = wanted.docType;
    record->FiledDate() = wanted.filed;
    record->DocNo() = *wanted.docNo ? wanted.docNo : std::string("D") + wanted.id;
    for (const char* g : wanted.grantors) AddParty(record->Grantors(), g);
    if (*wanted.relatedDocNo) record->Relateds().NewItem()->RDocNo() = wanted.relatedDocNo;
    return record;
  }
  // Columns, sort items and records must be in place first. A filter changed afterwards shows only
  // once FillRows runs.
  void Load() { frame.LoadSearchSet(&set, false); }
  // IDs of the records shown, in row order (a block counts once).
  std::vector<std::string> Shown() const {
    std::vector<std::string> ids;
    // Row 0 holds the headings. Only the first row of a record's block carries a check box, so the
    // continuation rows of a tall record are passed over.
    for (int row = 1; row < grid.RowCount(); ++row)
      if (grid.HasCheckBox(0, row)) ids.push_back(frame.RecordAtRow(row)->ID());
    return ids;
  }
  // Looks the column up by its heading, because its number depends on whether an icon column
  // stands before it. A heading that is not shown gives -1.
  int Col(const char* caption) const {
    for (int c = 0; c < grid.ColCount(); ++c)
      if (grid.Cell(c, 0) == caption) return c;
    return -1;
  }
  // Gives the first row of the record's block, counted with the heading as row 0. The view and the
  // model's index count without the heading, so callers pass them this value less 1.
  int RowOf(const std::string& id) const {
    for (int row = 1; row < grid.RowCount(); ++row)
      if (grid.HasCheckBox(0, row) && frame.RecordAtRow(row)->ID() == id) return row;
    return -1;
  }
  // Sends the header's own signal instead of simulating a mouse, so the test does not depend on
  // where the heading is drawn.
  void DoubleClickHeading(const char* caption) {
    emit view.horizontalHeader()->sectionDoubleClicked(Col(caption));
  }
};

using Ids = std::vector<std::string>;

// ---- filters ----

uint8_t Classify(const std::string& docType) {
  // The lookup is exact, so "deed" gets 0 just as "AFFIDAVIT" does. These class numbers are not
  // the filter's kinds: kind 2 shows class 1, kind 3 shows classes 2 to 4, and kind 4 shows class
  // 5.
  static const std::map<std::string, uint8_t> classes = {
      {"DEED", 1}, {"MORTGAGE", 2}, {"ASSIGNMENT", 3}, {"RELEASE", 4}, {"LIS PENDENS", 5}};
  auto it = classes.find(docType);
  return it == classes.end() ? 0 : it->second;
}

// Records 2 and 4 start out selected, which is what kind 1 shows. Record 7 differs from record 1
// only in letter case, to tell exact comparison from one that ignores case.
void AddFilterRecords(Fixture& f) {
  f.Add({"1", "DEED"});
  f.Add({"2", "MORTGAGE"})->Selected = true;
  f.Add({"3", "ASSIGNMENT"});
  f.Add({"4", "RELEASE"})->Selected = true;
  f.Add({"5", "LIS PENDENS"});
  f.Add({"6", "AFFIDAVIT"});
  f.Add({"7", "deed"});
}

TEST(ResultsFilter, EachKindShowsItsRows) {
  struct Case {
    uint8_t kind;
    bool classifier;
    Ids shown;
  };
  const Case cases[] = {
      {0, true, {"1", "2", "3", "4", "5", "6", "7"}},
      {1, true, {"2", "4"}},
      {2, true, {"1"}},  // the classifier's lists decide, with their letter case
      {3, true, {"2", "3", "4"}},
      {4, true, {"5"}},
      {2, false, {"1", "2", "3", "4", "5", "6", "7"}},  // no classifier: all pass
      {5, true, {}},                                    // Other with nothing ticked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "kind " << int(c.kind) << (c.classifier ? "" : " unclassified"));
    Fixture f;
    AddFilterRecords(f);
    if (c.classifier) f.frame.Filter.OnClassify = Classify;
    f.Load();
    // Setting the kind changes nothing on screen by itself; FillRows applies it to the loaded
    // records.
    f.frame.Filter.Kind = c.kind;
    f.frame.FillRows();
    EXPECT_EQ(f.Shown(), c.shown);
    // A filter that lets no record through hides the grid instead of showing bare headings.
    EXPECT_EQ(f.frame.GridShown(), !c.shown.empty());
  }
}

// The document-type dialog: ticks from the flags, flags back only on OK.
TEST(ResultsFilter, OtherShowsTheTypesTickedInTheDialog) {
  Fixture f;
  AddFilterRecords(f);
  f.Load();
  ASSERT_EQ(f.frame.Filter.DocTypes.Count(), 6);  // "deed" and "DEED" are one type

  std::vector<std::string> offered;
  // The answer is set up before the dialog opens, because ChooseDocTypes does not return until the
  // dialog closes. The returned value serves as the dialog's result.
  f.script.AnswerModal("frmFilter", [&](QDialog& d) {
    auto& form = static_cast<TfrmFilter&>(d);
    EXPECT_EQ(form.windowTitle(), "Filters");
    QListWidget& list = form.lstDocTypes();
    // The boxes are read and ticked in one pass. No type was ticked before, so each box must start
    // clear.
    for (int i = 0; i < list.count(); ++i) {
      offered.push_back(list.item(i)->text().toStdString());
      EXPECT_EQ(list.item(i)->checkState(), Qt::Unchecked);
      if (offered.back() == "MORTGAGE" || offered.back() == "DEED")
        list.item(i)->setCheckState(Qt::Checked);
    }
    return int(ui::mrOK);
  });
  ASSERT_TRUE(f.frame.Filter.ChooseDocTypes());
  EXPECT_EQ(offered, (std::vector<std::string>{"AFFIDAVIT", "ASSIGNMENT", "DEED", "LIS PENDENS",
                                               "MORTGAGE", "RELEASE"}));
  // Kind 5 shows the ticked types. Record 7 passes through the DEED tick although its type is
  // "deed": this comparison ignores letter case, unlike the classifier above.
  f.frame.Filter.Kind = 5;
  f.frame.FillRows();
  EXPECT_EQ(f.Shown(), (Ids{"1", "2", "7"}));

  // Cancel after changing boxes: the flags stay.
  bool sawTicks = false;
  f.script.AnswerModal("frmFilter", [&](QDialog& d) {
    QListWidget& list = static_cast<TfrmFilter&>(d).lstDocTypes();
    // In the sorted list item 2 is DEED and item 4 is MORTGAGE, the two ticked before. The flag
    // also proves that the dialog opened a second time.
    sawTicks =
        list.item(2)->checkState() == Qt::Checked && list.item(4)->checkState() == Qt::Checked;
    for (int i = 0; i < list.count(); ++i) list.item(i)->setCheckState(Qt::Unchecked);
    return int(ui::mrCancel);
  });
  EXPECT_FALSE(f.frame.Filter.ChooseDocTypes());
  EXPECT_TRUE(sawTicks);
  // The refill is needed for the check to mean something: without it the old rows would still
  // stand even if Cancel had changed the flags.
  f.frame.FillRows();
  EXPECT_EQ(f.Shown(), (Ids{"1", "2", "7"}));
}

// ---- sorting ----

// Dates out of text order, a related document under its root, equal dates decided by ID text.
void AddSortRecords(Fixture& f) {
  // The values are chosen to separate kinds of comparison. As text "1000" comes before "900", as
  // numbers after it; "adams" follows "CLARK" only when compared byte by byte; and 02/13/2020
  // precedes 07/09/2014 as text but not as a date.
  f.Add({"1", "DEED", "07/09/2014", "900", {"BAKER"}});
  f.Add({"2", "DEED", "02/13/2020", "1000", {"adams"}});
  f.Add({"3", "REL", "06/01/2021", "1100", {"ZED"}, "900"});  // hangs under record 1
  // Records 9 and 10 share date and grantor, so only the ID decides between them. As text "10"
  // comes before "9", the reverse of their order as numbers.
  f.Add({"9", "MTG", "01/24/2019", "800", {"CLARK"}});
  f.Add({"10", "MTG", "01/24/2019", "700", {"CLARK"}});
}

// A click leaves one cell, or a stretch of one row or one column, selected: the grid then draws
// no selection over the highlighted row. A range over several rows and columns is drawn.
TEST(ResultsClick, TheSelectionShowsOnlyForARangeOverRowsAndColumns) {
  Fixture f;
  AddSortRecords(f);
  f.Load();
  const int col = f.Col("Instr Type");  // no link: a click on it searches nothing
  // The cases run on one frame in this order. The last repeats the first, so that the flag must
  // also go back to false after a range has set it.
  struct {
    const char* what;
    int lastCol, lastRow;
    bool shown;
  } const cases[] = {
      {"one cell", col, 1, false},
      {"one row, two columns", col + 1, 1, false},
      {"two rows, one column", col, 2, false},
      {"two rows, two columns", col + 1, 2, true},
      {"one cell again", col, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Model rows start at 0 for grid row 1, hence the 1 taken from lastRow. The range always
    // begins at the first data row.
    const QItemSelection range(f.grid.index(0, col), f.grid.index(c.lastRow - 1, c.lastCol));
    f.view.selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell without touching the selection just made; a plain change of
    // the current cell could replace the range under test.
    f.view.selectionModel()->setCurrentIndex(f.grid.index(0, col), QItemSelectionModel::NoUpdate);
    f.frame.ClickGate = 0;  // the left button was released over the grid
    f.frame.grdResultsClick(QPoint());
    EXPECT_EQ(f.view.ShowSelection, c.shown);
  }
}

TEST(ResultsSort, DefaultSortGivesTheLayoutsOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> sortItems;
    Ids order;
    const char* sortedBy;  // heading of the indicator column; "" for none
  };
  // Descending by date gives 2 (2020), 9 and 10 (2019), then 1 (2014). Record 3 is the newest of
  // all at 2021 but stays below its root. In the case with the hidden column the first item still
  // supplies the direction: its ASC beats the DESC of the item that sorts.
  const Case cases[] = {
      {"no sort items: fill order", {}, {"1", "2", "3", "9", "10"}, ""},
      {"filed date descending, related below its root",
       {{"Index.FiledDate", "DESC"}},
       {"2", "9", "10", "1", "3"},
       "Filed Date"},
      {"filed date ascending",
       {{"Index.FiledDate", "ASC"}},
       {"1", "3", "10", "9", "2"},
       "Filed Date"},
      {"doc numbers by number", {{"Index.DocNo", "ASC"}}, {"10", "9", "1", "3", "2"}, "Doc #"},
      {"names byte by byte", {{"Grantor.Full", "ASC"}}, {"1", "3", "10", "9", "2"}, "Grantor"},
      {"first item's column hidden: the second sorts",
       {{"Index.Changed", "ASC"}, {"Index.FiledDate", "DESC"}},
       {"1", "3", "10", "9", "2"},
       "Filed Date"},
      {"all keys take the first item's direction",
       {{"Index.DocType", "DESC"}, {"Index.FiledDate", "ASC"}},
       {"9", "10", "2", "1", "3"},
       "Instr Type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Sort items go in before Load, so the load itself must produce the order; nothing is clicked
    // here.
    for (const auto& [name, direction] : c.sortItems) f.AddSort(name, direction);
    AddSortRecords(f);
    f.Load();
    EXPECT_EQ(f.Shown(), c.order);
    QHeaderView& header = *f.view.horizontalHeader();
    // The heading text decides which check applies. Without sort items there must be neither a
    // sort column nor an arrow in the header.
    if (*c.sortedBy) {
      EXPECT_EQ(f.grid.SortColumn(), f.Col(c.sortedBy));
      EXPECT_TRUE(header.isSortIndicatorShown());
      EXPECT_EQ(header.sortIndicatorSection(), f.Col(c.sortedBy));
    } else {
      EXPECT_EQ(f.grid.SortColumn(), -1);
      EXPECT_FALSE(header.isSortIndicatorShown());
    }
  }
}

TEST(ResultsSort, HeadingDoubleClickSortsByKeysBothWays) {
  struct Case {
    const char* heading;
    Ids ascending;
    Ids descending;
  };
  // Descending also reverses the tie-breaks, so 9 comes before 10 there, while a related record
  // stays below its root in both directions.
  const Case cases[] = {
      // 02/13/2020 after 07/09/2014: dates compare as dates; record 3 stays under record 1.
      {"Filed Date", {"1", "3", "10", "9", "2"}, {"2", "9", "10", "1", "3"}},
      {"Doc #", {"10", "9", "1", "3", "2"}, {"2", "1", "3", "9", "10"}},
      // Equal grantors: then the filed date, then the ID text.
      {"Grantor", {"1", "3", "10", "9", "2"}, {"2", "9", "10", "1", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Fixture f;
    AddSortRecords(f);
    f.Load();
    QHeaderView& header = *f.view.horizontalHeader();
    // The first double click on a heading sorts upwards and the second on the same heading turns
    // the order round. No sort item is set, so the first click starts from fill order.
    f.DoubleClickHeading(c.heading);
    EXPECT_EQ(f.Shown(), c.ascending);
    EXPECT_EQ(header.sortIndicatorSection(), f.Col(c.heading));
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(header.isSortIndicatorShown());
    f.DoubleClickHeading(c.heading);
    EXPECT_EQ(f.Shown(), c.descending);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
  }
}

// A chain shares one band; the first band after a sort is white; every row of a block is banded.
TEST(ResultsSort, BandsFollowChainsAfterASort) {
  Fixture f;
  // One line per grid row, set before Load so that the extra grantor below makes a second row and
  // not a taller one.
  f.frame.MaxCellHeight = 1;
  f.AddSort("Index.FiledDate", "ASC");
  AddSortRecords(f);
  // Items counts in the order the records were added, so item 4 is record 10. Sorting the grid
  // does not change these positions.
  AddParty(f.set.Indexes().Items(4)->Grantors(), "SECOND");  // record 10 takes two rows
  f.Load();
  ASSERT_EQ(f.Shown(), (Ids{"1", "3", "10", "9", "2"}));
  // One colour for each grid row: records 1 and 3 are one chain and white, the two rows of record
  // 10 are green, record 9 is white and record 2 green. Equal dates do not join 10 and 9 into one
  // band.
  const std::vector<uint32_t> expected = {0xFFFFFF, 0xFFFFFF, kGreen, kGreen, 0xFFFFFF, kGreen};
  ASSERT_EQ(f.grid.RowCount(), 1 + 6);
  for (int row = 1; row < f.grid.RowCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(f.grid.CellColor(0, row), expected[static_cast<size_t>(row - 1)]);
  }
  // The chain marker and the block's rows moved with their record.
  EXPECT_EQ(f.grid.CellPicture(0, f.RowOf("3")), 0);
  // The second row of the block carries no check box, so its cell object is what shows that it
  // still belongs to record 10, the fifth record added.
  EXPECT_EQ(f.grid.CellObject(0, f.RowOf("10") + 1), 5);
}

// After a sort each row is as high as its own lines: the two-line party cell keeps its lines.
TEST(ResultsSort, TwoLineCellsKeepTheirHeightAfterASort) {
  Fixture f;
  AddSortRecords(f);
  // With the fixture's cell height both grantors fit in one cell, so record 1 stays a single row
  // that is two lines high.
  AddParty(f.set.Indexes().Items(0)->Grantors(), "SECOND OWNER");
  f.Load();
  const int lineHeight = QFontMetrics(f.view.font()).lineSpacing();
  for (const char* heading : {"Doc #", "Filed Date", "Grantor"}) {
    SCOPED_TRACE(heading);
    f.DoubleClickHeading(heading);
    // The row is looked up again after each sort, because the record has moved.
    const int row = f.RowOf("1");
    EXPECT_EQ(f.grid.Cell(f.Col("Grantor"), row), "BAKER\r\nSECOND OWNER");
    EXPECT_GE(f.view.rowHeight(row - 1), 2 * lineHeight);
    // The other rows must be back at the default height. A height left at its old position,
    // instead of travelling with the record, would show up here.
    for (int other = 1; other < f.grid.RowCount(); ++other)
      if (other != row) {
        EXPECT_EQ(f.view.rowHeight(other - 1), f.view.DefaultRowHeight) << other;
      }
  }
}

TEST(ResultsSort, DefaultSortMenuReturnsToTheLayoutsOrder) {
  // Without a sort item the layout's order is the fill order; with one it is the filed date,
  // newest first. The menu must restore either of them.
  for (bool withSortItem : {false, true}) {
    SCOPED_TRACE(withSortItem);
    Fixture f;
    if (withSortItem) f.AddSort("Index.FiledDate", "DESC");
    AddSortRecords(f);
    f.Load();
    const Ids loaded = f.Shown();
    f.DoubleClickHeading("Doc #");
    // Stops the test if the heading sort changed nothing, since the return to the loaded order
    // would then prove nothing.
    ASSERT_NE(f.Shown(), loaded);
    f.frame.mnuResults().Item("mnuDefaultSort")->trigger();
    EXPECT_EQ(f.Shown(), loaded);
    // The header arrow follows the layout too: with no sort item it disappears again, although the
    // heading sort had shown it.
    EXPECT_EQ(f.view.horizontalHeader()->isSortIndicatorShown(), withSortItem);
  }
}

// Columns may be dropped from position 2 on; the check-box and icon columns stay.
TEST(ResultsSort, ColumnsDropOnlyAfterTheFixedColumns) {
  struct Case {
    const char* column;  // heading; "" for the check-box column, "icon" for the icon column
    int to;
    bool moves;
  };
  const Case cases[] = {{"Grantor", 0, false}, {"Grantor", 1, false}, {"Grantor", 2, true},
                        {"Grantor", 4, true},  {"", 4, false},        {"icon", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.column << " -> " << c.to);
    Fixture f;
    // The icon link brings in the icon column at position 1. Without it that position would hold a
    // data column and the cases for the second fixed column would not apply.
    f.layout.IconLinks().NewItem()->Visible() = "Index.DocNo";
    AddSortRecords(f);
    f.Load();
    QHeaderView& header = *f.view.horizontalHeader();
    const std::string column = c.column;
    const int logical = column.empty() ? 0 : column == "icon" ? 1 : f.Col(c.column);
    // moveSection takes visual positions, while the column is known by its logical number, which a
    // move does not change.
    header.moveSection(header.visualIndex(logical), c.to);
    // This is the first move in a fresh frame, so visual and logical numbers still agree, and a
    // refused move must leave the column at its logical number.
    EXPECT_EQ(header.visualIndex(logical), c.moves ? c.to : logical);
    EXPECT_EQ(header.visualIndex(0), 0);
    EXPECT_EQ(header.visualIndex(1), 1);
  }
}

// ---- column widths ----

// Dates and document numbers show whole: each column is at least as wide as its cells need.
TEST(ResultsColumns, WidthsFitTheirContentWithinTheLayoutsBounds) {
  Fixture f;
  AddSortRecords(f);
  // Longer than the other document numbers, so the column must be sized by its widest cell and not
  // by the first few or by the heading.
  f.set.Indexes().Items(0)->DocNo() = "2023-000117";
  // The layout's limits win over the content: a maximum of 40 holds the Grantor column down, and a
  // minimum of 300 widens Instr Type beyond what its short texts need.
  f.layout.Columns().Items(2)->MaxWidth() = "40";   // Grantor
  f.layout.Columns().Items(3)->MinWidth() = "300";  // Instr Type
  f.Load();
  for (const char* heading : {"Filed Date", "Doc #"}) {
    SCOPED_TRACE(heading);
    const int col = f.Col(heading);
    for (int row = 1; row < f.grid.RowCount(); ++row) {
      const QModelIndex at = f.grid.index(row - 1, col);
      EXPECT_GE(f.view.columnWidth(col), f.view.sizeHintForIndex(at).width()) << row;
    }
    // The heading needs room as well, so a column of short values may not be narrower than its own
    // title.
    EXPECT_GE(f.view.columnWidth(col), f.view.horizontalHeader()->sectionSizeHint(col));
  }
  EXPECT_EQ(f.view.columnWidth(f.Col("Grantor")), 40);
  EXPECT_EQ(f.view.columnWidth(f.Col("Instr Type")), 300);
}

// ---- tags ----

TEST(ResultsTags, ATickMakesTheRecordSelectedAndTellsTheFrame) {
  Fixture f;
  AddSortRecords(f);
  f.Load();
  std::vector<std::pair<std::string, bool>> told;
  // The key passed to the handler is the record's ID, as the expected list below shows, not a row
  // number, which a sort or a filter would change.
  f.frame.OnTagChanged = [&](TfraSMResults& sender, const std::string& key, bool selected) {
    EXPECT_EQ(&sender, &f.frame);
    told.emplace_back(key, selected);
  };
  const int row = f.RowOf("9");
  // The user's tick goes through the model, as the view's check-box click does.
  ASSERT_TRUE(f.grid.setData(f.grid.index(row - 1, 0), Qt::Checked, Qt::CheckStateRole));
  // Item 3 is record 9. The tick lands in the record itself, so it outlives a refill of the grid.
  EXPECT_TRUE(f.set.Indexes().Items(3)->Selected);
  ASSERT_TRUE(f.grid.setData(f.grid.index(row - 1, 0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(f.set.Indexes().Items(3)->Selected);
  EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"9", true}, {"9", false}}));

  // While code sets boxes the events are not the user's.
  f.frame.Filling = true;
  f.grid.setData(f.grid.index(row - 1, 0), Qt::Checked, Qt::CheckStateRole);
  f.frame.Filling = false;
  // With Filling set, a changed box neither reaches the record nor calls the handler. Code that
  // sets boxes relies on this to avoid being taken for the user.
  EXPECT_FALSE(f.set.Indexes().Items(3)->Selected);
  EXPECT_EQ(told.size(), 2u);
}

// Select and Deselect All: only the rows shown; under "Selected" the refills come after the walk.
TEST(ResultsTags, SelectAndDeselectAllUnderAFilter) {
  struct Case {
    uint8_t kind;
    bool select;
    Ids selectedAfter;
    Ids shownAfter;
  };
  // Under kind 1, Deselect All empties the view, since a record leaves it once it is no longer
  // selected. Under kind 3, Select All leaves the records hidden by the filter untouched.
  const Case cases[] = {
      {0, true, {"1", "2", "3", "4", "5", "6", "7"}, {"1", "2", "3", "4", "5", "6", "7"}},
      {3, true, {"2", "3", "4"}, {"2", "3", "4"}},
      {1, false, {}, {}},
      {1, true, {"2", "4"}, {"2", "4"}},
      {0, false, {}, {"1", "2", "3", "4", "5", "6", "7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "kind " << int(c.kind) << (c.select ? " select" : " deselect"));
    Fixture f;
    AddFilterRecords(f);
    f.frame.Filter.OnClassify = Classify;
    f.Load();
    // The select cases start from cleared records. Kind 1 needs records 2 and 4 selected again,
    // because otherwise it would have no rows to walk over. The deselect cases keep the selection
    // made by AddFilterRecords.
    if (c.select) {
      for (int i = 0; i < f.set.Indexes().Count(); ++i) f.set.Indexes().Items(i)->Selected = false;
      f.set.Indexes().Items(1)->Selected = f.set.Indexes().Items(3)->Selected = c.kind == 1;
    }
    f.frame.Filter.Kind = c.kind;
    f.frame.FillRows();
    const Ids before = f.Shown();
    Ids told;
    // The handler refreshes the tags while the command is still reporting. Under kind 1 that can
    // refill the grid, so the command may not depend on row numbers staying valid between calls.
    f.frame.OnTagChanged = [&](TfraSMResults& sender, const std::string& key, bool selected) {
      EXPECT_FALSE(sender.Filling);
      EXPECT_EQ(selected, c.select);
      told.push_back(key);
      sender.RefreshTags(key);  // as the search-manager frame does
    };
    f.frame.mnuResults().Item(c.select ? "mnuSelectAll" : "mnuDeselectAll")->trigger();
    // Each record shown beforehand is reported once and in row order, including those whose box
    // already had the wanted state, such as records 2 and 4 under kind 1 with Select All.
    EXPECT_EQ(told, before);
    Ids selected;
    for (int i = 0; i < f.set.Indexes().Count(); ++i)
      if (f.set.Indexes().Items(i)->Selected) selected.push_back(f.set.Indexes().Items(i)->ID());
    EXPECT_EQ(selected, c.selectedAfter);
    EXPECT_EQ(f.Shown(), c.shownAfter);
    // The boxes must agree with the records after the refreshes. Continuation rows have no box and
    // are skipped.
    for (int row = 1; row < f.grid.RowCount(); ++row)
      if (f.grid.HasCheckBox(0, row)) {
        EXPECT_EQ(f.grid.Checked(0, row), c.select) << row;
      }
    EXPECT_FALSE(f.frame.Filling);
  }
}

// A right-button press over the grid opens its pop-up menu where the mouse is; a left one not.
TEST(ResultsTags, RightButtonOpensTheResultsMenu) {
  Fixture f;
  AddSortRecords(f);
  f.Load();
  QWidget& viewport = *f.view.viewport();
  // The position is in viewport coordinates, which the mouse event needs along with its global
  // position.
  const QPointF at = f.view.visualRect(f.grid.index(0, 2)).center();
  // The left button goes first. Since one pop-up is counted after both presses, and at the place
  // of the mouse, a menu opened by the left button as well would be noticed.
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport.mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&viewport, &press);
  }
  ui::TUiPopupMenu& menu = f.frame.mnuResults();
  EXPECT_EQ(menu.PopupCount, 1);
  EXPECT_EQ(menu.LastPopupPos, viewport.mapToGlobal(at).toPoint());
  // The menu is still open from the press and is closed before its entries are read.
  menu.hide();
  std::vector<std::string> items;
  for (QAction* item : menu.actions())
    items.push_back(item->isSeparator() ? "|" : item->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Select All", "Deselect All", "|", "Default Sort"}));
}

TEST(ResultsTags, RefreshTagsRereadsTheBoxesOfOneRecord) {
  Fixture f;
  AddSortRecords(f);
  f.Load();
  // Setting the flag on the record does not touch the grid: the box stays clear until something
  // reads the record again.
  f.set.Indexes().Items(1)->Selected = true;  // "2"
  f.set.Indexes().Items(3)->Selected = true;  // "9", not refreshed
  f.frame.RefreshTags("2");
  EXPECT_TRUE(f.grid.Checked(0, f.RowOf("2")));
  // Record 9 is selected in the data but its box still shows the old state, which proves that only
  // the named record was read again.
  EXPECT_FALSE(f.grid.Checked(0, f.RowOf("9")));
  EXPECT_FALSE(f.frame.Filling);
}

// ---- duplicate removal ----

TEST(ResultsDuplicates, OneRowPerRecordWithTheMatchFirst) {
  Fixture f;
  f.frame.MaxCellHeight = 1;
  f.set.Criteria()->SearchType() = "NAME";
  // The criteria hold a grantor with the last name SMITH and no grantee. This one name is compared
  // with the grantors and the grantees of each record.
  AddParty(f.set.Criteria()->Indexes().NewItem()->Grantors(), "SMITH", "SMITH");
  TIndex* jones = f.Add({"1", "DEED", "01/02/2020", "", {}});
  AddParty(jones->Grantors(), "JONES BOB", "JONES", "BOB");
  AddParty(jones->Grantors(), "SMITH JOHN", "SMITH", "JOHN");
  TIndex* many = f.Add({"2", "DEED", "01/03/2020", "", {}});
  AddParty(many->Grantors(), "ADAMS AL", "ADAMS", "AL");
  AddParty(many->Grantors(), "BAKER BO", "BAKER", "BO");
  AddParty(many->Grantors(), "COOK CY", "COOK", "CY");
  AddParty(many->Grantees(), "DOE DI", "DOE", "DI");
  AddParty(many->Grantees(), "SMITHSON ED", "SMITHSON", "ED");
  f.Load();
  // With one line per row, record 1 takes two rows for its two grantors and record 2 takes three,
  // the longer of its three grantors and two grantees.
  ASSERT_EQ(f.grid.RowCount(), 1 + 2 + 3);

  f.frame.RemoveDuplicates();
  ASSERT_EQ(f.grid.RowCount(), 3);
  const int grantor = f.Col("Grantor");
  EXPECT_EQ(f.grid.Cell(grantor, f.RowOf("1")), "SMITH JOHN");
  // No grantor of record 2 matches SMITH, so its grantors keep their order.
  EXPECT_EQ(f.grid.Cell(grantor, f.RowOf("2")), "ADAMS AL");
  // The move stays in the record; the grantee that matched by grantor name went first too.
  EXPECT_EQ(jones->Grantors().Items(0)->Full(), "SMITH JOHN");
  // "SMITHSON" matches "SMITH", so a name need not be equal to the criteria value.
  EXPECT_EQ(many->Grantees().Items(0)->Full(), "SMITHSON ED");
  // 1 line left out of record 1, 2 of record 2.
  EXPECT_EQ(f.script.Texts(), (std::vector<std::string>{"3 duplicates removed."}));
  // One row is left for each record, so each row has a box. The bands start with green here,
  // unlike after a sort, and the last column is checked to show that the colour runs across the
  // row.
  for (int row = 1; row < f.grid.RowCount(); ++row) {
    EXPECT_TRUE(f.grid.HasCheckBox(0, row));
    EXPECT_EQ(f.grid.CellColor(f.grid.ColCount() - 1, row), row == 1 ? kGreen : 0xFFFFFFu);
  }
}

TEST(ResultsDuplicates, OneRecordWithThreeGrantorsAndTwoGranteesCountsTwo) {
  Fixture f;
  // The parties stand side by side in the rows, so three grantors and two grantees make three
  // lines, not five. One line stays and two are counted as removed, even though the fixture's cell
  // height lets several lines share a row.
  TIndex* record = f.Add({"1", "DEED", "", "", {"A", "B", "C"}});
  AddParty(record->Grantees(), "D");
  AddParty(record->Grantees(), "E");
  f.Load();
  f.frame.RemoveDuplicates();
  EXPECT_EQ(f.script.Texts(), (std::vector<std::string>{"2 duplicates removed."}));
  EXPECT_EQ(f.grid.RowCount(), 2);

  // A record of one line each removes nothing and says nothing.
  Fixture g;
  g.Add({"1", "DEED", "", "", {"A"}});
  g.Load();
  g.frame.RemoveDuplicates();
  EXPECT_TRUE(g.script.Texts().empty());
}

// Which entry of the sub-list comes first, by search type.
TEST(ResultsDuplicates, MatchingEntryMovesFirstBySearchType) {
  struct Case {
    const char* type;
    const char* wanted;  // criteria value of the field compared
    std::string first;   // the record's first land (or related) after the move
  };
  // With LOT and "7" the lots are "5", "17" and "7": the first that contains the value wins, so
  // "17" moves up and the exact "7" does not. "oak" finds "OAK RIDGE", so letter case is ignored
  // for the legal text.
  const Case cases[] = {
      {"LOT", "7", "second"},  // "17" holds "7"
      {"LOT", " ", "first"},   // a blank criteria value matches the first
      {"SECTION", "4", "third"},       {"LEGAL", "oak", "third"},
      {"RELATED", "77-1", "rel 77-1"}, {"BOOK", "7", "first"},  // other search types move nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.wanted);
    Fixture f;
    f.set.Criteria()->SearchType() = c.type;
    TIndex* wanted = f.set.Criteria()->Indexes().NewItem();
    TLand* wantedLand = wanted->Lands().NewItem();
    const std::string type = c.type;
    // BOOK fills in the lot as well. Its "7" would match the second land, so the unchanged order
    // shows that the search type decides and not the criteria values.
    if (type == "LOT" || type == "BOOK") wantedLand->Lots() = c.wanted;
    if (type == "SECTION") wantedLand->Sections() = c.wanted;
    if (type == "LEGAL") wantedLand->Subdivision() = c.wanted;
    // The related entry exists in each case and stays empty unless the type is RELATED.
    wanted->Relateds().NewItem()->RDocNo() = type == "RELATED" ? c.wanted : "";

    TIndex* record = f.Add({"1", "DEED"});
    // The comment marks each land's original place, so the test can tell which one came first
    // after the move.
    auto addLand = [&](const char* lots, const char* sections, const char* subdivision,
                       const char* comment) {
      TLand* land = record->Lands().NewItem();
      land->Lots() = lots;
      land->Sections() = sections;
      land->Subdivision() = subdivision;
      land->LandComment() = comment;
    };
    addLand("5", "3", "PINE", "first");
    addLand("17", "12", "ELM", "second");
    addLand("7", "4", "OAK RIDGE", "third");
    for (const char* docNo : {"55-2", "77-1"}) record->Relateds().NewItem()->RDocNo() = docNo;
    // The set is handed to the frame directly, without Load, because MoveMatchingFirst works on
    // the record and needs only the criteria, not a filled grid.
    f.frame.SearchSet = &f.set;
    f.frame.MoveMatchingFirst(*record);
    const std::string first = type == "RELATED" ? "rel " + record->Relateds().Items(0)->RDocNo()
                                                : record->Lands().Items(0)->LandComment();
    EXPECT_EQ(first, c.first);
  }
}

}  // namespace
}  // namespace corvinel
