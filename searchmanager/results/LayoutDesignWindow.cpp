/*
 * Lets the user edit the column layout of a search client: which columns show, their order,
 * captions, widths and default sort. Init fetches the layout and LoadColumns turns it into Fields,
 * whose indexes are the common key: list rows carry one as item data and sort entries hold one, so
 * rows can move freely while the fields stay in place. Edits change the rows, Fields or SortList
 * and set Modified. Saving rebuilds the XML from the two lists, passes it through the layout
 * record and hands the result to the client. Init must run before saving or resetting, which use
 * the client and layout it stores.
 */
#include "searchmanager/results/LayoutDesignWindow.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "client/SearchManagerClient.h"
#include "core/DataObject.h"
#include "core/Order.h"
#include "platform/form/FormControl.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace {

// The order matters: LoadColumns appends the entries a layout lacks in this order, and that is how
// they first appear in the lists. The captions serve only for those appended columns; a column the
// layout brings keeps its own.
constexpr TKnownColumn kKnownColumns[] = {
    {"Index.Changed", "Changed"},
    {"Grantor.Full", "Grantor"},
    {"Grantee.Full", "Grantee"},
    {"Index.DocType", "Instr Type"},
    {"Index.FiledDate", "Filed Date"},
    {"Index.BookNo", "Book #"},
    {"Index.PageNo", "Page #"},
    {"Index.DocNo", "Doc #"},
    {"Index.Pages", "Pages"},
    {"Land.PID", "PID"},
    {"Land.Units", "Unit"},
    {"Land.Lots", "Lot"},
    {"Land.Blocks", "Block"},
    {"Land.Addition", "Addition"},
    {"Land.Subdivision", "Subdivision"},
    {"Land.Sections", "Section"},
    {"Land.Township", "Township"},
    {"Land.Range", "Range"},
    {"Land.LandComment", "Land Comment"},
    {"Index.Comment", "Comment"},
    {"Related.RDocType", "RInstr Type"},
    {"Related.RBookNo", "RBook #"},
    {"Related.RPageNo", "RPage #"},
    {"Related.RDocNo", "RDoc #"},
    {"Related.RBookType", "RBook Type"},
    {"Index.ID", "iRecordID"},
    {"Index.ImageID", "ImageID"},
    {"Land.PlatBookType", "Plat Type"},
    {"Land.PlatBookNo", "Plat Book"},
    {"Land.PlatPageNo", "Plat Page"},
    {"Land.AbstractNo", "Abstract #"},
    {"Land.AbstractName", "Abstract Name"},
    {"Land.Arbs", "Arb"},
    {"Land.PreviousArb", "Previous Arb"},
    {"Land.Parcel", "Parcel"},
    {"Land.PreviousParcel", "Previous Parcel"},
    {"Index.BookType", "Book Type"},
    {"Index.FiledTime", "Filed Time"},
    {"Index.DocDate", "Instr Date"},
    {"Land.Quarters", "Quarters"},
    {"Address.PropAddress", "PropAddress"},
    {"Address.RetAddress", "RetAddress"},
    {"Address.Addressee", "Addressee"},
    {"Address.StreetNo", "StreetNo"},
    {"Address.StreetDir", "StreetDir"},
    {"Address.StreetName", "StreetName"},
    {"Address.StreetType", "StreetType"},
    {"Address.UnitNo", "UnitNo"},
    {"Address.UnitType", "UnitType"},
    {"Address.City", "City"},
    {"Address.State", "State"},
    {"Address.Zip", "Zip"},
    {"Index.CaseNo", "CaseNo"},
    {"Index.UCCNo", "UCCNo"},
    {"Index.FilmNo", "FilmNo"},
    {"Index.LoanNo", "LoanNo"},
    {"Land.Action", "Action"},
    {"Land.PlatDate", "PlatDate"},
    {"Land.LandType", "LandType"},
    {"Land.LandId", "LandId"},
    {"Index.Consideration", "Consideration"},
    {"Index.MarketSource", "MarketSource"},
    {"Index.RecordType", "RecordType"},
    {"Index.Status", "Status"},
    {"Index.Company", "Company"},
    {"Index.FullLegal", "FullLegal"},
    {"Index.iFlags", "iFlags"},
};

// The image link a layout gets when it brings none.
constexpr const char* kImageLinkLine =
    R"(<IconLink LinkType="0" IconID="0" Hint="Image" Visible="Index.ImageID" />)";

// Blanks around either name are ignored, so a padded name in a stored layout still finds its
// column.
bool SameName(std::string_view a, std::string_view b) {
  return text::SameText(text::Trim(a), text::Trim(b));
}

// The value goes through CleanXMLValue because captions are free text typed by the user; the name
// is written as it stands and must already be a valid attribute name.
std::string Attribute(const char* name, std::string_view value) {
  return std::string(name) + "=\"" + CleanXMLValue(value) + "\"";
}

using ui::MakeArrow;
using ui::MakeButton;

// Takes up to four digits or blanks. The pattern also matches an empty text, so a width can be
// cleared and editingFinished still fires; blanks are trimmed by WidthEditExit, so "80 " is stored
// as "80".
QLineEdit* MakeWidthEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(4);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9 ]{0,4}"), edit));
  edit->setMaximumWidth(60);
  return edit;
}

// The row under Pos, or the end of the list.
int DropRow(const QListWidget& list, const QPoint& pos) {
  // itemAt gives null below the last row and in an empty list; the row count then serves as the
  // insert position, which appends.
  const QListWidgetItem* under = list.itemAt(pos);
  return under ? list.row(under) : list.count();
}

}  // namespace

// The span views a static table, so it stays valid for the life of the program and the caller
// frees nothing.
std::span<const TKnownColumn> KnownLayoutColumns() { return kKnownColumns; }

// ---- TLayoutList ----

TLayoutList::TLayoutList(const char* Name, QWidget* Parent) : QListWidget(Parent) {
  setObjectName(Name);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // The drop moves the rows itself; the view never removes them on its own.
  setDefaultDropAction(Qt::CopyAction);
}

// The source is null for a drag that starts in another application, so such drags are refused
// along with those from widgets that are not list widgets.
void TLayoutList::dragEnterEvent(QDragEnterEvent* Event) {
  if (qobject_cast<QListWidget*>(Event->source())) Event->acceptProposedAction();
  else Event->ignore();
}

// Qt asks again while the pointer moves, and the latest answer decides whether a drop may follow,
// so the test of dragEnterEvent is repeated here.
void TLayoutList::dragMoveEvent(QDragMoveEvent* Event) {
  if (qobject_cast<QListWidget*>(Event->source())) Event->acceptProposedAction();
  else Event->ignore();
}

// The base handler is not called, because it would insert copies of the dragged rows through the
// model. OnDropRows moves the real items instead; without a handler the drop is refused and
// nothing changes.
void TLayoutList::dropEvent(QDropEvent* Event) {
  auto* source = qobject_cast<QListWidget*>(Event->source());
  if (!source || !OnDropRows) {
    Event->ignore();
    return;
  }
  OnDropRows(*source, Event->position().toPoint());
  // The source view deletes its selected rows when a drag ends as a move. After a drop within one
  // list the moved rows are the selected ones, so reporting a move would delete what was just
  // dropped.
  Event->setDropAction(Qt::CopyAction);
  Event->accept();
}

// The base call keeps the view's own focus handling; the frame uses the hook to show the widths of
// the selected row again when the user comes back to the list.
void TLayoutList::focusInEvent(QFocusEvent* Event) {
  QListWidget::focusInEvent(Event);
  if (OnFocusIn) OnFocusIn();
}

// The base call comes first so that a press on a row has made it the current one before the
// handler reads currentItem(). With no current row, as in an empty list, nothing is called.
void TLayoutList::mousePressEvent(QMouseEvent* Event) {
  QListWidget::mousePressEvent(Event);
  if (Event->button() == Qt::RightButton && currentItem() && OnRightClick) OnRightClick();
}

// ---- TfrmChangeColCaption ----

TfrmChangeColCaption::TfrmChangeColCaption(QWidget* Parent) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmChangeColCaption", "Change Column Caption.", 360, 150, 13});
  QFont bold = font();
  bold.setBold(true);
  lblFieldName_ = new QLabel(this);
  lblFieldName_->setObjectName("lblFieldName");
  lblFieldName_->setFont(bold);
  lblCaption_ = new QLabel(this);
  lblCaption_->setObjectName("lblCaption");
  lblCaption_->setFont(bold);
  edtCaption_ = new QLineEdit(this);
  edtCaption_->setObjectName("edtCaption");
  butOK_ = MakeButton(this, "butOK", "OK");
  butOK_->setDefault(true);
  butCancel_ = MakeButton(this, "butCancel", "Cancel");
  // textChanged also fires for setText, not just for typing, so Execute has to clear the flag
  // after it fills the edit.
  ui::Connect(edtCaption_, &QLineEdit::textChanged, this, [this] { changed_ = true; });
  ui::Connect(butOK_, &QPushButton::clicked, this, [this] { butOKClick(); });
  ui::Connect(butCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* change = new QHBoxLayout;
  change->addWidget(new QLabel("Change to:", this));
  change->addWidget(edtCaption_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butOK_);
  buttons->addWidget(butCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblFieldName_);
  layout->addWidget(lblCaption_);
  layout->addLayout(change);
  layout->addStretch();
  layout->addLayout(buttons);
}

// Caption is input and output, and is written only after OK with an edited text. On Cancel, or on
// OK without an edit, the result is false and the caller's string is untouched.
bool TfrmChangeColCaption::Execute(const std::string& FieldName, std::string& Caption) {
  lblFieldName_->setText(ui::ToQString("Field Name: " + FieldName));
  lblCaption_->setText(ui::ToQString("Original Caption: " + Caption));
  edtCaption_->setText(ui::ToQString(Caption));
  // Must follow the setText above, which sets the flag itself whenever the new caption differs
  // from the text left in the edit by an earlier call.
  changed_ = false;
  caption_ = Caption;
  edtCaption_->setFocus();
  if (ui::ShowModal(*this) != ui::mrOK || !changed_) return false;
  Caption = caption_;
  return true;
}

// An unedited text is accepted as it is, even if the stored caption is blank. An edited one is
// trimmed, so "  Book " becomes "Book"; if nothing is left, the message appears and the window
// stays open with the focus in the edit.
void TfrmChangeColCaption::butOKClick() {
  if (changed_) {
    const std::string typed = text::Trim(ui::FromQString(edtCaption_->text()));
    if (typed.empty()) {
      ui::Ui().ShowMessage("You cannot have a blank caption.");
      edtCaption_->setFocus();
      return;
    }
    caption_ = typed;
  }
  accept();
}

// ---- TfraLayoutDesign ----

TfraLayoutDesign::TfraLayoutDesign(QWidget* Parent) : QWidget(Parent) {
  setObjectName("fraLayoutDesign");
  lstFieldsSel_ = new TLayoutList("lstFieldsSel", this);
  lstFieldsSel_->setToolTip("Right Click to change the Column Caption.");
  lstFieldsAvail_ = new TLayoutList("lstFieldsAvail", this);
  butFieldsAdd_ = MakeButton(this, "butFieldsAdd", "Add");
  butFieldsAddAll_ = MakeButton(this, "butFieldsAddAll", "Add All");
  butFieldsRem_ = MakeButton(this, "butFieldsRem", "Remove");
  butFieldsRemAll_ = MakeButton(this, "butFieldsRemAll", "Remove All");
  butFieldUp_ = MakeArrow(this, "butFieldUp", Qt::UpArrow);
  butFieldDown_ = MakeArrow(this, "butFieldDown", Qt::DownArrow);
  edtWidth_ = MakeWidthEdit(this, "edtWidth");
  edtMinWidth_ = MakeWidthEdit(this, "edtMinWidth");
  butFieldsDefSort_ = MakeButton(this, "butFieldsDefSort", "Edit Default Sort");
  tmSortFields_ = new QPlainTextEdit(this);
  tmSortFields_->setObjectName("tmSortFields");
  tmSortFields_->setReadOnly(true);
  tmSortFields_->setMaximumHeight(48);
  butSave_ = MakeButton(this, "butSave", "Save");
  butSave_->setToolTip("Save this Layout.");
  butDefault_ = MakeButton(this, "butDefault", "Reset");
  butDefault_->setToolTip("Restore Default.");
  butOK_ = MakeButton(this, "butOK", "OK");
  butCancel_ = MakeButton(this, "butCancel", "Cancel");
  // Enter and Esc both close without saving.
  butCancel_->setDefault(true);

  ui::Connect(butFieldsAdd_, &QPushButton::clicked, this, [this] { butFieldsAddClick(); });
  ui::Connect(butFieldsAddAll_, &QPushButton::clicked, this, [this] { butFieldsAddAllClick(); });
  ui::Connect(butFieldsRem_, &QPushButton::clicked, this, [this] { butFieldsRemClick(); });
  ui::Connect(butFieldsRemAll_, &QPushButton::clicked, this, [this] { butFieldsRemAllClick(); });
  ui::Connect(butFieldUp_, &QToolButton::clicked, this, [this] { MoveSelectedRow(-1); });
  ui::Connect(butFieldDown_, &QToolButton::clicked, this, [this] { MoveSelectedRow(+1); });
  ui::Connect(lstFieldsAvail_, &QListWidget::itemDoubleClicked, this,
              [this] { butFieldsAddClick(); });
  ui::Connect(lstFieldsSel_, &QListWidget::itemDoubleClicked, this,
              [this] { butFieldsRemClick(); });
  // Keeps the two width edits in step with the selection, whether it changes by mouse, by keyboard
  // or by the move and drop code.
  ui::Connect(lstFieldsSel_, &QListWidget::itemSelectionChanged, this,
              [this] { lstFieldsSelClick(); });
  lstFieldsSel_->OnFocusIn = [this] { lstFieldsSelClick(); };
  // Fires on Enter and when the edit loses the focus, so a typed width is stored without a button
  // of its own. Both edits share one handler because it stores both widths together.
  ui::Connect(edtWidth_, &QLineEdit::editingFinished, this, [this] { WidthEditExit(); });
  ui::Connect(edtMinWidth_, &QLineEdit::editingFinished, this, [this] { WidthEditExit(); });
  ui::Connect(butFieldsDefSort_, &QPushButton::clicked, this, [this] { butFieldsDefSortClick(); });
  // Save, Reset, OK and Cancel are routed by the window (TfrmLayoutDesign).
  for (TLayoutList* list : {lstFieldsSel_, lstFieldsAvail_}) {
    // The list that receives the drop is captured as the target, while the source comes with the
    // event and may be the same list. One handler thus covers reordering within a list and moves
    // in both directions.
    list->OnDropRows = [this, list](QListWidget& source, const QPoint& pos) {
      DropRows(source, *list, pos);
    };
    list->OnRightClick = [this, list] { ChangeCaption(*list); };
  }

  auto* selected = new QVBoxLayout;
  selected->addWidget(new QLabel("Selected Fields:", this));
  selected->addWidget(lstFieldsSel_, 1);
  auto* arrows = new QVBoxLayout;
  arrows->addStretch();
  arrows->addWidget(butFieldUp_);
  arrows->addWidget(butFieldDown_);
  arrows->addStretch();
  auto* moves = new QVBoxLayout;
  moves->addStretch();
  moves->addWidget(butFieldsAdd_);
  moves->addWidget(butFieldsAddAll_);
  moves->addWidget(butFieldsRem_);
  moves->addWidget(butFieldsRemAll_);
  moves->addStretch();
  auto* available = new QVBoxLayout;
  available->addWidget(new QLabel("Available Fields:", this));
  available->addWidget(lstFieldsAvail_, 1);
  auto* lists = new QHBoxLayout;
  lists->addLayout(arrows);
  lists->addLayout(selected, 1);
  lists->addLayout(moves);
  lists->addLayout(available, 1);

  auto* widths = new QHBoxLayout;
  widths->addWidget(new QLabel("Min Width:", this));
  widths->addWidget(edtMinWidth_);
  widths->addSpacing(12);
  widths->addWidget(new QLabel("Max Width:", this));
  widths->addWidget(edtWidth_);
  widths->addStretch();
  auto* sort = new QHBoxLayout;
  sort->addWidget(butFieldsDefSort_, 0, Qt::AlignTop);
  sort->addWidget(tmSortFields_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(butSave_);
  buttons->addWidget(butDefault_);
  buttons->addStretch();
  buttons->addWidget(butOK_);
  buttons->addWidget(butCancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists, 1);
  layout->addLayout(widths);
  layout->addLayout(sort);
  layout->addLayout(buttons);
}

TfraLayoutDesign::~TfraLayoutDesign() = default;

// Rows and sort entries hold indexes into Fields, so they are emptied together with it; a row left
// behind would point at a wrong field after the next load. Client, Layout and Modified are left
// alone.
void TfraLayoutDesign::Clear() {
  lstFieldsSel_->clear();
  lstFieldsAvail_->clear();
  Fields.clear();
  SortList.clear();
  IconLinks.clear();
}

// Keeps a pointer to the client without owning it, so the client must outlive later saves and
// resets. Modified is cleared last, so a freshly loaded layout counts as unchanged and Save does
// nothing until an edit.
void TfraLayoutDesign::Init(TSearchManagerBase& NewClient) {
  Clear();
  Client = &NewClient;
  Layout = Client->GetLayout();
  LoadColumns();
  Modified = false;
}

// Builds Fields in two passes: first the layout's own columns in their order, then the known
// columns it lacks. Sort entries are resolved between the two, so they can refer only to columns
// the layout itself brings.
void TfraLayoutDesign::LoadColumns() {
  const TColumns& columns = Layout->Columns();
  for (int i = 0; i < columns.Count(); ++i) {
    const TColumn& c = *columns.Items(i);
    // A column without a name gets no field and hence no row, so the next save no longer contains
    // it.
    if (c.Name().empty()) continue;
    auto field = std::make_unique<TLayoutFieldType>();
    field->Name = c.Name();
    field->Caption = c.Caption();
    field->MinWidth = c.MinWidth();
    field->MaxWidth = c.MaxWidth();
    field->Visible = rtl::StrToBool(c.Visible());
    Fields.push_back(std::move(field));
  }
  const TSortItems& sortItems = Layout->SortItems();
  // Turns sort names into field indexes. The first field of that name wins, and an item that
  // matches no column is dropped. The order of the items is kept, as it is the order of the sort.
  for (int i = 0; i < sortItems.Count(); ++i) {
    const TSortItem& item = *sortItems.Items(i);
    for (size_t f = 0; f < Fields.size(); ++f) {
      if (SameName(Fields[f]->Name, item.Name())) {
        SortList.push_back({static_cast<int>(f), item.Direction()});
        break;
      }
    }
  }
  const TIconLinks& links = Layout->IconLinks();
  for (int i = 0; i < links.Count(); ++i) {
    const TIconLink& l = *links.Items(i);
    // The links have no controls in this window; they are kept as attribute names and values only
    // so that WriteLayout can write them back.
    IconLinks.push_back({{"LinkType", l.LinkType()},
                         {"IconID", l.IconID()},
                         {"LinkText", l.LinkText()},
                         {"Hint", l.Hint()},
                         {"Visible", l.Visible()}});
  }
  // The number is taken before anything is appended, so the search below covers just the layout's
  // own columns although Fields grows in the loop. With 5 loaded columns, the first missing known
  // column gets index 5, the next one 6.
  const size_t loaded = Fields.size();
  for (const TKnownColumn& known : kKnownColumns) {
    const bool present = std::any_of(Fields.begin(), Fields.begin() + static_cast<long>(loaded),
                                     [&](const auto& f) { return SameName(f->Name, known.Name); });
    if (present) continue;
    auto field = std::make_unique<TLayoutFieldType>();
    field->Name = known.Name;
    field->Caption = known.Caption;
    Fields.push_back(std::move(field));
  }
  FillLists();
}

// The row is created without a parent and belongs to the list it is added to. It carries the
// field's index, not its caption, so renaming or moving a row never loses its field.
QListWidgetItem* TfraLayoutDesign::MakeRow(int Field) const {
  auto* row = new QListWidgetItem(ui::ToQString(Fields[static_cast<size_t>(Field)]->Caption));
  row->setData(Qt::UserRole, Field);
  return row;
}

// Null for a null row or an index outside Fields. The pointer stays good until Clear, since Fields
// owns its entries one by one and appending does not move them.
TLayoutFieldType* TfraLayoutDesign::FieldOf(const QListWidgetItem* Row) const {
  if (!Row) return nullptr;
  const int f = Row->data(Qt::UserRole).toInt();
  return f >= 0 && f < static_cast<int>(Fields.size()) ? Fields[static_cast<size_t>(f)].get()
                                                       : nullptr;
}

// Visible is read only here, to choose the first list of a field. Later moves do not update it;
// from then on the list that holds the row decides, and WriteLayout goes by that.
void TfraLayoutDesign::FillLists() {
  lstFieldsSel_->clear();
  lstFieldsAvail_->clear();
  for (size_t f = 0; f < Fields.size(); ++f)
    (Fields[f]->Visible ? lstFieldsSel_ : lstFieldsAvail_)->addItem(MakeRow(static_cast<int>(f)));
  ShowSortList();
}

// Uses the captions as they are now, so the shown text must be refreshed through ShowSortList
// whenever a caption or the sort changes.
std::string TfraLayoutDesign::SortText() const {
  rtl::TStringList entries;
  for (const TSortEntry& e : SortList)
    entries.Add(Fields[static_cast<size_t>(e.Field)]->Caption + "=" + e.Direction);
  return entries.CommaText();
}

void TfraLayoutDesign::ShowSortList() { tmSortFields_->setPlainText(ui::ToQString(SortText())); }

// Builds the layout from the window's state, one XML line per entry. The row order becomes the
// column order: with Grantor and Book # selected and Unit available, the columns are written as
// Grantor, Book # and Unit, the last with Visible="FALSE". Available fields are written too, so
// their captions and widths survive while they are hidden.
std::vector<std::string> TfraLayoutDesign::WriteLayout() const {
  std::vector<std::string> lines = {R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", "<Body>",
                                    "  <Layout>", "    <ColumnFormats>"};
  for (const QListWidget* list : {lstFieldsSel_, lstFieldsAvail_}) {
    const char* visible = list == lstFieldsSel_ ? "TRUE" : "FALSE";
    for (int r = 0; r < list->count(); ++r) {
      const TLayoutFieldType* f = FieldOf(list->item(r));
      if (!f) continue;
      lines.push_back("      <ColumnFormat " + Attribute("Name", f->Name) + " " +
                      Attribute("Caption", f->Caption) + " " + Attribute("MinWidth", f->MinWidth) +
                      " " + Attribute("MaxWidth", f->MaxWidth) + " Visible=\"" + visible + "\" />");
    }
  }
  lines.push_back("    </ColumnFormats>");
  lines.push_back("    <SortItems>");
  // Sort entries refer to Fields and not to rows, so moving a row between the lists leaves them as
  // they are. Their order gives the order of the sort.
  for (const TSortEntry& e : SortList) {
    lines.push_back("      <SortItem " +
                    Attribute("Name", text::Trim(Fields[static_cast<size_t>(e.Field)]->Name)) +
                    " " + Attribute("Direction", text::Trim(e.Direction)) + " />");
  }
  lines.push_back("    </SortItems>");
  lines.push_back("    <IconLinks>");
  // Only a layout without links gets the default one; otherwise its own links are written and
  // nothing is added.
  if (IconLinks.empty()) lines.push_back(std::string("      ") + kImageLinkLine);
  for (const auto& link : IconLinks) {
    std::string line = "      <IconLink";
    for (const auto& [name, value] : link) line += " " + Attribute(name.c_str(), value);
    lines.push_back(line + " />");
  }
  lines.push_back("    </IconLinks>");
  lines.push_back("  </Layout>");
  lines.push_back("</Body>");
  return lines;
}

// Joins the lines with CR LF between them and none at the end; the test for an empty text works
// because the first line is never empty. An error from the record or the client passes to the
// caller, and the window's buttons turn it into a message.
void TfraLayoutDesign::SaveLayout() {
  std::string text;
  for (const std::string& line : WriteLayout()) text += (text.empty() ? "" : "\r\n") + line;
  // Through the record, so the server gets the record writer's form of the layout.
  Layout->FromXMLString(text);
  Client->SetLayout(Layout->ToXMLString());
}

// Of several selected rows just the topmost moves, to the end of the other list. The row that
// takes its place is then selected, so repeated clicks walk down the list.
void TfraLayoutDesign::MoveFirstSelected(QListWidget& From, QListWidget& To) {
  Modified = true;
  const QList<QListWidgetItem*> selected = From.selectedItems();
  if (selected.isEmpty()) return;
  int first = From.count();
  // selectedItems() promises no row order, so the topmost row is found by its smallest number.
  for (const QListWidgetItem* item : selected) first = std::min(first, From.row(item));
  // takeItem hands the item over without deleting it, and addItem gives it to the other list; the
  // field index inside travels with it.
  QListWidgetItem* moving = From.takeItem(first);
  To.addItem(moving);
  To.setCurrentItem(moving, QItemSelectionModel::ClearAndSelect);
  From.clearSelection();
  // Clamped to the last row left: when row 4 of 5 rows, counted from 0, has been taken, 4 rows
  // remain and row 3 is selected. An emptied list has no row to select.
  if (From.count() > 0)
    From.setCurrentRow(std::min(first, From.count() - 1), QItemSelectionModel::ClearAndSelect);
}

// Rows are taken from the bottom and appended, so they arrive in reverse: A, B, C moved to a list
// holding X gives X, C, B, A.
void TfraLayoutDesign::MoveAll(QListWidget& From, QListWidget& To) {
  Modified = true;
  while (From.count() > 0) To.addItem(From.takeItem(From.count() - 1));
}

void TfraLayoutDesign::butFieldsAddClick() { MoveFirstSelected(*lstFieldsAvail_, *lstFieldsSel_); }
void TfraLayoutDesign::butFieldsAddAllClick() { MoveAll(*lstFieldsAvail_, *lstFieldsSel_); }
void TfraLayoutDesign::butFieldsRemClick() { MoveFirstSelected(*lstFieldsSel_, *lstFieldsAvail_); }
void TfraLayoutDesign::butFieldsRemAllClick() { MoveAll(*lstFieldsSel_, *lstFieldsAvail_); }

// Step is -1 for up and +1 for down, and applies to the current row of the selected fields. No
// current row gives -1 and stops here, as does a step past either end.
void TfraLayoutDesign::MoveSelectedRow(int Step) {
  Modified = true;
  QListWidget& list = *lstFieldsSel_;
  const int row = list.currentRow();
  const int to = row + Step;
  if (row < 0 || to < 0 || to >= list.count()) return;
  QListWidgetItem* moving = list.takeItem(row);
  // The target needs no correction for the removed row: moving row 2 down takes it out, its old
  // neighbour slides from 3 to 2, and inserting at 3 lands right behind it.
  list.insertItem(to, moving);
  list.setCurrentItem(moving, QItemSelectionModel::ClearAndSelect);
}

// Moves all selected rows of Source before the row under Pos, or to the end, keeping their order.
// Example within A B C D E: A and C dropped on E start with position 4; taking C makes it 3,
// taking A makes it 2, and inserting into B D E gives B D A C E.
void TfraLayoutDesign::DropRows(QListWidget& Source, QListWidget& Target, const QPoint& Pos) {
  Modified = true;
  // Found before any row is taken, because Pos refers to the list as the user saw it during the
  // drop.
  int at = DropRow(Target, Pos);
  std::vector<int> rows;
  for (const QListWidgetItem* item : Source.selectedItems()) rows.push_back(Source.row(item));
  std::sort(rows.begin(), rows.end());
  std::vector<QListWidgetItem*> moving;
  // Goes from the highest row down, so the numbers of the rows still to be taken stay right.
  // Inserting at the front of moving restores the original order.
  for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
    // Rows taken from above the drop point within one list shift it up.
    if (&Source == &Target && *r < at) --at;
    moving.insert(moving.begin(), Source.takeItem(*r));
  }
  // Leaves just the moved rows selected, so they can be dragged on or given widths at once.
  Target.clearSelection();
  for (QListWidgetItem* item : moving) {
    Target.insertItem(at++, item);
    item->setSelected(true);
  }
}

// With several rows selected the edits end up showing the last one visited; with none they keep
// their text. setText does not emit editingFinished, so showing a width does not store it again.
void TfraLayoutDesign::lstFieldsSelClick() {
  for (const QListWidgetItem* row : lstFieldsSel_->selectedItems()) {
    const TLayoutFieldType* f = FieldOf(row);
    if (!f) continue;
    edtWidth_->setText(ui::ToQString(text::Trim(f->MaxWidth)));
    edtMinWidth_->setText(ui::ToQString(text::Trim(f->MinWidth)));
  }
}

// Stores both widths in all selected rows, whichever edit was left, as trimmed text; an empty
// width is allowed. When the user leaves the edit by clicking another row, the focus moves before
// the list handles the click, so the values still go to the rows selected until then.
void TfraLayoutDesign::WidthEditExit() {
  const std::string maxWidth = text::Trim(ui::FromQString(edtWidth_->text()));
  const std::string minWidth = text::Trim(ui::FromQString(edtMinWidth_->text()));
  for (const QListWidgetItem* row : lstFieldsSel_->selectedItems()) {
    TLayoutFieldType* f = FieldOf(row);
    if (!f) continue;
    f->MaxWidth = maxWidth;
    f->MinWidth = minWidth;
    Modified = true;
  }
}

void TfraLayoutDesign::ChangeCaption(QListWidget& List) {
  QListWidgetItem* row = List.currentItem();
  TLayoutFieldType* f = FieldOf(row);
  if (!f) return;
  // The editor works on a copy, so a cancelled change leaves field, row and sort text alone.
  std::string caption = f->Caption;
  TfrmChangeColCaption editor(window());
  if (!editor.Execute(f->Name, caption)) return;
  f->Caption = caption;
  row->setText(ui::ToQString(caption));
  // The sort text is made of captions and would otherwise still show the old one.
  ShowSortList();
  Modified = true;
}

void TfraLayoutDesign::butFieldsDefSortClick() {
  Modified = true;
  std::vector<TSortField> offered;
  // Only the selected fields are offered for sorting, in their present order and under their
  // present captions; the field's index goes along as the key.
  for (int r = 0; r < lstFieldsSel_->count(); ++r) {
    const QListWidgetItem* row = lstFieldsSel_->item(r);
    if (const TLayoutFieldType* f = FieldOf(row))
      offered.push_back({row->data(Qt::UserRole).toInt(), f->Caption});
  }
  std::vector<TSortColumn> sort;
  // The present sort is passed with the same keys, so the editor can relate its entries to the
  // offered fields.
  for (const TSortEntry& e : SortList)
    sort.push_back({{e.Field, Fields[static_cast<size_t>(e.Field)]->Caption}, e.Direction});
  TfrmSort editor(window());
  if (!editor.Execute(sort, offered)) return;
  SortList.clear();
  // The keys return as field indexes. They must be ones passed in above, because SortText and
  // WriteLayout use them on Fields without a range check.
  for (const TSortColumn& c : sort) SortList.push_back({c.Field.Key, c.Direction});
  ShowSortList();
}

// Does nothing for an unmodified layout, so OK in an untouched window just closes it. The message
// comes after the save and is skipped when the save throws.
void TfraLayoutDesign::butSaveClick() {
  if (!Modified) return;
  SaveLayout();
  ui::Ui().ShowMessage("Layout Saved.");
}

// The reset happens at the client first; Init then reloads its layout, which discards unsaved
// edits here. If the reset throws, Init is not reached and the edits stay.
void TfraLayoutDesign::butDefaultClick() {
  Client->ResetLayout();
  Init(*Client);
}

// ---- TfrmLayoutDesign ----

TfrmLayoutDesign::TfrmLayoutDesign(QWidget* Parent) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmLayoutDesign", "Layout Design", 560, 460, 13});
  fraLayoutDesign_ = new TfraLayoutDesign(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fraLayoutDesign_);
  // A failed save or reset leaves the window open with the error shown.
  TfraLayoutDesign* frame = fraLayoutDesign_;
  // Wraps an action so that an exception ends in a message, since Qt does not support exceptions
  // that leave a slot and pass through its event loop.
  auto route = [this](QPushButton& button, std::function<void()> action) {
    ui::Connect(&button, &QPushButton::clicked, this, [action = std::move(action)] {
      try {
        action();
      } catch (const std::exception& e) {
        ui::Ui().ShowMessage(e.what());
      }
    });
  };
  route(frame->butSave(), [frame] { frame->butSaveClick(); });
  route(frame->butDefault(), [frame] { frame->butDefaultClick(); });
  // accept() follows the save inside the same action, so an exception from the save skips it.
  route(frame->butOK(), [this, frame] {
    frame->butSaveClick();
    accept();
  });
  // Needs no wrapper, as it only closes the window and calls neither the frame nor the client.
  ui::Connect(&frame->butCancel(), &QPushButton::clicked, this, &QDialog::reject);
}

// Loading happens before the window is shown and outside the button wrapper, so a failure to load
// reaches the caller and no window appears. The client must live at least until this returns.
void TfrmLayoutDesign::Execute(TSearchManagerBase& Client) {
  fraLayoutDesign_->Init(Client);
  ui::ShowModal(*this);
}

}  // namespace corvinel
