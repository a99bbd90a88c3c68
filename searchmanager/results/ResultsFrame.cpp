#include "searchmanager/results/ResultsFrame.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string_view>

#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/report/Report.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "searchmanager/results/FilterWindow.h"

namespace corvinel {

std::string ReportFolder;

namespace {

// A land comment's own line breaks show as " | " so that each land keeps one line of the cell.
// The record is left as loaded: a save must send the comment as the server gave it.
const int kLandCommentColumn = TIndex::ColumnIndex("Land.LandComment");

std::string LandCommentText(const TIndex& record) {
  std::string value;
  for (int l = 0; l < record.Lands().Count(); ++l) {
    if (l > 0) value += "\r\n";
    value += text::StringReplace(record.Lands().Items(l)->LandComment(), "\r\n", " | ");
  }
  return value;
}

// What is left of a value once trimmed is not empty: a byte above the blank (Trim's rule).
bool HasText(std::string_view value) {
  return std::any_of(value.begin(), value.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) > ' '; });
}

constexpr int kChangedColumn = 22;
constexpr const char* kHeading0 = "          ";

const std::array<const char*, 6> kKindNames = {"All",          "Selected", "Conveyances",
                                               "Encumbrances", "Special",  "Other"};

// Land columns keep their blank lines so one legal description stays on one line across columns.
const std::array<const char*, 24> kUntrimmedColumns = {
    "Land.PID",         "Land.Units",       "Land.Lots",           "Land.Blocks",
    "Land.Addition",    "Land.Subdivision", "Land.Sections",       "Land.Township",
    "Land.Range",       "Land.LandComment", "Land.PlatBookType",   "Land.PlatBookNo",
    "Land.PlatPageNo",  "Land.AbstractNo",  "Land.AbstractName",   "Land.Arbs",
    "Land.PreviousArb", "Land.Parcel",      "Land.PreviousParcel", "Land.Quarters",
    "Land.Action",      "Land.PlatDate",    "Land.LandType",       "Land.LandId"};

bool KeepsBlankLines(const std::string& name) {
  return std::any_of(kUntrimmedColumns.begin(), kUntrimmedColumns.end(),
                     [&](const char* n) { return text::SameText(name, n); });
}

// Trim's rule without a copy: bytes up to the blank leave both ends.
void TrimInPlace(std::string& value) {
  const auto blank = [](char ch) { return static_cast<unsigned char>(ch) <= ' '; };
  size_t end = value.size();
  while (end > 0 && blank(value[end - 1])) --end;
  size_t start = 0;
  while (start < end && blank(value[start])) ++start;
  value.erase(end);
  value.erase(0, start);
}

// The number of lines of a value that is already a cell text (lines joined by CR LF, no line
// break at its end: what splitting it into lines and joining them again gives), else -1.
int CellTextLines(std::string_view value) {
  if (value.empty()) return 0;
  int lines = 1;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\r' && value[i] != '\n') continue;
    if (value[i] != '\r' || i + 2 >= value.size() || value[i + 1] != '\n') return -1;
    ++lines;
    ++i;
  }
  return lines;
}

// Lines of a list as one cell text (no trailing line break).
std::string CellText(const rtl::TStringList& lines) {
  std::string s;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) s += "\r\n";
    s += lines[i];
  }
  return s;
}

std::string ComputeReportFolder() {
  std::string folder = (sys::HostProgramFolder() / "TempSL").string() + "/";
  try {
    sys::TRegistry reg(sys::TRootKey::LocalMachine);
    if (reg.OpenKeyReadOnly("SOFTWARE\\Velmor\\Corvinel\\Citrix") &&
        reg.ValueExists("UseProfile") &&
        text::UpperCase(text::Trim(reg.ReadString("UseProfile").substr(0, 256))) == "TRUE") {
      folder = text::Trim(sys::GetEnv("UserProfile"));
      if (folder.empty() || folder.back() != '/') folder += "/";
    }
  } catch (const Exception&) {
    // An unreadable registry leaves the program folder.
  }
  return folder;
}

// Stand-ins for the image lists: a document picture per icon id and the chain marker.
QPixmap DocumentPicture(int iconId) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setPen(Qt::black);
  painter.setBrush(QColor::fromHsv((iconId * 47) % 360, 90, 240));
  painter.drawRect(2, 1, 11, 13);
  painter.drawLine(4, 5, 11, 5);
  painter.drawLine(4, 8, 11, 8);
  return p;
}

QPixmap ChainMarker() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setPen(QPen(Qt::darkBlue, 2));
  painter.drawEllipse(1, 5, 8, 6);
  painter.drawEllipse(7, 5, 8, 6);
  return p;
}

}  // namespace

// ---- TResultFilter ----

TResultFilter::TResultFilter() {
  DocTypes.SetSorted(true);
  DocTypes.SetDuplicates(rtl::TDuplicates::dupIgnore);
}

bool TResultFilter::Passes(const TIndexRecord& index) const {
  switch (Kind) {
    case 0: return true;
    case 1: return index.Selected;
    case 2:
    case 3:
    case 4: {
      if (!OnClassify) return true;
      const uint8_t c = OnClassify(index.DocType());
      if (Kind == 2) return c == 1;
      if (Kind == 3) return c >= 2 && c <= 4;
      return c == 5;
    }
    case 5: {
      int i = 0;
      if (!DocTypes.Find(index.DocType(), i) || i >= DocTypes.Count() ||
          !text::SameText(DocTypes[i], index.DocType()))
        return false;
      return DocTypes.Objects(i) != nullptr;
    }
    default: return true;
  }
}

std::string TResultFilter::KindName() const {
  return Kind < kKindNames.size() ? kKindNames[Kind] : "";
}

bool TResultFilter::ChooseDocTypes() {
  TfrmFilter dialog;
  return dialog.Execute(*this);
}

rtl::TStringList StringsTok(rtl::TStringList& list, int count) {
  rtl::TStringList head;
  const int n = std::clamp(count, 0, list.Count());
  for (int i = 0; i < n; ++i) head.Add(list[i]);
  for (int i = 0; i < n; ++i) list.Delete(0);
  return head;
}

// ---- TfraSMResults ----

TfraSMResults::TfraSMResults(TSearchManagerClient* client, QWidget* parent)
    : QWidget(parent), client_(client) {
  setObjectName("fraSMResults");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel1_ = new QLabel(QStringLiteral("No Matches Found."), this);
  Panel1_->setObjectName("Panel1");
  Panel1_->setAlignment(Qt::AlignCenter);
  Panel1_->setAutoFillBackground(true);
  // Colours through palettes, not a style sheet: a sheet puts the panel, the grid and every
  // part of it under the style-sheet style, whose polish and paint cost much.
  QPalette white = Panel1_->palette();
  white.setBrush(QPalette::Window, Qt::white);
  Panel1_->setPalette(white);
  outer->addWidget(Panel1_);
  auto* inner = new QVBoxLayout(Panel1_);
  inner->setContentsMargins(0, 0, 0, 0);
  grdResults_ = new ui::TUiGrid(Panel1_);
  grdResults_->setObjectName("grdResults");
  grdResults_->setFrameShape(QFrame::NoFrame);
  grdResults_->setSelectionBehavior(QAbstractItemView::SelectItems);
  QFont font("MS Sans Serif");
  font.setPixelSize(13);
  grdResults_->setFont(font);
  grdResults_->SetCellColors({.Background = Qt::white,
                              .Lines = QColor(0x80, 0x80, 0x80),      // gray
                              .Selection = QColor(0x00, 0x80, 0x80),  // teal
                              .SelectedText = Qt::black});
  // The headings show in the application's font; the cells' font would reach them from the grid.
  QFont headings = QApplication::font(grdResults_->horizontalHeader());
  headings.setResolveMask(QFont::AllPropertiesResolved);
  grdResults_->horizontalHeader()->setFont(headings);
  grdResults_->setVisible(false);
  inner->addWidget(grdResults_);
  BuildResultMenus();
  BuildSortAndTags();
  ReportFolder = ComputeReportFolder();
}

TfraSMResults::~TfraSMResults() = default;

void TfraSMResults::ApplyClientSettings() {
  if (!client_) return;
  rtl::TStringList& s = client_->GetSettings();
  MaxCellHeight = StrToIntLoose(s.Values("MaxCellHeight"));
  BaseRepLegal = TextToBool(s.Values("BaseRepLegal"));
  BaseRepParty = TextToBool(s.Values("BaseRepParty"));
  BaseRepRecording = TextToBool(s.Values("BaseRepRecording"));
  BaseRepUserFields = TextToBool(s.Values("BaseRepUserFields"));
  BaseRepAddress = TextToBool(s.Values("BaseRepAddress"));
  BaseRepDoNotShade = TextToBool(s.Values("BaseRepDoNotShade"));
  County = client_->County;
  SpareText = client_->SpareText;
}

void TfraSMResults::SetPanelCaption(const std::string& caption) {
  Panel1_->setText(QString::fromStdString(text::AnsiToUtf8(caption)));
}

std::string TfraSMResults::PanelCaption() const {
  return text::Utf8ToAnsi(Panel1_->text().toStdString());
}

bool TfraSMResults::GridShown() const { return !grdResults_->isHidden(); }

TIndex* TfraSMResults::RecordAtRow(int row) const {
  const ui::TUiGridModel& grid = grdResults_->Grid();
  if (!SearchSet || row <= 0 || row >= grid.RowCount() || grid.ColCount() == 0) return nullptr;
  const intptr_t i = grid.CellObject(0, row) - 1;
  if (i < 0 || i >= SearchSet->Indexes().Count()) return nullptr;
  return SearchSet->Indexes().Items(static_cast<int>(i));
}

TIndex* TfraSMResults::SelectedRecord() const { return RecordAtRow(grdResults_->CurrentRow()); }

void TfraSMResults::LoadSearchSet(TSearchSet* set, bool selectedOnly) {
  SearchSet = set;
  grdResults_->Grid().SetRowCount(1);
  grdResults_->setVisible(false);
  if (!Layout) return;
  FirstLayoutColumn = Layout->IconLinks().Count() + 1;
  if (!set) return;

  Filter.DocTypes.Clear();
  // Records of one kind tend to follow each other: a type just added is there already.
  const std::string* added = nullptr;
  for (int i = 0; i < set->Indexes().Count(); ++i) {
    const std::string& docType = set->Indexes().Items(i)->DocType();
    if (added && *added == docType) continue;
    Filter.DocTypes.Add(docType);
    added = &docType;
  }
  if (selectedOnly) Filter.Kind = 1;
  const TSearchOptions* options = set->Criteria() ? set->Criteria()->SearchOptions() : nullptr;
  if (options) {
    const std::string& docTypes = options->DocTypes();
    if (docTypes == "CONVEYANCES") Filter.Kind = 2;
    else if (docTypes == "ENCUMBRANCES") Filter.Kind = 3;
    else if (docTypes == "ALL") Filter.Kind = 0;
  }

  SortEntryColumn = -1;
  SortEntries.Clear();
  const bool linked = !options || StrToIntLoose(options->UseAR()) != 3;
  ChainRoots = set->Indexes().RelatedChains(linked ? 1 : 0);

  BuildColumns();
  ApplyDefaultSortEntries();
  FillRows();
  StampSearchSet(client_, Layout, set);
}

void TfraSMResults::StampSearchSet(TSearchManagerClient* client, const TLayout* layout,
                                   TSearchSet* set) {
  if (client && layout && set && set->Criteria()) client->ApplyPrinterSettings(*set->Criteria());
}

void TfraSMResults::BuildColumns() {
  ui::TUiGridModel& grid = grdResults_->Grid();
  ClearHover();
  grid.BeginUpdate();
  const TColumns& columns = Layout->Columns();
  grid.SetColCount(columns.Count() + FirstLayoutColumn);
  for (int c = 0; c < grid.ColCount(); ++c)
    grid.EditColumn(c, [](ui::TGridColumn& column) { column = {}; });

  grid.EditColumn(0, [](ui::TGridColumn& check) {
    check.Caption = kHeading0;
    check.CheckBoxes = true;
    check.CanDrag = false;
  });
  for (int c = 1; c < FirstLayoutColumn; ++c)
    grid.EditColumn(c, [](ui::TGridColumn& icon) {
      icon.CanDrag = false;
      icon.PictureCentered = true;
    });
  for (int i = 0; i < columns.Count(); ++i) {
    TColumn& layoutColumn = *columns.Items(i);
    layoutColumn.ResolveColumnIndex();
    const TDataFieldDef def = TIndex::ColumnDef(layoutColumn.ColumnIndex);
    grid.EditColumn(i + FirstLayoutColumn, [&](ui::TGridColumn& column) {
      column.Caption = layoutColumn.Caption();
      column.HeadingObject = &layoutColumn;
      column.Visible = TextToBool(layoutColumn.Visible());
      const bool numeric =
          def.DataType == dftMoney || def.DataType == dftNumberText || def.DataType == dftInteger;
      column.Alignment = numeric ? ui::TGridAlign::Right : ui::TGridAlign::Left;
      column.WordWrap = def.DataType == dftMemo;
      column.FontColor = layoutColumn.ColumnIndex == kChangedColumn ? ui::clRed : ui::clNone;
      column.MinWidth = StrToIntLoose(layoutColumn.MinWidth());
      column.MaxWidth = StrToIntLoose(layoutColumn.MaxWidth());
    });
  }
  grid.EndUpdate();
}

void TfraSMResults::ApplyDefaultSortEntries() {
  const TSortItems& items = Layout->SortItems();
  if (items.Count() == 0) {
    SortDescending = true;
    return;
  }
  SortDirection = items.Items(0)->Direction();
  SortDescending = SortDirection != "ASC";
  const TColumns& columns = Layout->Columns();
  for (int s = 0; s < items.Count(); ++s) {
    const std::string& name = items.Items(s)->Name();
    for (int i = 0; i < columns.Count(); ++i) {
      const std::string& columnName = columns.Items(i)->Name();
      if (!columnName.empty() && columnName == name) {
        SortEntries.Add(std::to_string(i + FirstLayoutColumn) + "=" + SortDirection);
        break;
      }
    }
  }
}

void TfraSMResults::FillRows() { FillGrid(false); }

int TfraSMResults::FillGrid(bool OneRowPerRecord) {
  ui::TUiGridModel& grid = grdResults_->Grid();
  const int lines = std::max(1, MaxCellHeight);
  grdResults_->setVisible(false);
  sortCache_ = {};
  if (!SearchSet || !Layout || grid.ColCount() == 0) return 0;

  struct TCleanup {
    TfraSMResults& frame;
    bool painting = false;
    bool cursor = false;
    bool done = false;
    ~TCleanup() {
      if (cursor) QApplication::restoreOverrideCursor();
      if (painting) frame.grdResults_->Grid().EndUpdate();
      if (!done) frame.grdResults_->Grid().SetPictures({});
      frame.Filling = false;
    }
  } cleanup{*this};

  Filling = true;
  QList<QPixmap> pictures;
  pictures.push_back(ChainMarker());
  const TIconLinks& links = Layout->IconLinks();
  for (int i = 0; i < links.Count(); ++i)
    pictures.push_back(DocumentPicture(links.Items(i)->IconIDValue()));
  grid.BeginUpdate();
  cleanup.painting = true;
  grid.SetPictures(std::move(pictures));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  cleanup.cursor = true;
  ClearHover();
  HoverRow = 0;
  HighlightedRow = 0;

  TIndexes& records = SearchSet->Indexes();
  const TColumns& columns = Layout->Columns();
  const int count = records.Count();
  // What each layout column takes from a record, decided once and not per cell.
  struct TFillColumn {
    int Index = -1;
    bool LandComment = false;
    bool Trimmed = true;
  };
  std::vector<TFillColumn> fillColumns;
  fillColumns.reserve(static_cast<size_t>(columns.Count()));
  for (int i = 0; i < columns.Count(); ++i) {
    const TColumn& layoutColumn = *columns.Items(i);
    fillColumns.push_back({.Index = layoutColumn.ColumnIndex,
                           .LandComment = layoutColumn.ColumnIndex == kLandCommentColumn,
                           .Trimmed = !KeepsBlankLines(layoutColumn.Name())});
  }

  // Block sizes first, so the rows are made once.
  std::vector<int> blocks(static_cast<size_t>(count), 0);
  int rowCount = 1;
  for (int r = 0; r < count; ++r) {
    const TIndex& record = *records.Items(r);
    if (!Filter.Passes(record)) continue;
    const int sub = record.SubRowCount();
    blocks[static_cast<size_t>(r)] = OneRowPerRecord ? 1 : std::max(1, (sub + lines - 1) / lines);
    rowCount += blocks[static_cast<size_t>(r)];
  }
  grid.SetRowCount(1);
  grid.SetRowCount(rowCount);

  int removed = 0;
  if (rowCount > 1) {
    bool band = true;
    int row = 1;
    rtl::TStringList cellLines;
    // The texts of a block's first row, given to the grid at once (one block for the row).
    std::vector<std::string> firstRow(static_cast<size_t>(grid.ColCount()));
    for (int r = 0; r < count; ++r) {
      const int block = blocks[static_cast<size_t>(r)];
      if (block == 0) continue;
      TIndex& record = *records.Items(r);
      if (OneRowPerRecord) {
        if (record.SubRowCount() > 0) removed += record.SubRowCount() - 1;
        MoveMatchingFirst(record);
      }

      grid.SetCheckBox(0, row, true);
      grid.SetChecked(0, row, record.Selected);
      for (int c = 1; c < FirstLayoutColumn; ++c) {
        if (links.Items(c - 1)->IsVisibleFor(record)) {
          grid.SetCellPicture(c, row, c);
          grid.SetCellObject(c, row, 1);
        }
      }

      for (int i = 0; i < columns.Count(); ++i) {
        const TFillColumn& fill = fillColumns[static_cast<size_t>(i)];
        const int c = i + FirstLayoutColumn;
        std::string& first = firstRow[static_cast<size_t>(c)];
        if (OneRowPerRecord) {
          // One line per cell: the first value, which is the one that matched.
          cellLines.SetText(text::Trim(record.ColumnText(fill.Index)));
          first = cellLines.Count() > 1 ? text::Trim(cellLines[0]) : CellText(cellLines);
          continue;
        }
        std::string value =
            fill.LandComment ? LandCommentText(record) : record.ColumnText(fill.Index);
        if (fill.Trimmed) TrimInPlace(value);
        // Most values fit their cell as they are: no split into lines and join again.
        if (const int n = CellTextLines(value); n >= 0 && n <= lines) {
          first = std::move(value);
          continue;
        }
        cellLines.SetText(value);
        const auto put = [&](int k, std::string text) {
          if (k == 0) first = std::move(text);
          else grid.SetCell(c, row + k, std::move(text));
        };
        int k = 0;
        // The last row of the block takes whatever lines remain (long memo values).
        while (cellLines.Count() > lines && k < block - 1) {
          put(k, CellText(StringsTok(cellLines, lines)));
          ++k;
        }
        put(k, CellText(cellLines));
        if (k > 0) {
          grid.SetCellHint(0, row, "CONTINUED");
          for (int j = 1; j <= k; ++j) grid.SetCellHint(0, row + j, "CONTINUANCE");
        }
      }

      grid.SetRowTexts(row, firstRow);
      for (std::string& text : firstRow) text.clear();

      // Only the block's first row takes the band; its continuation rows keep the grid's colour.
      grid.SetRowColor(row, band ? ui::clBandGreen : ui::clWhite);
      for (int j = 0; j < block; ++j) grid.SetCellObject(0, row + j, r + 1);

      const int root = ChainRoots && r < ChainRoots->Count() ? ChainRoots->Items(r) : r;
      if (root != r && root >= 0 && root < count && Filter.Passes(*records.Items(root)))
        grid.SetCellPicture(0, row, 0);

      row += block;
      band = !band;
    }
    UpdateColumnVisibility();
    // Sorted before the view takes the rows: one reset instead of a move per row.
    ApplyDefaultSort();
  } else {
    grid.ClearSort();
  }

  QApplication::restoreOverrideCursor();
  cleanup.cursor = false;
  // Pictures stay with the grid while it shows them.
  cleanup.painting = false;
  grid.EndUpdate();
  // After EndUpdate: the view takes the new rows and columns only then.
  if (grid.RowCount() > 1) {
    grdResults_->FitColumnWidths();
    // A block row is as high as the most lines one of its cells holds (up to MaxCellHeight).
    grdResults_->FitRowHeights();
    grdResults_->SetCurrentRow(1);
  }
  grdResults_->setVisible(grid.RowCount() > 1);
  cleanup.done = true;
  return removed;
}

void TfraSMResults::UpdateColumnVisibility() {
  ui::TUiGridModel& grid = grdResults_->Grid();
  if (parentWidget())
    for (int c = 0; c < std::min(FirstLayoutColumn, grid.ColCount()); ++c)
      grid.SetColumnVisible(c, true);
  if (grid.RowCount() <= 1 || !Layout || !SearchSet) return;
  const TColumns& columns = Layout->Columns();
  const int n = grid.ColCount();
  std::vector<const TColumn*> match(static_cast<size_t>(n), nullptr);
  std::vector<char> content(static_cast<size_t>(n), 0);
  // Each caption is put in the form headings are compared in once, not once per heading.
  std::vector<std::string> captions;
  captions.reserve(static_cast<size_t>(columns.Count()));
  for (int i = 0; i < columns.Count(); ++i)
    captions.push_back(text::UpperCase(text::Trim(columns.Items(i)->Caption())));
  for (int c = FirstLayoutColumn; c < n; ++c) {
    const std::string heading = text::UpperCase(text::Trim(grid.Cell(c, 0)));
    for (int i = 0; i < columns.Count(); ++i)
      if (captions[static_cast<size_t>(i)] == heading) {
        match[static_cast<size_t>(c)] = columns.Items(i);
        break;
      }
  }
  const TIndexes& records = SearchSet->Indexes();
  for (int r = 0; r < records.Count(); ++r) {
    const TIndex& record = *records.Items(r);
    if (!Filter.Passes(record)) continue;
    for (int c = FirstLayoutColumn; c < n; ++c) {
      const TColumn* m = match[static_cast<size_t>(c)];
      if (m && !content[static_cast<size_t>(c)] && HasText(record.ColumnText(m->ColumnIndex)))
        content[static_cast<size_t>(c)] = 1;
    }
  }
  for (int c = n - 1; c >= FirstLayoutColumn; --c) {
    const TColumn* m = match[static_cast<size_t>(c)];
    grid.SetColumnVisible(c, m && content[static_cast<size_t>(c)] && TextToBool(m->Visible()));
  }
}

}  // namespace corvinel
