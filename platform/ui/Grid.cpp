/*
 * Keeps a grid's texts, colours and other cell settings in a table model and shows them in a table
 * view. Callers count rows from the heading: rows below FixedRows live in the columns, and the
 * rest map to model rows by subtracting FixedRows. A setter stores its value and then signals the
 * change, except between BeginUpdate and EndUpdate, where one reset at the end stands for all of
 * them. ColumnsChanged makes the view apply visibility, width limits and the sort arrow again. In
 * return the view gives the model the heading sizes, kept in a table that all grids share.
 */
#include "platform/ui/Grid.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPolygon>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>
#include <optional>

#include "platform/rtl/Exception.h"
#include "platform/ui/CachingStyle.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"

namespace corvinel::ui {

TUiGridModel::TUiGridModel(QObject* Parent) : QAbstractTableModel(Parent) {}
TUiGridModel::~TUiGridModel() = default;

// ---- shape ----

void TUiGridModel::BeginUpdate() {
  // Calls nest, and the setters stay quiet until the last EndUpdate. Only the outermost call
  // clears ResetPending.
  if (UpdateDepth++ == 0) ResetPending = false;
}

void TUiGridModel::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the depth never falls below zero.
  if (UpdateDepth == 0) return;
  if (--UpdateDepth == 0) {
    // Nothing was announced while the update was open, so the views must reread everything.
    // UpdateDepth is already 0 here, so handlers of these signals may change the grid and be
    // heard. With two open updates, the first EndUpdate takes the depth from 2 to 1 and signals
    // nothing.
    beginResetModel();
    endResetModel();
    ResetPending = false;
    emit ColumnsChanged();
  }
}

void TUiGridModel::SetColCount(int Count) {
  if (Count < 0) throw Exception("Invalid column count " + std::to_string(Count));
  if (Count == ColCount()) return;
  if (!Updating()) beginResetModel();
  Columns.resize(static_cast<std::size_t>(Count));
  // Content of the dropped columns is removed from each row, or it would come back when the count
  // grows again. Rows with fewer texts need nothing when columns are added: a text that was not
  // stored reads as empty.
  for (TRow& row : Rows) {
    if (row.Texts.size() > Columns.size()) row.Texts.Truncate(Columns.size());
    std::erase_if(row.Extras, [Count](const TCellExtra& e) { return e.Col >= Count; });
  }
  if (SortCol >= Count) SortCol = -1;
  if (!Updating()) {
    endResetModel();
    emit ColumnsChanged();
  }
}

void TUiGridModel::SetRowCount(int Count) {
  // Count includes the heading, which cannot be removed: a smaller count leaves a grid with no
  // records.
  if (Count < FixedRows) Count = FixedRows;
  int records = Count - FixedRows;
  int old = static_cast<int>(Rows.size());
  if (records == old) return;
  if (Updating()) {
    Rows.resize(static_cast<std::size_t>(records));
  } else if (records > old) {
    // Qt wants the range announced before the rows change, with both ends included. Growing from 3
    // records to 5 announces 3 to 4, and shrinking from 5 to 3 announces the same range as
    // removed.
    beginInsertRows({}, old, records - 1);
    Rows.resize(static_cast<std::size_t>(records));
    endInsertRows();
  } else {
    beginRemoveRows({}, records, old - 1);
    Rows.resize(static_cast<std::size_t>(records));
    endRemoveRows();
  }
}

// ---- columns ----

const TGridColumn& TUiGridModel::Column(int Col) const {
  if (Col < 0 || Col >= ColCount())
    throw Exception("Grid column index out of bounds (" + std::to_string(Col) + ")");
  return Columns[static_cast<std::size_t>(Col)];
}

// Changes the stored column in place through Edit. What Edit touched is not known, so the heading,
// the column's cells and the column layout are all announced. An index that is out of bounds
// throws before Edit is called.
void TUiGridModel::EditColumn(int Col, const std::function<void(TGridColumn&)>& Edit) {
  Column(Col);  // bounds
  Edit(Columns[static_cast<std::size_t>(Col)]);
  if (!Updating()) {
    emit headerDataChanged(Qt::Horizontal, Col, Col);
    if (!Rows.empty()) emit dataChanged(index(0, Col), index(rowCount() - 1, Col));
    emit ColumnsChanged();
  }
}

void TUiGridModel::SetColumnVisible(int Col, bool Visible) {
  EditColumn(Col, [Visible](TGridColumn& c) { c.Visible = Visible; });
}

// ---- cells ----

void TUiGridModel::CheckCell(int Col, int Row) const {
  if (Col < 0 || Col >= ColCount() || Row < 0 || Row >= RowCount())
    throw Exception("Grid index out of bounds (" + std::to_string(Col) + ", " +
                    std::to_string(Row) + ")");
}

// Checks nothing itself: callers run CheckCell and rule out the heading first, as a heading row
// would give a negative index.
TUiGridModel::TRow& TUiGridModel::RowAt(int Row) {
  return Rows[static_cast<std::size_t>(Row - FixedRows)];
}

// Gives null for the heading as well as for a row out of range, so getters can treat both as
// having no settings of their own.
const TUiGridModel::TRow* TUiGridModel::FindRow(int Row) const {
  if (Row < FixedRows || Row >= RowCount()) return nullptr;
  return &Rows[static_cast<std::size_t>(Row - FixedRows)];
}

// Finds the cell's settings or adds default ones. Extras stays sorted by column with one entry per
// column, which the binary search here and in FindExtra relies on: asking for column 3 in a row
// with entries for 1 and 4 inserts between them. The reference holds only until the row's Extras
// changes again.
TUiGridModel::TCellExtra& TUiGridModel::Extra(int Col, int Row) {
  CheckCell(Col, Row);
  if (Row < FixedRows) throw Exception("The heading row has no cell settings");
  auto& extras = RowAt(Row).Extras;
  auto it = std::lower_bound(extras.begin(), extras.end(), Col,
                             [](const TCellExtra& e, int c) { return e.Col < c; });
  if (it == extras.end() || it->Col != Col) {
    it = extras.insert(it, TCellExtra{});
    it->Col = Col;
  }
  return *it;
}

// The reading counterpart of Extra: it adds no entry, so looking at a cell that has no settings
// costs no memory.
const TUiGridModel::TCellExtra* TUiGridModel::FindExtra(int Col, int Row) const {
  const TRow* row = FindRow(Row);
  if (!row) return nullptr;
  auto it = std::lower_bound(row->Extras.begin(), row->Extras.end(), Col,
                             [](const TCellExtra& e, int c) { return e.Col < c; });
  return it != row->Extras.end() && it->Col == Col ? &*it : nullptr;
}

void TUiGridModel::CellChanged(int Col, int Row, int Role) {
  // The heading has no model index; its changes go out through headerDataChanged instead.
  if (Updating() || Row < FixedRows) return;
  QModelIndex at = index(Row - FixedRows, Col);
  emit dataChanged(at, at, {Role});
}

// Data holds the row's texts back to back, and Ends[c] is the offset just past text c, which is
// also where the next one starts. The texts "ab", "" and "cde" give Data "abcde" and Ends 2, 2, 5.
// Ends may be shorter than the number of columns.
void TUiGridModel::TRowTexts::Set(std::size_t Col, std::string_view Text) {
  const std::size_t start = Col == 0 ? 0 : Col <= Ends.size() ? Ends[Col - 1] : Data.size();
  const std::size_t end = Col < Ends.size() ? Ends[Col] : start;
  // The offsets are 32 bits wide, so the size the row would have after the change must fit in
  // them. The check comes before any change, so a refused text leaves the row as it was.
  if (Data.size() - (end - start) + Text.size() > UINT32_MAX)
    throw Exception("Grid row text too long (" + std::to_string(Text.size()) + " bytes)");
  // With Ends holding just 2 and a text for column 3, Ends first grows to 2, 2, 2, and the new end
  // is added after them.
  if (Col >= Ends.size()) {
    // Texts never set before this one are empty; this one goes at the end.
    Ends.resize(Col, static_cast<std::uint32_t>(Data.size()));
    Data.append(Text);
    Ends.push_back(static_cast<std::uint32_t>(Data.size()));
    return;
  }
  Data.replace(start, end - start, Text);
  // Texts from Col on move by the difference in length. Replacing the empty middle text of "ab",
  // "", "cde" by "xy" turns Ends 2, 2, 5 into 2, 4, 7. When a text gets shorter, the unsigned
  // difference wraps and adding it wraps back: a shift of 4294967294 takes 5 to 3.
  const auto shift = static_cast<std::uint32_t>(Text.size() - (end - start));  // wraps as it must
  for (std::size_t c = Col; c < Ends.size(); ++c) Ends[c] += shift;
}

void TUiGridModel::TRowTexts::Truncate(std::size_t Count) {
  if (Count >= Ends.size()) return;
  // The last text kept ends where the bytes are cut. Data must be cut first, while Ends still
  // holds that offset.
  Data.resize(Count == 0 ? 0 : Ends[Count - 1]);
  Ends.resize(Count);
}

std::string TUiGridModel::Cell(int Col, int Row) const {
  CheckCell(Col, Row);
  if (Row < FixedRows) return Columns[static_cast<std::size_t>(Col)].Caption;
  std::string made;
  const std::string_view text =
      CellView(Rows[static_cast<std::size_t>(Row - FixedRows)], Col, Row, made);
  // CellView fills made only when it asked the text source. When made is empty, text is either the
  // stored text or empty itself, so copying it is right in both cases.
  return made.empty() ? std::string(text) : made;
}

void TUiGridModel::SetCell(int Col, int Row, std::string Text) {
  CheckCell(Col, Row);
  if (Row < FixedRows) {
    Columns[static_cast<std::size_t>(Col)].Caption = std::move(Text);
    if (!Updating()) emit headerDataChanged(Qt::Horizontal, Col, Col);
    return;
  }
  TRow& row = RowAt(Row);
  // The first text of a row reserves room for all columns, so that filling the row cell by cell
  // does not grow the offsets again and again.
  if (row.Texts.size() == 0) row.Texts.Ends.reserve(Columns.size());
  row.Texts.Set(static_cast<std::size_t>(Col), Text);
  CellChanged(Col, Row, Qt::DisplayRole);
}

// Replaces all texts of a row at once, which saves moving the offsets for each cell. The new texts
// are built aside and moved in at the end, so an exception on the way leaves the old ones in
// place.
void TUiGridModel::SetRowTexts(int Row, const std::vector<std::string>& Texts) {
  CheckCell(0, Row);
  if (Row < FixedRows) throw Exception("SetRowTexts: the heading row takes captions");
  if (Texts.size() > Columns.size())
    throw Exception("SetRowTexts: " + std::to_string(Texts.size()) + " texts for " +
                    std::to_string(Columns.size()) + " columns");
  std::size_t bytes = 0;
  for (const std::string& text : Texts) bytes += text.size();
  if (bytes > UINT32_MAX)
    throw Exception("Grid row text too long (" + std::to_string(bytes) + " bytes)");
  TRowTexts texts;
  texts.Data.reserve(bytes);
  texts.Ends.reserve(Columns.size());
  for (const std::string& text : Texts) {
    texts.Data += text;
    texts.Ends.push_back(static_cast<std::uint32_t>(texts.Data.size()));
  }
  // Columns without a given text become empty: "a" and "bc" for four columns give the ends 1, 3,
  // 3, 3.
  texts.Ends.resize(Columns.size(), static_cast<std::uint32_t>(texts.Data.size()));
  RowAt(Row).Texts = std::move(texts);
  if (!Updating() && ColCount() > 0)
    emit dataChanged(index(Row - FixedRows, 0), index(Row - FixedRows, ColCount() - 1));
}

void TUiGridModel::SetTextSource(TTextSource TextSource) {
  // A new source can change the text of every cell that has none stored, so the whole model is
  // reset rather than single cells announced.
  if (!Updating()) beginResetModel();
  Source = std::move(TextSource);
  if (!Updating()) endResetModel();
}

TColor TUiGridModel::CellColor(int Col, int Row) const {
  CheckCell(Col, Row);
  const TCellExtra* extra = FindExtra(Col, Row);
  // The cell's own colour goes before the row's. A cell set to clNone shows the row's colour
  // again, and the heading gets clNone, as it has neither.
  if (extra && extra->Color != clNone) return extra->Color;
  const TRow* row = FindRow(Row);
  return row ? row->Color : clNone;
}

void TUiGridModel::SetCellColor(int Col, int Row, TColor Color) {
  Extra(Col, Row).Color = Color;
  CellChanged(Col, Row, Qt::BackgroundRole);
}

TColor TUiGridModel::RowColor(int Row) const {
  CheckCell(0, Row);
  const TRow* row = FindRow(Row);
  return row ? row->Color : clNone;
}

void TUiGridModel::SetRowColor(int Row, TColor Color) {
  CheckCell(0, Row);
  if (Row < FixedRows) throw Exception("The heading row has no colour of its own");
  TRow& row = RowAt(Row);
  row.Color = Color;
  // The row's new colour replaces the colours set on its cells before. To have a cell stand out,
  // colour the row first and the cell afterwards.
  for (TCellExtra& extra : row.Extras) extra.Color = clNone;
  if (!Updating())
    emit dataChanged(index(Row - FixedRows, 0), index(Row - FixedRows, ColCount() - 1),
                     {Qt::BackgroundRole});
}

TColor TUiGridModel::CellFontColor(int Col, int Row) const {
  CheckCell(Col, Row);
  if (Row < FixedRows) return Columns[static_cast<std::size_t>(Col)].HeadingFontColor;
  const TCellExtra* extra = FindExtra(Col, Row);
  if (extra && extra->FontColor != clNone) return extra->FontColor;
  // Without a colour of its own the cell takes its column's, which may be clNone too; data() then
  // gives none and the view's own text colour applies.
  return Columns[static_cast<std::size_t>(Col)].FontColor;
}

void TUiGridModel::SetCellFontColor(int Col, int Row, TColor Color) {
  CheckCell(Col, Row);
  if (Row < FixedRows) {
    Columns[static_cast<std::size_t>(Col)].HeadingFontColor = Color;
    HeadingChanged(Col);
    return;
  }
  Extra(Col, Row).FontColor = Color;
  CellChanged(Col, Row, Qt::ForegroundRole);
}

bool TUiGridModel::CellUnderline(int Col, int Row) const {
  CheckCell(Col, Row);
  if (Row < FixedRows) return Columns[static_cast<std::size_t>(Col)].HeadingUnderline;
  const TCellExtra* extra = FindExtra(Col, Row);
  return extra && extra->Underline;
}

void TUiGridModel::SetCellUnderline(int Col, int Row, bool Underline) {
  CheckCell(Col, Row);
  if (Row < FixedRows) {
    Columns[static_cast<std::size_t>(Col)].HeadingUnderline = Underline;
    HeadingChanged(Col);
    return;
  }
  Extra(Col, Row).Underline = Underline;
  CellChanged(Col, Row, Qt::FontRole);
}

void TUiGridModel::HeadingChanged(int Col) {
  if (!Updating()) emit headerDataChanged(Qt::Horizontal, Col, Col);
}

std::string TUiGridModel::CellHint(int Col, int Row) const {
  CheckCell(Col, Row);
  const TCellExtra* extra = FindExtra(Col, Row);
  return extra ? extra->Hint : std::string();
}

void TUiGridModel::SetCellHint(int Col, int Row, std::string Hint) {
  // Hints live in the cell settings, so setting one for a heading row throws, while CellHint gives
  // an empty string there.
  Extra(Col, Row).Hint = std::move(Hint);
  CellChanged(Col, Row, Qt::ToolTipRole);
}

std::intptr_t TUiGridModel::CellObject(int Col, int Row) const {
  CheckCell(Col, Row);
  const TCellExtra* extra = FindExtra(Col, Row);
  return extra ? extra->Object : 0;
}

void TUiGridModel::SetCellObject(int Col, int Row, std::intptr_t Object) {
  // No signal is sent, because data() gives the object under no role and nothing shown depends on
  // it.
  Extra(Col, Row).Object = Object;
}

int TUiGridModel::CellPicture(int Col, int Row) const {
  CheckCell(Col, Row);
  const TCellExtra* extra = FindExtra(Col, Row);
  return extra ? extra->Picture : -1;
}

void TUiGridModel::SetCellPicture(int Col, int Row, int Picture) {
  // Each negative number is stored as -1, no picture. A number past the end of the picture list is
  // kept: data() gives no picture for it until a longer list is set.
  Extra(Col, Row).Picture = Picture < 0 ? -1 : Picture;
  CellChanged(Col, Row, Qt::DecorationRole);
}

void TUiGridModel::SetPictures(QList<QPixmap> List) {
  PictureList = std::move(List);
  // The cells keep their picture numbers, but the same number may now mean another picture, so all
  // cells are announced.
  if (!Updating() && rowCount() > 0 && ColCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColCount() - 1), {Qt::DecorationRole});
}

bool TUiGridModel::HasCheckBox(int Col, int Row) const {
  CheckCell(Col, Row);
  const TCellExtra* extra = FindExtra(Col, Row);
  return extra && extra->Check != 0;
}

// Check is 0 for no box, 1 for an empty box and 2 for a ticked one. Giving a box to a cell that
// has one leaves its tick alone; taking the box away forgets the tick.
void TUiGridModel::SetCheckBox(int Col, int Row, bool Has) {
  TCellExtra& extra = Extra(Col, Row);
  if (!Has) extra.Check = 0;
  else if (extra.Check == 0) extra.Check = 1;
  CellChanged(Col, Row, Qt::CheckStateRole);
}

bool TUiGridModel::Checked(int Col, int Row) const {
  CheckCell(Col, Row);
  const TCellExtra* extra = FindExtra(Col, Row);
  return extra && extra->Check == 2;
}

void TUiGridModel::SetChecked(int Col, int Row, bool Ticked) {
  TCellExtra& extra = Extra(Col, Row);
  // This also gives a box to a cell that had none, even when Ticked is false.
  extra.Check = Ticked ? 2 : 1;
  CellChanged(Col, Row, Qt::CheckStateRole);
}

namespace {

// CR LF counts as one break, a lone CR or LF as one each, and a break at the end opens another
// line. So "a\r\nb" has 2 lines, "a\n\nb" has 3, "a\n" has 2 and an empty text has 1.
int LineCount(std::string_view Text) {
  if (Text.empty()) return 1;
  int lines = 1;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r') {
      ++lines;
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else if (Text[i] == '\n') {
      ++lines;
    }
  }
  return lines;
}

// CR LF and lone CR become the line feed Qt breaks lines at.
QString DisplayText(const std::string& Text) {
  std::string lines;
  lines.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r') {
      lines.push_back('\n');
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      lines.push_back(Text[i]);
    }
  }
  return ToQString(lines);
}

}  // namespace

Qt::Alignment ToAlignment(TGridAlign Align) {
  switch (Align) {
    case TGridAlign::Right: return Qt::AlignRight | Qt::AlignTop;
    case TGridAlign::Center: return Qt::AlignHCenter | Qt::AlignTop;
    case TGridAlign::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

// A stored text that is not empty wins; otherwise the source is asked, if there is one. The view
// returned points into the row or into Made, so it holds only until the row's texts change or Made
// is written again. Col must be a valid column, as it is not checked here.
std::string_view TUiGridModel::CellView(const TRow& Row, int Col, int GridRow,
                                        std::string& Made) const {
  if (static_cast<std::size_t>(Col) < Row.Texts.size()) {
    const std::string_view text = Row.Texts[static_cast<std::size_t>(Col)];
    if (!text.empty() || !Source) return text;
  }
  Made = Source ? Source(Col, GridRow) : std::string();
  return Made;
}

// Gives for each column up to Count pairs of line length in bytes and grid row, longest first,
// with one pair per row at most. Hidden columns get an empty list. Count must be at least 1, since
// the shortest pair kept is read once the list is full.
std::vector<TUiGridModel::TLongestLines> TUiGridModel::LongestLines(std::size_t Count) const {
  std::vector<TLongestLines> result(Columns.size());
  std::string made;
  // Row by row: each row's texts are read once, not once per column.
  for (std::size_t r = 0; r < Rows.size(); ++r) {
    const int gridRow = static_cast<int>(r) + FixedRows;
    for (std::size_t c = 0; c < Columns.size(); ++c) {
      if (!Columns[c].Visible) continue;
      const std::string_view text = CellView(Rows[r], static_cast<int>(c), gridRow, made);
      // A byte loop: find_first_of looks each byte up in the set of breaks with a call.
      std::size_t most = 0, line = 0;
      for (const char ch : text) {
        if (ch == '\r' || ch == '\n') {
          most = std::max(most, line);
          line = 0;
        } else {
          ++line;
        }
      }
      most = std::max(most, line);
      TLongestLines& longest = result[c];
      // A full list takes a row only if its line is longer than the shortest one kept. With Count
      // 2 and lengths 5 and 3, a line of 4 gives 5 and 4, and another line of 4 changes nothing.
      if (longest.size() < Count || most > longest.back().first) {
        longest.emplace_back(most, gridRow);
        std::sort(longest.begin(), longest.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        if (longest.size() > Count) longest.pop_back();
      }
    }
  }
  return result;
}

int TUiGridModel::CellLines(int Col, int Row) const {
  CheckCell(Col, Row);
  // Count in the stored text where there is one: no copy per cell when fitting 10,000 rows.
  if (const TRow* row = FindRow(Row); row && static_cast<std::size_t>(Col) < row->Texts.size()) {
    const std::string_view text = row->Texts[static_cast<std::size_t>(Col)];
    if (!text.empty() || !Source) return LineCount(text);
  }
  // Captions and texts made by the source are counted here, from a copy.
  return LineCount(Cell(Col, Row));
}

int TUiGridModel::RowLines(int Row) const {
  CheckCell(0, Row);
  const TRow* row = FindRow(Row);
  // A row is at least one line high, even with no visible column. Lines in hidden columns do not
  // count, as they would make the row taller than what is seen.
  int most = 1;
  std::string made;
  for (int c = 0; c < ColCount(); ++c) {
    if (!Columns[static_cast<std::size_t>(c)].Visible) continue;
    most = std::max(most, row ? LineCount(CellView(*row, c, Row, made)) : CellLines(c, Row));
  }
  return most;
}

// ---- sorting ----

void TUiGridModel::Sort(int Col, bool Descending, const TCompareCells& Compare) {
  if (Col < 0 || Col >= ColCount())
    throw Exception("Grid sort column out of bounds (" + std::to_string(Col) + ")");
  SortCol = Col;
  SortDesc = Descending;
  std::vector<int> order(Rows.size());
  std::iota(order.begin(), order.end(), 0);
  auto compare = [&](int a, int b) -> int {
    int ga = a + FixedRows, gb = b + FixedRows;
    int result = Compare ? Compare(Col, ga, gb) : Cell(Col, ga).compare(Cell(Col, gb));
    // Descending turns the sign of the comparison instead of reversing the sorted list, which
    // would also turn round the rows that compare equal.
    if (result == 0) return 0;
    return Descending ? -result : result;
  };
  // Stable: rows that compare equal (the rows of one record) keep their order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
  // Views save their selection and current cell as persistent indexes when they hear this, so it
  // must come before the indexes are read and before a row moves.
  if (!Updating()) emit layoutAboutToBeChanged();
  QModelIndexList before = Updating() ? QModelIndexList() : persistentIndexList();
  // This is the inverse of order, from old place to new. With order 2, 0, 1 the old row 2 comes
  // first, so newPlace is 1, 2, 0, and an index on old row 0 moves to row 1.
  std::vector<int> newPlace(Rows.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    newPlace[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
  std::vector<TRow> sorted;
  sorted.reserve(Rows.size());
  for (int from : order) sorted.push_back(std::move(Rows[static_cast<std::size_t>(from)]));
  Rows = std::move(sorted);
  if (!Updating()) {
    QModelIndexList after;
    for (const QModelIndex& at : before)
      after.push_back(index(newPlace[static_cast<std::size_t>(at.row())], at.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
  }
  // Called at the end, when the rows are in their new places, and also while an update is open.
  if (OnEndSort) OnEndSort();
}

void TUiGridModel::ClearSort(bool Descending) {
  // The rows stay in their present order. ColumnsChanged makes the view take the sort arrow away.
  SortCol = -1;
  SortDesc = Descending;
  if (!Updating()) emit ColumnsChanged();
}

// ---- the model interface ----

int TUiGridModel::rowCount(const QModelIndex& Parent) const {
  // Qt asks for the children of a cell with a valid parent; a table's cells have none.
  return Parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TUiGridModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : ColCount();
}

QVariant TUiGridModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= rowCount() || Index.column() >= ColCount()) return {};
  int col = Index.column();
  int row = Index.row() + FixedRows;
  const TGridColumn& column = Columns[static_cast<std::size_t>(col)];
  switch (Role) {
    case Qt::DisplayRole:
    // The editor starts from the same text as is shown. Its line breaks are already line feeds, so
    // an edit stores the text with line feeds in place of CR LF.
    case Qt::EditRole: return DisplayText(Cell(col, row));
    case Qt::TextAlignmentRole: return QVariant::fromValue(ToAlignment(column.Alignment));
    case Qt::BackgroundRole: {
      TColor color = CellColor(col, row);
      return color == clNone ? QVariant() : QVariant(ToQColor(color));
    }
    case Qt::ForegroundRole: {
      TColor color = CellFontColor(col, row);
      return color == clNone ? QVariant() : QVariant(ToQColor(color));
    }
    case Qt::ToolTipRole: {
      const TCellExtra* extra = FindExtra(col, row);
      return extra && !extra->Hint.empty() ? QVariant(ToQString(extra->Hint)) : QVariant();
    }
    case Qt::FontRole: {
      const TCellExtra* extra = FindExtra(col, row);
      if (!extra || !extra->Underline) return {};
      // Only the underline is set on this font, so the delegate takes family, size and the rest
      // from the view's font.
      QFont font;
      font.setUnderline(true);
      return font;
    }
    case Qt::DecorationRole: {
      const TCellExtra* extra = FindExtra(col, row);
      if (!extra || extra->Picture < 0 || extra->Picture >= PictureList.size()) return {};
      return PictureList[extra->Picture];
    }
    case Qt::CheckStateRole: {
      // A box shows only when the column allows boxes and the cell has one. Turning the column's
      // setting off hides the boxes but keeps their state.
      if (!column.CheckBoxes) return {};
      const TCellExtra* extra = FindExtra(col, row);
      if (!extra || extra->Check == 0) return {};
      return extra->Check == 2 ? Qt::Checked : Qt::Unchecked;
    }
    default: return {};
  }
}

// The way in for changes made in the view. False tells the view that the change was refused, as
// for a cell without a check box or a read-only column.
bool TUiGridModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  if (!Index.isValid() || Index.row() >= rowCount() || Index.column() >= ColCount()) return false;
  int col = Index.column();
  int row = Index.row() + FixedRows;
  if (Role == Qt::CheckStateRole) {
    if (!Columns[static_cast<std::size_t>(col)].CheckBoxes || !HasCheckBox(col, row)) return false;
    bool ticked = Value.value<Qt::CheckState>() == Qt::Checked;
    SetChecked(col, row, ticked);
    // The new state is stored before the handler runs, so the handler can read it from the grid.
    // SetChecked called by the program does not come here and raises no event.
    if (OnCheckBoxChanged) Guard([&] { OnCheckBoxChanged(col, row, ticked); });
    return true;
  }
  if (Role == Qt::EditRole && !Columns[static_cast<std::size_t>(col)].ReadOnly) {
    SetCell(col, row, FromQString(Value.toString()));
    return true;
  }
  return false;
}

QVariant TUiGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Section < 0 || Section >= ColCount())
    return QAbstractTableModel::headerData(Section, Orientation, Role);
  const TGridColumn& column = Columns[static_cast<std::size_t>(Section)];
  if (Role == Qt::DisplayRole) return ToQString(column.Caption);
  if (Role == Qt::ForegroundRole && column.HeadingFontColor != clNone)
    return QBrush(ToQColor(column.HeadingFontColor));
  if (Role == Qt::FontRole && column.HeadingUnderline) {
    QFont font;
    font.setUnderline(true);
    return font;
  }
  // HeadingSize may give an empty value, which leaves the measuring to the header itself.
  if (Role == Qt::SizeHintRole && HeadingSize) return HeadingSize(Section);
  return {};
}

Qt::ItemFlags TUiGridModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TGridColumn& column = Columns[static_cast<std::size_t>(Index.column())];
  // Without this flag the view does not let the user tick the box, so cells lacking one do not get
  // it.
  if (column.CheckBoxes && HasCheckBox(Index.column(), Index.row() + FixedRows))
    result |= Qt::ItemIsUserCheckable;
  if (!column.ReadOnly) result |= Qt::ItemIsEditable;
  return result;
}

// ---- the view ----

namespace {

// The header's measure of one heading (protected in QHeaderView), which both its sizeHint and
// its sectionSizeHint take; the grid's model gives it as the SizeHintRole once measured.
struct THeaderMeasure : QHeaderView {
  using QHeaderView::sectionSizeFromContents;
};

// Draws a cell as the style does, except that in a column with PictureCentered its picture
// stands in the middle of the cell instead of before the text, and that a grid whose
// ShowSelection is off draws no selection or focus.
class TGridDelegate : public QStyledItemDelegate {
 public:
  TGridDelegate(const TUiGrid& Owner, const TUiGridModel& Model, QObject* Parent)
      : QStyledItemDelegate(Parent), View(Owner), Grid(Model) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Given,
             const QModelIndex& Index) const override {
    QStyleOptionViewItem plain = Given;
    // The flags are removed from a copy of the option. The selection itself is still there in the
    // view and only goes undrawn.
    if (!View.ShowSelection) plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const QStyleOptionViewItem& Option = plain;
    const QVariant picture = Index.data(Qt::DecorationRole);
    if (!picture.isValid() || Index.column() >= Grid.ColCount() ||
        !Grid.Column(Index.column()).PictureCentered) {
      QStyledItemDelegate::paint(Painter, Option, Index);
      return;
    }
    QStyleOptionViewItem option = Option;
    // This fills in text, font and colours from the model. The picture is then taken out again, so
    // that the style draws everything else and keeps no room for it beside the text.
    initStyleOption(&option, Index);
    option.features &= ~QStyleOptionViewItem::HasDecoration;
    option.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, widget);
    const QPixmap pixmap = picture.value<QPixmap>();
    // The size is in the painter's units: a pixmap 32 pixels wide with a device pixel ratio of 2
    // takes 16. In a cell 40 wide it then starts 12 from the left edge.
    const QSize size = pixmap.deviceIndependentSize().toSize();
    const QRect at(option.rect.left() + (option.rect.width() - size.width()) / 2,
                   option.rect.top() + (option.rect.height() - size.height()) / 2, size.width(),
                   size.height());
    Painter->drawPixmap(at, pixmap);
  }

 private:
  const TUiGrid& View;
  const TUiGridModel& Grid;
};

// The application's style, except that a grid with a colour of its own for the lines between
// cells draws them in it (the view takes that colour from its style), and that the headings'
// sort arrow shows the direction. Its headers and scroll bars are drawn through it too, for the
// caches of TCachingStyle.
class TGridStyle : public TCachingStyle {
 public:
  using TCachingStyle::TCachingStyle;

  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    if (Hint == SH_Table_GridLineColor)
      if (const auto* grid = qobject_cast<const TUiGrid*>(Widget))
        if (grid->CellColors().Lines.isValid())
          return static_cast<int>(grid->CellColors().Lines.rgba());
    // Grids without a valid line colour, and all other hints, get the base style's answer.
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }

  // The sort arrow, black, pointing up for an ascending sort and down for a descending one.
  // The header names an ascending sort SortDown, and styles differ on which way they draw it.
  void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(Option);
    if (Element != PE_IndicatorHeaderArrow || !header) {
      TCachingStyle::drawPrimitive(Element, Option, Painter, Widget);
      return;
    }
    if (header->sortIndicator == QStyleOptionHeader::None) return;
    const bool up = header->sortIndicator == QStyleOptionHeader::SortDown;
    const QRect area = Option->rect;
    // The width is at most 9 and at most twice the height, and is made odd so that the tip has a
    // middle column to stand on. An area of 8 by 8 gives a width of 9, a height of 5 and the tip 4
    // columns from the left.
    const int width = std::min({area.width(), 2 * area.height(), 9}) | 1;
    const int height = (width + 1) / 2;
    const int left = area.left() + (area.width() - width) / 2;
    const int top = area.top() + (area.height() - height) / 2;
    const int tip = up ? top : top + height - 1;
    const int base = up ? top + height - 1 : top;
    const QPolygon arrow(
        {QPoint(left, base), QPoint(left + width - 1, base), QPoint(left + width / 2, tip)});
    Painter->save();
    Painter->setRenderHint(QPainter::Antialiasing, false);
    Painter->setPen(Qt::black);
    Painter->setBrush(Qt::black);
    Painter->drawPolygon(arrow);
    Painter->restore();
  }
};

// One for all grids, as it asks each grid for its colour; it lives as long as the application.
QStyle* GridStyle() {
  // The application owns the style and deletes it; the pointer then becomes null, and a later call
  // makes a new one instead of returning a dead object.
  static QPointer<QStyle> style;
  if (!style) {
    style = new TGridStyle;
    style->setParent(qApp);
  }
  return style;
}

// What a heading's measure depends on besides the grids' style.
struct THeadingKey {
  QFont Font;
  bool Indicator = false;
  QString Caption;
  bool Underline = false;
  bool operator==(const THeadingKey& Other) const {
    return Indicator == Other.Indicator && Underline == Other.Underline &&
           Caption == Other.Caption && Font == Other.Font;
  }
};

// Covers the same members as operator==, as keys that compare equal must have equal hashes. A
// member added to one must be added to the other.
size_t qHash(const THeadingKey& Key, size_t Seed = 0) {
  return qHashMulti(Seed, Key.Font, Key.Indicator, Key.Caption, Key.Underline);
}

constexpr qsizetype kHeadingMeasuresKept = 4096;

QHash<THeadingKey, QSize>& HeadingMeasures() {
  static QHash<THeadingKey, QSize> measures;
  return measures;
}

}  // namespace

void TUiGrid::SetCellColors(const TCellColors& Colors) {
  CellColors_ = Colors;
  // Starting from the present palette keeps the other roles. A colour that is not valid leaves its
  // role as it is, so passing one does not undo a colour set earlier.
  QPalette cells = palette();
  const std::pair<QPalette::ColorRole, QColor> roles[] = {
      {QPalette::Window, Colors.Background},
      {QPalette::Base, Colors.Background},
      {QPalette::Highlight, Colors.Selection},
      {QPalette::HighlightedText, Colors.SelectedText}};
  for (const auto& [role, color] : roles)
    if (color.isValid()) cells.setBrush(role, color);
  setPalette(cells);
  // A palette reaches every child: the headers and scroll bars take the application's back,
  // all of it, so that neither the cells' colours nor those of the panes around reach them.
  for (QWidget* part : std::initializer_list<QWidget*>{
           horizontalHeader(), verticalHeader(), horizontalScrollBar(), verticalScrollBar()}) {
    QPalette own = QApplication::palette(part);
    // With every role marked as set on the part itself, a palette change in a parent no longer
    // overrides any of them.
    own.setResolveMask(~QPalette::ResolveMask{});
    part->setPalette(own);
  }
  // The grid itself changes style only when a line colour is given. It stays in that style
  // afterwards, where a line colour that is not valid falls back to the base style's.
  if (Colors.Lines.isValid() && style() != GridStyle()) setStyle(GridStyle());
}

TUiGrid::TUiGrid(QWidget* Parent) : QTableView(Parent), GridModel(new TUiGridModel(this)) {
  setModel(GridModel);
  setItemDelegate(new TGridDelegate(*this, *GridModel, this));
  setWordWrap(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Setting a style does not pass on its ownership, so all grids can share one. The parts are
  // given it one by one, because a style set on a widget by hand is not passed to its children.
  for (QWidget* part : std::initializer_list<QWidget*>{horizontalHeader(), verticalHeader(),
                                                       horizontalScrollBar(), verticalScrollBar()})
    part->setStyle(GridStyle());
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
  // The user cannot drag row heights; setRowHeight still works, as FitRowHeights needs.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setDefaultSectionSize(64);
  horizontalHeader()->setSectionsMovable(true);
  // Only a double-click sorts: a clickable header flips its sort arrow on every click.
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSortIndicatorShown(false);
  horizontalHeader()->setHighlightSections(false);
  Connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
          [this](int section) { HeadingDoubleClicked(section); });
  // Reached after EndUpdate, changes of the column count, column edits and ClearSort, so callers
  // need not apply the columns themselves.
  Connect(GridModel, &TUiGridModel::ColumnsChanged, this, [this] { ApplyColumns(); });
  GridModel->HeadingSize = [this](int Col) { return HeadingSize(Col); };
}

// The header may still ask its model while the view is taken apart.
TUiGrid::~TUiGrid() { GridModel->HeadingSize = nullptr; }

// A view that is not visible only notes that its layout is due, so filling a hidden grid does not
// lay it out at each change. showEvent makes up for it.
void TUiGrid::updateGeometries() {
  if (!isVisible()) {
    geometriesPending_ = true;
    return;
  }
  geometriesPending_ = false;
  QTableView::updateGeometries();
}

void TUiGrid::showEvent(QShowEvent* Event) {
  // Qt marks a widget visible before it sends the show event, so this call does the layout instead
  // of putting it off again.
  if (geometriesPending_) updateGeometries();
  QTableView::showEvent(Event);
}

// Answers the header's question for a heading's size from the measures kept, or measures it once
// and keeps it. An empty result means that the header must measure for itself.
QVariant TUiGrid::HeadingSize(int Col) const {
  // Asked again from within the measure: the header measures the heading itself.
  if (measuringHeading_ || Col < 0 || Col >= GridModel->ColCount()) return {};
  QHeaderView& header = *horizontalHeader();
  // Only the grids' own style lives as long as the measures kept.
  if (header.style() != GridStyle()) return {};
  const TGridColumn& column = GridModel->Column(Col);
  const THeadingKey key{header.font(), header.isSortIndicatorShown(), ToQString(column.Caption),
                        column.HeadingUnderline};
  QHash<THeadingKey, QSize>& kept = HeadingMeasures();
  if (const auto found = kept.constFind(key); found != kept.cend()) return *found;
  // The measure asks the model for the size hint, which leads back to this method. The flag makes
  // that inner call return empty; without it the two would call each other without end.
  measuringHeading_ = true;
  // The method is protected in QHeaderView. Named through THeaderMeasure, it gives a pointer to a
  // member of QHeaderView, which may be used on this header although it is no THeaderMeasure.
  const QSize size = (header.*&THeaderMeasure::sectionSizeFromContents)(Col);
  measuringHeading_ = false;
  // A full table is emptied as a whole; headings still in use are measured again when next asked
  // for.
  if (kept.size() >= kHeadingMeasuresKept) kept.clear();
  kept.insert(key, size);
  return size;
}

// Gives the header whose signals a caller should block while it resizes sections, or null for a
// visible grid, and a QSignalBlocker on null blocks nothing. A blocked header does not tell the
// view of new sizes, so the layout is marked as due for the next show.
QHeaderView* TUiGrid::HiddenResizes(QHeaderView& Header) {
  if (isVisible()) return nullptr;
  geometriesPending_ = true;
  return &Header;
}

void TUiGrid::ApplyColumns() {
  const TUiGridModel& grid = *GridModel;
  const QSignalBlocker quiet(HiddenResizes(*horizontalHeader()));
  const QSignalBlocker quietRows(HiddenResizes(*verticalHeader()));
  for (int c = 0; c < grid.ColCount(); ++c) {
    const TGridColumn& column = grid.Column(c);
    // This must come before the size is read: a hidden section has size 0, and showing it brings
    // back the width it had.
    setColumnHidden(c, !column.Visible);
    int width = horizontalHeader()->sectionSize(c);
    // The column's Width serves only a section with no size yet, so a width the user dragged is
    // kept within the limits. The maximum is applied last and wins: a minimum of 100 with a
    // maximum of 80 gives 80.
    if (width <= 0) width = column.Width;
    if (column.MinWidth > 0) width = std::max(width, column.MinWidth);
    if (column.MaxWidth > 0) width = std::min(width, column.MaxWidth);
    if (column.Visible && width != horizontalHeader()->sectionSize(c)) setColumnWidth(c, width);
  }
  // Setting the default height resizes every row: only when it changed, or fitted rows shrink.
  if (verticalHeader()->defaultSectionSize() != DefaultRowHeight)
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
  if (grid.SortColumn() >= 0) {
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(
        grid.SortColumn(), grid.SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  } else {
    horizontalHeader()->setSortIndicatorShown(false);
  }
}

// Sets each visible column to the widest of its heading and a few cells picked for their long
// lines, then applies the column's limits. Hidden columns keep their width.
void TUiGrid::FitColumnWidths() {
  const TUiGridModel& grid = *GridModel;
  QHeaderView& header = *horizontalHeader();
  const QSignalBlocker quiet(HiddenResizes(header));
  // Each heading measured once, as the header measures it: its width is the heading's size
  // hint (QHeaderView::sectionSizeHint) and the tallest is the header's height (sizeHint).
  const int sections = header.count();
  std::vector<std::optional<QSize>> headings(static_cast<std::size_t>(std::max(sections, 0)));
  const auto heading = [&](int Section) -> QSize {
    // Measured on first use and kept for this call, since both the height loops and the widths
    // below ask for the same headings.
    std::optional<QSize>& size = headings[static_cast<std::size_t>(Section)];
    if (!size) size = (header.*&THeaderMeasure::sectionSizeFromContents)(Section);
    return *size;
  };
  // Room for the sort indicator in every heading: a sort must not cut a caption short.
  int indicator = 0;
  // While the arrow is shown, the measured headings already include its room. Otherwise that room,
  // the header's height plus a margin, is added to each width below.
  if (!header.isSortIndicatorShown()) {
    // The header's height comes from the first and the last hundred headings shown.
    int tallest = 0, section = 0;
    for (int checked = 0; checked < 100 && section < sections; ++section) {
      if (header.isSectionHidden(section)) continue;
      ++checked;
      tallest = std::max(tallest, heading(section).height());
    }
    // Starts from the end and stops before the sections already seen. With 250 visible sections
    // the first loop takes 0 to 99 and this one 249 down to 150; with 120 it takes 119 down to
    // 100.
    for (int back = sections - 1, checked = 0;
         back >= std::max(section, sections - 100) && checked < 100; --back) {
      if (header.isSectionHidden(back)) continue;
      ++checked;
      tallest = std::max(tallest, heading(back).height());
    }
    QStyleOptionHeader headerOption;
    headerOption.initFrom(&header);
    indicator = tallest + style()->pixelMetric(QStyle::PM_HeaderMargin, &headerOption, &header);
  }
  const auto headingWidth = [&](int Section) {
    if (header.isSectionHidden(Section)) return 0;
    if (Section >= sections) return -1;
    return std::max(header.minimumSectionSize(),
                    std::min(header.maximumSectionSize(), heading(Section).width()));
  };
  // Measuring every cell costs too much for large grids: pick the longest lines by bytes and
  // measure their cells as the view draws them (margins, check box and picture included).
  constexpr std::size_t kMeasured = 8;
  const std::vector<TUiGridModel::TLongestLines> longestLines = grid.LongestLines(kMeasured);
  for (int c = 0; c < grid.ColCount(); ++c) {
    const TGridColumn& column = grid.Column(c);
    if (!column.Visible) continue;
    const TUiGridModel::TLongestLines& longest = longestLines[static_cast<std::size_t>(c)];
    int width = std::max(headingWidth(c) + indicator,
                         QFontMetrics(header.font()).horizontalAdvance(ToQString(column.Caption)) +
                             2 * TextBorder + 8);
    // Bytes only choose the candidates, as a line with more bytes can still be narrower. The width
    // comes from the view's own size hint for each chosen cell.
    for (const auto& [length, row] : longest)
      width =
          std::max(width, sizeHintForIndex(grid.index(row - TUiGridModel::FixedRows, c)).width() +
                              2 * TextBorder);
    if (column.CheckBoxes || !grid.Pictures().isEmpty()) width = std::max(width, 24);
    if (column.MinWidth > 0) width = std::max(width, column.MinWidth);
    if (column.MaxWidth > 0) width = std::min(width, column.MaxWidth);
    setColumnWidth(c, width);
  }
}

// Gives each row the height its lines need. It counts line breaks in the text only, so a line that
// wraps in a narrow column adds no height.
void TUiGrid::FitRowHeights() {
  const TUiGridModel& grid = *GridModel;
  int lineHeight = QFontMetrics(font()).lineSpacing();
  QHeaderView& header = *verticalHeader();
  const QSignalBlocker quiet(HiddenResizes(header));
  header.setDefaultSectionSize(DefaultRowHeight);
  // A header that paints places each resized row on the screen, which costs a pass over every
  // row above it: resize them all unseen, then paint once.
  const bool painting = header.updatesEnabled();
  header.setUpdatesEnabled(false);
  // The destructor restores painting on every way out, also when a text source throws while a
  // row's lines are counted. A header that was not painting before stays so.
  struct TRestore {
    QHeaderView& Header;
    bool Painting;
    ~TRestore() { Header.setUpdatesEnabled(Painting); }
  } restore{header, painting};
  for (int r = TUiGridModel::FixedRows; r < grid.RowCount(); ++r) {
    int lines = grid.RowLines(r);
    // With a line height of 15 and a border of 2, three lines take 49. A row of one line gets the
    // default height, which is also the least for taller ones.
    int height = lines > 1 ? std::max(DefaultRowHeight, lines * lineHeight + 2 * TextBorder)
                           : DefaultRowHeight;
    int section = r - TUiGridModel::FixedRows;
    if (verticalHeader()->sectionSize(section) != height) setRowHeight(section, height);
  }
}

// Counts the shown columns from the left in screen order, which differs from the column numbers
// once the user has moved headings. With the order 2, 0, 1 and column 0 hidden, column 1 is at
// position 1. A hidden or unknown column gives -1.
int TUiGrid::VisiblePosition(int Col) const {
  if (Col < 0 || Col >= GridModel->ColCount() || isColumnHidden(Col)) return -1;
  int position = 0;
  for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
    int logical = horizontalHeader()->logicalIndex(visual);
    if (logical == Col) return position;
    if (!isColumnHidden(logical)) ++position;
  }
  return -1;
}

// The inverse of VisiblePosition, skipping hidden columns in the same way; a position outside the
// shown columns gives -1.
int TUiGrid::ColumnAtVisiblePosition(int Position) const {
  int position = 0;
  for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
    int logical = horizontalHeader()->logicalIndex(visual);
    if (isColumnHidden(logical)) continue;
    if (position == Position) return logical;
    ++position;
  }
  return -1;
}

int TUiGrid::CurrentRow() const {
  QModelIndex current = currentIndex();
  // Gives 0 when no cell is current.
  return current.isValid() ? current.row() + TUiGridModel::FixedRows : 0;
}

void TUiGrid::SetCurrentRow(int Row) {
  int modelRow = Row - TUiGridModel::FixedRows;
  // The heading, or a row out of range, leaves the grid with no current cell instead of failing.
  if (modelRow < 0 || modelRow >= GridModel->rowCount()) {
    setCurrentIndex({});
    return;
  }
  // The current column is kept, so moving between rows does not scroll the view sideways to the
  // first one.
  int col = currentIndex().isValid() ? currentIndex().column() : 0;
  if (col >= GridModel->ColCount()) col = 0;
  setCurrentIndex(GridModel->index(modelRow, col));
}

std::pair<int, int> TUiGrid::CellAt(const QPoint& Pos) const {
  QModelIndex at = indexAt(Pos);
  // Off the rows the column is still reported, with row -1; beside the last column it is -1 as
  // well.
  if (!at.isValid()) return {columnAt(Pos.x()), -1};
  return {at.column(), at.row() + TUiGridModel::FixedRows};
}

void TUiGrid::HeadingDoubleClicked(int Section) {
  TUiGridModel& grid = *GridModel;
  if (Section < 0 || Section >= grid.ColCount()) return;
  // A second double-click on the sorted column turns the direction round; another column starts
  // ascending.
  bool descending = grid.SortColumn() == Section ? !grid.SortDescending() : false;
  grid.Sort(Section, descending, grid.OnCompareCells);
  // Sort announces the new row order but not ColumnsChanged, so the sort arrow is brought up to
  // date here.
  ApplyColumns();
}

}  // namespace corvinel::ui
