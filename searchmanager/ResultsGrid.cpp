/*
 * Keeps a rectangular store of cells with settings per column, and shows it in a table view
 * through a model that holds no data of its own. Direct writes to cells and columns send no
 * signal, so callers put them between BeginUpdate and EndUpdate; the outermost EndUpdate resets
 * the model and then applies widths and visibility. A tick by the user goes the other way: the
 * view calls setData, which writes the store and then raises CheckBoxChanged.
 */
#include "searchmanager/ResultsGrid.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPixmap>
#include <QString>
#include <unordered_map>

#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"

namespace corvinel {

namespace {

// Store texts are ANSI bytes, while fromStdString expects UTF-8, so the conversion has to come
// first.
QString ToQt(const std::string& s) { return QString::fromStdString(text::AnsiToUtf8(s)); }

// Red sits in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor FromBgr(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// Shows the grid's cell store: model row r is grid row r + 1; grid row 0 is the header.
class TResultsGridModel : public QAbstractTableModel {
 public:
  explicit TResultsGridModel(TResultsGrid& grid) : QAbstractTableModel(&grid), grid_(grid) {}

  int rowCount(const QModelIndex& parent) const override {
    // SetRowCount(0) leaves no heading row either, and size - 1 would then be -1. A valid parent
    // asks for children of a cell, which a table does not have.
    return parent.isValid() || grid_.rows_.empty() ? 0 : static_cast<int>(grid_.rows_.size()) - 1;
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : grid_.ColCount();
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const TGridCell& cell = grid_.Cell(index.column(), index.row() + 1);
    const TGridColumn& column = grid_.Column(index.column());
    switch (role) {
      case Qt::DisplayRole:
        return cell.Text.empty() ? QVariant() : QVariant(ToQt(cell.Text));
      case Qt::ToolTipRole:
        return cell.Hint.empty() ? QVariant() : QVariant(ToQt(cell.Hint));
      case Qt::CheckStateRole:
        // An invalid value draws no box at all, whereas Unchecked would draw an empty one.
        if (!cell.HasCheckBox) return {};
        return cell.Checked ? Qt::Checked : Qt::Unchecked;
      case Qt::BackgroundRole:
        return QBrush(FromBgr(cell.HasColor ? cell.Color : TResultsGrid::kGridColor));
      case Qt::ForegroundRole:
        return column.FontRed ? QBrush(Qt::red) : QBrush(Qt::black);
      case Qt::DecorationRole: {
        // Null for -1 and for an index beyond the loaded pictures, so such cells simply have no
        // decoration.
        const QPixmap* p = grid_.Picture(cell.Picture);
        return p ? QVariant(*p) : QVariant();
      }
      case Qt::TextAlignmentRole:
        return int((column.RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // The section test keeps Cell from throwing when the header asks for a column the store does
    // not have.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || grid_.rows_.empty() ||
        section >= grid_.ColCount())
      return {};
    return ToQt(grid_.Cell(section, 0).Text);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag the standard delegate ignores clicks on the box and setData is not
    // reached.
    if (grid_.Cell(index.column(), index.row() + 1).HasCheckBox) f |= Qt::ItemIsUserCheckable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    TGridCell& cell = grid_.Cell(index.column(), index.row() + 1);
    if (!cell.HasCheckBox) return false;
    // Stored before the signals go out, so a slot that reads the cell sees the new state.
    cell.Checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // Listeners get the store's row number: a tick in model row 0 is reported as row 1.
    emit grid_.CheckBoxChanged(index.column(), index.row() + 1, cell.Checked);
    return true;
  }

  // Called after the store has changed. A model reset also makes the view drop its selection and
  // current index.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  TResultsGrid& grid_;
};

TResultsGrid::TResultsGrid(QWidget* parent) : QTableView(parent) {
  setObjectName("grdResults");
  // The heading row exists from the start, so RowCount() is 1 while the model shows no records.
  rows_.resize(1);
  // The grid is the model's QObject parent and deletes it.
  model_ = new TResultsGridModel(*this);
  setModel(model_);
  setFrameShape(QFrame::NoFrame);
  setWordWrap(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
  verticalHeader()->setVisible(false);
  verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
  QFont f("MS Sans Serif");
  f.setPixelSize(13);
  setFont(f);
  setStyleSheet("QTableView { background: white; gridline-color: gray; "
                "selection-background-color: teal; selection-color: black; }");
  setVisible(false);
}

TResultsGrid::~TResultsGrid() = default;

void TResultsGrid::SetRowCount(int count) {
  if (count < 0) throw Exception("Grid index out of range");
  rows_.resize(static_cast<size_t>(count));
  // New rows start without cells; this gives them one per column and leaves the cells of kept rows
  // as they are.
  for (auto& row : rows_) row.resize(columns_.size());
  // With current row 7, a cut to 5 rows puts it back to 0.
  if (currentRow_ >= count) currentRow_ = 0;
  if (!Updating()) model_->Reset();
}

void TResultsGrid::SetColCount(int count) {
  if (count < 0) throw Exception("Grid index out of range");
  columns_.resize(static_cast<size_t>(count));
  for (auto& row : rows_) row.resize(columns_.size());
  if (!Updating()) {
    // The view must learn the new column count before SyncColumns can set widths on the new
    // columns.
    model_->Reset();
    SyncColumns();
  }
}

// The reference holds only until SetRowCount or SetColCount resizes the vectors.
TGridCell& TResultsGrid::Cell(int col, int row) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
    throw Exception("Grid index out of range");
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

const TGridCell& TResultsGrid::Cell(int col, int row) const {
  // Casting const away is harmless because the other overload only checks the range and indexes.
  return const_cast<TResultsGrid*>(this)->Cell(col, row);
}

TGridColumn& TResultsGrid::Column(int col) {
  if (col < 0 || col >= ColCount()) throw Exception("Grid index out of range");
  return columns_[static_cast<size_t>(col)];
}

const TGridColumn& TResultsGrid::Column(int col) const {
  return const_cast<TResultsGrid*>(this)->Column(col);
}

void TResultsGrid::BeginUpdate() {
  if (updateDepth_++ == 0) setUpdatesEnabled(false);
}

void TResultsGrid::EndUpdate() {
  // An unmatched call is ignored, so the depth does not go below zero.
  if (updateDepth_ == 0) return;
  if (--updateDepth_ == 0) {
    // Painting comes back last, so the view repaints once with the new rows and widths together.
    model_->Reset();
    SyncColumns();
    setUpdatesEnabled(true);
  }
}

void TResultsGrid::SyncColumns() {
  for (int c = 0; c < ColCount(); ++c) {
    const TGridColumn& column = columns_[static_cast<size_t>(c)];
    setColumnHidden(c, !column.Visible);
    // A hidden column's width waits in columns_ until a later call finds the column visible.
    if (column.Visible) setColumnWidth(c, column.Width);
  }
}

// Changes only the stored width; the view follows at the next SyncColumns. A widest text of 100
// pixels gives 108, or 90 if MaxWidth is 90.
void TResultsGrid::FitColumnWidth(int col) {
  TGridColumn& column = Column(col);
  const QFontMetrics metrics(font());
  int width = 0;
  // Column values repeat a lot; measure each distinct line once.
  std::unordered_map<std::string, int> measured;
  for (const auto& row : rows_) {
    const TGridCell& cell = row[static_cast<size_t>(col)];
    // Multi-line cells are as wide as their widest line.
    size_t start = 0;
    const std::string& s = cell.Text;
    // For "AB\r\nCDE" the pieces are "AB", an empty one between the two break characters, which is
    // skipped, and "CDE"; start then becomes 8, past the size of 7, and the loop ends.
    while (start <= s.size()) {
      size_t end = s.find_first_of("\r\n", start);
      if (end == std::string::npos) end = s.size();
      if (end > start) {
        auto [it, fresh] = measured.try_emplace(s.substr(start, end - start), 0);
        if (fresh) it->second = metrics.horizontalAdvance(ToQt(it->first));
        width = std::max(width, it->second);
      }
      start = end + 1;
    }
    if (cell.HasCheckBox || cell.Picture >= 0) width = std::max(width, 32);
  }
  width += 2 * 3 + 2;  // text border on both sides and the grid line
  if (column.MinWidth > 0) width = std::max(width, column.MinWidth);
  // Applied after the minimum, so the maximum wins if the two conflict.
  if (column.MaxWidth > 0) width = std::min(width, column.MaxWidth);
  column.Width = width;
}

void TResultsGrid::SetRow(int row) {
  if (row < 0 || row >= RowCount()) throw Exception("Grid index out of range");
  currentRow_ = row;
  // Row 0 is the header and has no model index. During an update only the stored number changes.
  if (row > 0 && !Updating()) setCurrentIndex(model_->index(row - 1, 0));
}

void TResultsGrid::SetPictures(std::vector<QPixmap> pictures) {
  pictures_ = std::move(pictures);
  // Pictures do not change the model's shape, so a repaint is enough.
  if (!Updating()) viewport()->update();
}

const QPixmap* TResultsGrid::Picture(int index) const {
  if (index < 0 || index >= static_cast<int>(pictures_.size())) return nullptr;
  // The pointer holds until SetPictures replaces the vector.
  return &pictures_[static_cast<size_t>(index)];
}

}  // namespace corvinel
