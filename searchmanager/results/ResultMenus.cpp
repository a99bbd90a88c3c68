// The results frame's clicks on its grid and the requests they send: a left click on a row's
// image icon opens the image-page menu, a web icon asks the host for its page, a click on a
// document number, party or parcel number starts follow-up searches for the values the examiner
// picks. Link cells show as links under the mouse.
#include "searchmanager/results/ResultMenus.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <tuple>

#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "imaging/output/RequestImageForm.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/results/CompleteIndexing.h"
#include "searchmanager/results/PickListWindow.h"
#include "searchmanager/results/ResultsFrame.h"

#include <set>

namespace corvinel {

namespace {
// The icon link types that open a document image and a web page.
constexpr uint8_t kImageLink = 0;
constexpr uint8_t kWebLink = 1;

// The row a click highlights (pale yellow), so the examiner keeps the place in long lists.
constexpr ui::TColor kHighlightColor = ui::RGBColor(255, 255, 200);

// Numbers of the columns whose cells start follow-up searches, looked up by name once. A layout
// column carries the same numbering in its ColumnIndex, so IsLinkField needs no name comparison.
const int kDocNoColumn = TIndex::ColumnIndex("Index.DocNo");
const int kGrantorColumn = TIndex::ColumnIndex("Grantor.Full");
const int kGranteeColumn = TIndex::ColumnIndex("Grantee.Full");
const int kPIDColumn = TIndex::ColumnIndex("Land.PID");

bool IsLinkField(int flat) {
  return flat == kDocNoColumn || flat == kGrantorColumn || flat == kGranteeColumn ||
         flat == kPIDColumn;
}

// A criteria of SearchType with its own options and one criteria record.
std::unique_ptr<TCriteria> NewFollowUpCriteria(const char* SearchType, TIndex*& Record) {
  auto criteria = std::make_unique<TCriteria>();
  criteria->SearchType() = SearchType;
  criteria->SetSearchOptions(new TSearchOptions(criteria.get()));
  // Record is handed back already placed in the criteria's list, so the caller fills in the search
  // values afterwards, while the criteria is alive.
  Record = new TIndex(&criteria->Indexes());
  criteria->Indexes().Add(Record);
  return criteria;
}
}  // namespace

// The two menus of the grid's cells are made when first opened: most frames never open them.
ui::TUiPopupMenu& TfraSMResults::mnuPopVI() const {
  if (!mnuPopVI_) {
    // The accessor is const, but the menu takes this frame as a non-const argument and its items
    // call the non-const RequestImage.
    TfraSMResults* self = const_cast<TfraSMResults*>(this);
    mnuPopVI_ = new ui::TUiPopupMenu("mnuPopVI", self);
    for (const TPageMode& mode : kPageModes) {
      const std::string pages = mode.Pages;
      mnuPopVI_->AddItem(mode.Item, mode.Caption, [self, pages] { self->RequestImage(pages); });
    }
  }
  return *mnuPopVI_;
}

ui::TUiPopupMenu& TfraSMResults::mnuScanOnDemand() const {
  if (!mnuScanOnDemand_) {
    TfraSMResults* self = const_cast<TfraSMResults*>(this);
    mnuScanOnDemand_ = new ui::TUiPopupMenu("mnuScanOnDemand", self);
    mnuScanOnDemand_->AddItem("ScanonDemand1", "Scan on Demand",
                              [self] { self->ScanonDemand1Click(); });
  }
  return *mnuScanOnDemand_;
}

void TfraSMResults::BuildResultMenus() {
  // The view emits its click on the release; the filter sees the release first, so the gate
  // is set by the time the click arrives.
  grdResults_->viewport()->installEventFilter(this);
  // Without tracking, Qt reports mouse moves only while a button is held, and links would not
  // light up under a passing mouse. The header is a separate widget and needs its own tracking and
  // filter.
  grdResults_->viewport()->setMouseTracking(true);
  grdResults_->horizontalHeader()->installEventFilter(this);
  grdResults_->horizontalHeader()->setMouseTracking(true);
  // The clicked signal carries the cell but no position, so the point saved at the release tells
  // grdResultsClick where to open a menu.
  ui::Connect(grdResults_, &QAbstractItemView::clicked, this,
              [this](const QModelIndex& cell) { grdResultsClick(lastReleasePos_, cell); });
}

bool TfraSMResults::eventFilter(QObject* Watched, QEvent* Event) {
  if (!grdResults_) return QWidget::eventFilter(Watched, Event);
  QHeaderView* header = grdResults_->horizontalHeader();
  if (Watched == grdResults_->viewport() && Event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    ui::Guard([&] { grdResultsMouseDown(mouse->button(), mouse->globalPosition().toPoint()); });
  }
  if (Watched == grdResults_->viewport() && Event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    lastReleasePos_ = mouse->globalPosition().toPoint();
    ui::Guard([&] { grdResultsMouseUp(mouse->button()); });
  }
  if (Event->type() == QEvent::MouseMove &&
      (Watched == grdResults_->viewport() || Watched == header)) {
    const QPoint pos = static_cast<QMouseEvent*>(Event)->position().toPoint();
    int col = 0, row = 0;
    // Over the header only the column is looked up. The row stays 0, the grid model's caption row,
    // so captions and cells share one hover path.
    if (Watched == header) {
      col = header->logicalIndexAt(pos.x());
    } else {
      std::tie(col, row) = grdResults_->CellAt(pos);
    }
    // A miss and column 0 both become (0, 0), the "no cell" position: HoverCol 0 means that
    // nothing is hovered.
    if (col < 1 || row < 0) col = row = 0;
    ui::Guard([&] { grdResultsMouseMove(col, row); });
  }
  // Once the mouse is outside, no further move arrives to reset the last link, which would stay
  // blue and underlined.
  if (Event->type() == QEvent::Leave && (Watched == grdResults_->viewport() || Watched == header))
    ui::Guard([&] { grdResultsMouseMove(0, 0); });
  // The filter only watches: events go on to the base class, which does not consume them, so the
  // view still handles its own presses, releases and moves.
  return QWidget::eventFilter(Watched, Event);
}

// Records which button was released last: 0 for left, 1 for right, 2 for any other.
// grdResultsClick acts on 0 only and sets 2 itself, so a release counts once.
void TfraSMResults::grdResultsMouseUp(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::LeftButton: ClickGate = 0; break;
    case Qt::RightButton: ClickGate = 1; break;
    default: ClickGate = 2; break;
  }
}

void TfraSMResults::ClearHover() {
  ui::TUiGridModel& grid = grdResults_->Grid();
  // The grid may have fewer rows or columns now than when the hover was set, so both are checked
  // against its present size. Icon columns lie before FirstLayoutColumn and are left alone, as
  // hovering never changes their look.
  if (HoverCol >= FirstLayoutColumn && HoverCol < grid.ColCount() && HoverRow >= 0 &&
      HoverRow < grid.RowCount()) {
    grid.SetCellFontColor(HoverCol, HoverRow, ui::clNone);
    grid.SetCellUnderline(HoverCol, HoverRow, false);
  }
  HoverCol = 0;
}

void TfraSMResults::grdResultsMouseMove(int Col, int Row) {
  ui::TUiGridModel& grid = grdResults_->Grid();
  if (grid.ColCount() < 2) return;
  // Moves within the hovered cell end here, which avoids restyling it for every pixel the mouse
  // travels.
  if (Col == HoverCol && Row == HoverRow) return;
  if (HoverCol > 0) ClearHover();
  // Grid columns from FirstLayoutColumn on map to layout columns by subtraction: with
  // FirstLayoutColumn 3, grid column 5 is layout column 2. The last test keeps that index inside
  // the layout.
  const bool layoutColumn = Layout && Col >= FirstLayoutColumn && Col < grid.ColCount() &&
                            Row >= 0 && Row < grid.RowCount() &&
                            Col - FirstLayoutColumn < Layout->Columns().Count();
  // Every layout column's caption in row 0 shows as a link; in the rows below, only the columns
  // IsLinkField accepts do.
  if (layoutColumn &&
      (Row == 0 || IsLinkField(Layout->Columns().Items(Col - FirstLayoutColumn)->ColumnIndex))) {
    HoverCol = Col;
    HoverRow = Row;
    grid.SetCellFontColor(Col, Row, ui::clBlue);
    grid.SetCellUnderline(Col, Row, true);
  } else if (Col >= 1 && Col < FirstLayoutColumn && Col < grid.ColCount() && Row > 0 &&
             Row < grid.RowCount() && grid.CellObject(Col, Row) > 0) {
    // An icon cell with a positive cell object only gets the hand cursor; its font colour and
    // underline stay as they are.
    HoverCol = Col;
    HoverRow = Row;
  }
  const Qt::CursorShape shape = HoverCol > 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
  grdResults_->viewport()->setCursor(shape);
  grdResults_->horizontalHeader()->setCursor(shape);
}

void TfraSMResults::HighlightCurrentRow() {
  ui::TUiGridModel& grid = grdResults_->Grid();
  // The old row gets its colour back before the new one is saved. In the other order, a second
  // click on the same row would save the highlight colour as the row's own.
  if (HighlightedRow > 0 && HighlightedRow < grid.RowCount())
    for (int c = 0; c < grid.ColCount(); ++c)
      if (grid.Column(c).Visible) grid.SetCellColor(c, HighlightedRow, SavedRowColor);
  HighlightedRow = grdResults_->CurrentRow();
  if (HighlightedRow <= 0) return;
  for (int c = 0; c < grid.ColCount(); ++c) {
    if (!grid.Column(c).Visible) continue;
    // One colour is kept for the whole row, that of its last visible cell, so the restore relies
    // on a row's cells sharing one background.
    SavedRowColor = grid.CellColor(c, HighlightedRow);
    grid.SetCellColor(c, HighlightedRow, kHighlightColor);
  }
}

// Turns an exception from SelectedRecord into null, so that the scan request and the index viewer
// need only a null test.
TIndex* TfraSMResults::CurrentIndex() const {
  try {
    return SelectedRecord();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The result tells grdResultsClick whether the click is used up: false only for a column that is
// no link field, true even when the cell has no lines or the pick list is cancelled. Layout must
// be set and Col must be one of its columns; the caller checks both.
bool TfraSMResults::FollowUpFromCell(int Col, int Row) {
  const ui::TUiGridModel& grid = grdResults_->Grid();
  const int flat = Layout->Columns().Items(Col - FirstLayoutColumn)->ColumnIndex;
  if (!IsLinkField(flat)) return false;
  rtl::TStringList lines;
  // A cell holds its values one per line, so a cell with two names offers two rows in the pick
  // list.
  lines.SetText(grid.Cell(Col, Row));
  if (lines.Count() == 0) return true;
  TfrmPickList pick;
  pick.setWindowTitle(QString::fromStdString(text::AnsiToUtf8(grid.Cell(Col, 0))));
  if (!pick.Execute(lines)) return true;

  TIndex* record = nullptr;
  if (flat == kGrantorColumn || flat == kGranteeColumn) {
    // One name search for every name ticked; names of either column search as grantors.
    std::unique_ptr<TCriteria> criteria = NewFollowUpCriteria("NAME", record);
    for (int i = 0; i < lines.Count(); ++i) {
      if (lines[i].empty()) continue;
      auto* party = new TParty(&record->Grantors());
      party->Full() = lines[i];
      party->Normalize();
      record->Grantors().Add(party);
    }
    // The criteria is destroyed when this method returns, so a handler that needs it longer must
    // make its own copy.
    if (OnFollowUpSearch) OnFollowUpSearch(*this, *criteria);
    return true;
  }
  // One search per ticked parcel or document number.
  for (int i = 0; i < lines.Count(); ++i) {
    // A fresh criteria per value: two ticked document numbers call OnFollowUpSearch twice, in list
    // order, whereas two ticked names share one call.
    std::unique_ptr<TCriteria> criteria =
        NewFollowUpCriteria(flat == kPIDColumn ? "LEGAL" : "DOC", record);
    if (flat == kPIDColumn) {
      auto* land = new TLand(&record->Lands());
      land->PID() = lines[i];
      record->Lands().Add(land);
    } else {
      record->DocNo() = lines[i];
    }
    if (OnFollowUpSearch) OnFollowUpSearch(*this, *criteria);
  }
  return true;
}

// A selection of one row or one column is what any click leaves: drawn, it would hide the
// highlighted row. A range over several rows and columns is drawn.
void TfraSMResults::ShowSelectionLook() {
  // Distinct rows and columns are counted: cells in rows 4 and 5 of column 2 give 2 and 1 and are
  // not drawn, while the same rows over columns 2 and 3 give 2 and 2 and are.
  std::set<int> rows, cols;
  for (const QModelIndex& cell : grdResults_->selectionModel()->selectedIndexes()) {
    rows.insert(cell.row());
    cols.insert(cell.column());
  }
  grdResults_->ShowSelection = rows.size() > 1 && cols.size() > 1;
  grdResults_->viewport()->update();
}

void TfraSMResults::grdResultsClick(const QPoint& ScreenPos, const QModelIndex& Cell) {
  // The gate is read and then closed before anything else, so early returns and the dialogs or
  // menus opened below cannot leave it open for a later click.
  const bool released = ClickGate == 0;
  // One release is handled once, whatever the click does.
  ClickGate = 2;
  if (!released || !Layout || !SearchSet) return;
  // A press on a check box leaves the current cell where an earlier click put it: the click
  // acts on its own cell, which becomes current.
  if (Cell.isValid() && Cell != grdResults_->currentIndex()) grdResults_->setCurrentIndex(Cell);
  ShowSelectionLook();
  const int row = grdResults_->CurrentRow();
  const int col = grdResults_->currentIndex().column();
  if (row <= 0 || !RecordAtRow(row)) return;
  // Runs before the follow-up, so the row is already marked while the pick list is open.
  HighlightCurrentRow();
  const ui::TUiGridModel& grid = grdResults_->Grid();
  if (col >= FirstLayoutColumn && col < grid.ColCount() &&
      col - FirstLayoutColumn < Layout->Columns().Count() && !grid.Cell(col, row).empty() &&
      FollowUpFromCell(col, row))
    return;
  // Icon columns start at grid column 1, so column 1 belongs to icon link 0 and column 2 to link
  // 1. A cell object of 0 or less means there is no icon to open here.
  if (col >= 1 && col < FirstLayoutColumn && col <= Layout->IconLinks().Count() &&
      grid.CellObject(col, row) > 0) {
    const TIconLink& link = *Layout->IconLinks().Items(col - 1);
    if (link.LinkTypeValue() == kImageLink && OnViewImage) mnuPopVI().Popup(ScreenPos);
    if (link.LinkTypeValue() == kWebLink && OnViewHTML)
      OnViewHTML(*this, link.ExpandLinkText(*RecordAtRow(row)));
    return;
  }
  // The icon branch returns, so column 1 gets this far only when that branch did not apply, for
  // example when the cell object is 0.
  if (col == 1 && Setting("EnableScanOnDemand")) mnuScanOnDemand().Popup(ScreenPos);
}

bool TfraSMResults::Setting(const char* Name) const {
  return client_ && TextToBool(client_->GetSettings().Values(Name));
}

void FillScanOnDemandRequest(TfrmRequestImage& Form, int32_t Kind, TSearchManagerClient& Client,
                             const TIndex& Record) {
  rtl::TStringList& settings = Client.GetSettings();
  Form.RequestKind = Kind;
  Form.Client = &Client;
  QStringList lines{"Requesting the following document: "};
  const std::pair<const char*, const std::string*> values[] = {
      {"Book Type: ", &Record.BookType()},
      {"Book #: ", &Record.BookNo()},
      {"Page #: ", &Record.PageNo()},
      {"Document #: ", &Record.DocNo()},
      {"Filed Date: ", &Record.FiledDate()}};
  // Empty values get no line: a record with only document number 1234 gives the opening sentence
  // and "Document #: 1234".
  for (const auto& [label, value] : values)
    if (!value->empty()) lines << QString::fromStdString(text::AnsiToUtf8(label + *value));
  Form.memInformation().setPlainText(lines.join('\n'));
  Form.County = Client.County;
  Form.MailServiceURL = settings.Values("CvlMailService");
  Form.SendTo = settings.Values("ScanOnDemandAddress");
  Form.FiledDate = Record.FiledDate();
  Form.ImageId = Record.ImageID();
  Form.BookType = Record.BookType();
  Form.BookNo = Record.BookNo();
  Form.PageNo = Record.PageNo();
  Form.DocumentNo = Record.DocNo();
}

void TfraSMResults::ScanonDemand1Click() {
  if (!Setting("EnableScanOnDemand") || !SearchSet || grdResults_->CurrentRow() <= 0) return;
  const TIndex* record = CurrentIndex();
  // Pages is compared as text, and exactly "0" lets the request go on. Any other text, an empty
  // one included, and a record that could not be had end in the message.
  if (!record || record->Pages() != "0") {
    ui::Ui().ShowMessage(
        "There is no need to request this document. Simply click the image icon to view this "
        "image.");
    return;
  }
  TfrmRequestImage form;
  // Setting is false without a client, so client_ is not null once the first test has passed.
  FillScanOnDemandRequest(form, 0, *client_, *record);
  form.UserName = UserName.empty() ? client_->UserID : UserName;
  form.CompanyName = record->Company();
  ui::ShowModal(form);
}

void TfraSMResults::grdResultsDblClick() {
  if (!Setting("EnableIndexViewer") || !SearchSet || grdResults_->CurrentRow() <= 0) return;
  const TIndex* record = CurrentIndex();
  if (!record) return;
  TfrmCompleteIndex view;
  view.ShowIndex(*record);
}

// Both the menu items and the mnuVI handlers end here. SelectedRecord is called directly, not
// through CurrentIndex, so an exception it throws reaches the caller.
void TfraSMResults::RequestImage(const std::string& Pages) {
  const TIndex* record = SelectedRecord();
  if (!record || !OnViewImage) return;
  OnViewImage(*this, StrToIntLoose(record->ImageID()), Pages);
}

// These handlers pick their mode by position in kPageModes, so reordering that table would make
// them request the wrong pages.
void TfraSMResults::mnuVIAllClick() { RequestImage(kPageModes[0].Pages); }
void TfraSMResults::mnuVIFirstClick() { RequestImage(kPageModes[1].Pages); }
void TfraSMResults::mnuVIFirstLastClick() { RequestImage(kPageModes[2].Pages); }
void TfraSMResults::mnuVISelectClick() { RequestImage(kPageModes[3].Pages); }

}  // namespace corvinel
