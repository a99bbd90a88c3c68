/*
 * Holds the frames that show an analysis: record grids, the rule list, the list of requirements
 * and exceptions, and the notes. List rows carry raw pointers to the analysis's objects and edits
 * go into those objects; the frame then calls OnChange, with -1 for a re-run of the analysis and
 * another value for a refresh. A re-run may free the objects, so code here finishes with them
 * before that call. While a record grid changes its own rows, filling_ keeps those changes from
 * being taken for clicks.
 */
#include "searchmanager/analysiswindow/AnalysisFrames.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "analysis/ExceptionTemplates.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"
#include "platform/ui/Color.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/analysiswindow/AnalysisDialogs.h"
#include "searchmanager/analysiswindow/LegalWindow.h"
#include "searchmanager/analysiswindow/MemoText.h"

namespace corvinel {

namespace {

constexpr int kRefresh = 1;  // any Mode but -1: refresh the lists and the score

// Rows store addresses as plain integers, which lose the type: PointerOf must name the same type
// that went in. A row that holds no address gives nullptr.
template <typename T>
QVariant Pointer(T* p) {
  return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(p));
}
template <typename T>
T* PointerOf(const QVariant& v) {
  return reinterpret_cast<T*>(v.value<quintptr>());
}

QIcon TabImage() {
  static const QIcon icon = [] {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(pixmap);
  }();
  return icon;
}

QColor TextColor(int32_t color, const QWidget& widget) {
  if (color == kWindowTextColor) return widget.palette().color(QPalette::WindowText);
  return ui::ToQColor(static_cast<ui::TColor>(color));
}

// The grid-line style sheet of the lists paints no item background of its own: the rows'
// colour goes under each cell first, the highlight for a selected row. In a record grid
// (Grid set) rows dated before the active prior are cyan; checking a prior moves the cutoff
// without a refill, so the colour is decided as each row is drawn.
class TRowDelegate : public QStyledItemDelegate {
 public:
  TRowDelegate(QTreeWidget& View, const TfraAnalysisGrid* Grid)
      : QStyledItemDelegate(&View), grid_(Grid) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    if (Option.state & QStyle::State_Selected) {
      const QPalette::ColorGroup group =
          !(Option.state & QStyle::State_Enabled) ? QPalette::Disabled
          : (Option.state & QStyle::State_Active) ? QPalette::Active
                                                  : QPalette::Inactive;
      Painter->fillRect(Option.rect, Option.palette.brush(group, QPalette::Highlight));
    } else if (BeforeCutoff(Index)) {
      Painter->fillRect(Option.rect, Qt::cyan);
    }
    QStyledItemDelegate::paint(Painter, Option, Index);
  }

 private:
  // The record hangs on column 0 only, so a cell of another column looks it up there. A record
  // dated on the cutoff itself is not before it, and special records never count as before it.
  bool BeforeCutoff(const QModelIndex& Index) const {
    if (!grid_ || !grid_->Analysis) return false;
    const auto* r = PointerOf<TAnalysisIndex>(Index.siblingAtColumn(0).data(Qt::UserRole));
    return r && r->Date < grid_->Analysis->GetCutoffDate() && !r->IsSpecial;
  }
  const TfraAnalysisGrid* grid_;
};

QTreeWidget* MakeListView(QWidget* parent, const QStringList& captions,
                          const TfraAnalysisGrid* grid = nullptr) {
  auto* view = new QTreeWidget(parent);
  view->setItemDelegate(new TRowDelegate(*view, grid));
  view->setObjectName("lvMain");
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setAllColumnsShowFocus(true);
  view->setHeaderLabels(captions);
  view->header()->setSectionsMovable(false);
  view->setStyleSheet(
      "QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }");
  return view;
}

// Joins the comments of the record's lands, skipping blank ones: "A", "" and "B" give "A | B". The
// field's place is looked up by name once and kept.
std::string CommentOf(const TAnalysisIndex& index) {
  static const int kComment = [] {
    for (size_t i = 0; i < LandFieldNames.size(); ++i)
      if (LandFieldNames[i] == "LAND COMMENT") return static_cast<int>(i);
    return 0;
  }();
  std::string joined;
  for (const auto& land : index.Lands) {
    const std::string value = text::Trim(land->Values[kComment].ToText());
    if (value.empty()) continue;
    if (!joined.empty()) joined += " | ";
    joined += value;
  }
  return joined;
}

}  // namespace

QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Caption) {
  auto* button = new QPushButton(Caption, Parent);
  button->setObjectName(Name);
  return button;
}

QVBoxLayout* StackLayout(QWidget& Widget, int Margin) {
  auto* layout = new QVBoxLayout(&Widget);
  layout->setContentsMargins(Margin, Margin, Margin, Margin);
  layout->setSpacing(Margin);
  return layout;
}

// Goes up through all parents, so with tabs inside tabs the page is marked at each level. Frame
// must sit inside a page, not be the page itself, as isAncestorOf is false for the widget itself.
// With ClearWhenEmpty false an empty frame leaves the icon alone, so it does not wipe one set by
// another frame on the same page.
void SetTabImage(QWidget& Frame, bool HasRows, bool ClearWhenEmpty) {
  if (!HasRows && !ClearWhenEmpty) return;
  for (QWidget* p = Frame.parentWidget(); p; p = p->parentWidget()) {
    auto* tabs = qobject_cast<QTabWidget*>(p);
    if (!tabs) continue;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->isAncestorOf(&Frame))
        tabs->setTabIcon(i, HasRows ? TabImage() : QIcon());
  }
}

// ---- TfraAnalysisGrid ----

TfraAnalysisGrid::TfraAnalysisGrid(QWidget* Parent, const char* Name) : QWidget(Parent) {
  setObjectName(Name);
  lvMain_ = MakeListView(this,
                         {"Book", "Page", "Doc #", "Instr Type", "Grantors", "Grantees", "Date",
                          "Consideration", "Comment"},
                         this);
  lvMain_->headerItem()->setTextAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
  lvMain_->setContextMenuPolicy(Qt::CustomContextMenu);
  StackLayout(*this, 0)->addWidget(lvMain_);

  mnuAnalysis_ = new QMenu(this);
  mnuAnalysis_->setObjectName("mnuAnalysis");
  auto item = [this](QMenu* menu, const char* name, const char* caption,
                     std::function<void()> run) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    ui::Connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
  };
  QMenu* document = mnuAnalysis_->addMenu("View Document");
  document->menuAction()->setObjectName("mnuViewDocument");
  item(document, "mnuAllPages", "All Pages", [this] { ViewImage("ALL"); });
  item(document, "mnuFirstPage", "First Page", [this] { ViewImage("FIRST"); });
  item(document, "mnuFirstLast", "First and Last Page", [this] { ViewImage("FIRSTLAST"); });
  item(document, "mnuSelectPage", "Select Page", [this] { ViewImage("SELECT"); });
  item(mnuAnalysis_, "mnuViewRE", "View R/E", [this] { ViewExceptions(); });
  item(mnuAnalysis_, "mnuRemoveIndex", "Remove Index", [this] { RemoveIndex(); });
  item(mnuAnalysis_, "mnuEditNames", "Edit Names", [this] { EditNames(); });
  item(mnuAnalysis_, "mnuPrintPage", "Print This Page", [this] {
    if (OnPrintPage) OnPrintPage(*this);
  })->setEnabled(false);
  item(mnuAnalysis_, "mnuViewLegal", "View Legal", [this] { ViewLegal(); });
  mnuAnalysis_->addSeparator();
  item(mnuAnalysis_, "mnuViewIndex", "View Index", [this] { ViewIndex(); })->setEnabled(false);

  // The callbacks may be set after the grid is made, so the entries that need one are enabled or
  // disabled each time the menu opens.
  ui::Connect(lvMain_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    MenuItem("mnuPrintPage")->setEnabled(static_cast<bool>(OnPrintPage));
    MenuItem("mnuViewIndex")->setEnabled(EnableIndexViewer && static_cast<bool>(OnViewIndex));
    mnuAnalysis_->popup(lvMain_->viewport()->mapToGlobal(at));
  });
  ui::Connect(lvMain_, &QTreeWidget::itemDoubleClicked, this, [this] { ViewExceptions(); });
  ui::Connect(lvMain_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
    if (!filling_ && column == 0) PriorClicked(row);
  });
  // Mouse events go to the viewport, not to the tree widget, so the filter sits there.
  lvMain_->viewport()->installEventFilter(this);
}

// The names form has no Qt parent, so the grid itself has to free one that is still open.
TfraAnalysisGrid::~TfraAnalysisGrid() { delete editNames_; }

// Searches submenus too. The name must match one given in the constructor, as the callers use the
// result without a test.
QAction* TfraAnalysisGrid::MenuItem(const char* Name) const {
  return mnuAnalysis_->findChild<QAction*>(Name);
}

TAnalysisIndex* TfraAnalysisGrid::RecordOf(const QTreeWidgetItem* Row) {
  return Row ? PointerOf<TAnalysisIndex>(Row->data(0, Qt::UserRole)) : nullptr;
}

TAnalysisIndex* TfraAnalysisGrid::FocusedRecord() const { return RecordOf(lvMain_->currentItem()); }

int TfraAnalysisGrid::RowCount() const { return lvMain_->topLevelItemCount(); }

void TfraAnalysisGrid::Clear() {
  filling_ = true;
  lvMain_->clear();
  filling_ = false;
}

// Rebuilds the grid from Items, last record first; without Items the rows stay as they are.
// filling_ is on throughout, because setting a check box would otherwise reach PriorClicked.
void TfraAnalysisGrid::Fill() {
  if (!Items) return;
  filling_ = true;
  lvMain_->setUpdatesEnabled(false);
  lvMain_->clear();
  QList<QTreeWidgetItem*> rows;
  for (auto it = Items->rbegin(); it != Items->rend(); ++it) {
    if ((*it)->IsHidden != ShowHidden) continue;
    auto* row = new QTreeWidgetItem;
    row->setData(0, Qt::UserRole, Pointer(*it));
    rows.push_back(row);
  }
  lvMain_->addTopLevelItems(rows);
  for (QTreeWidgetItem* row : rows) FillItem(*row);
  // The list's set column widths, widened where this font needs more for a date or a caption.
  const int widths[] = {70, 70, 100, 100, 275, 275, 80, 100, 200};
  const QFontMetrics metrics(lvMain_->font());
  const int pad = metrics.horizontalAdvance("W");
  for (int c = 0; c < 9; ++c) {
    int width =
        std::max(widths[c], metrics.horizontalAdvance(lvMain_->headerItem()->text(c)) + pad);
    if (c == 6) width = std::max(width, metrics.horizontalAdvance("00/00/0000") + pad);
    lvMain_->setColumnWidth(c, width);
  }
  lvMain_->setUpdatesEnabled(true);
  filling_ = false;
  SetTabImage(*this, !rows.isEmpty(), true);
  MenuItem("mnuRemoveIndex")->setText(ShowHidden ? "Restore" : "Remove Index");
  MenuItem("mnuEditNames")->setVisible(true);
}

// Writes one row from its record, and is also used alone after an edit. The old filling_ is put
// back rather than cleared: within Fill the flag has to stay on until the last row is done.
void TfraAnalysisGrid::FillItem(QTreeWidgetItem& Row) {
  const TAnalysisIndex& r = *RecordOf(&Row);
  const bool wasFilling = filling_;
  filling_ = true;
  // A released record with book "12" shows "--12", and a date of 0 shows as blank.
  const std::string texts[9] = {
      (r.Released ? "--" : "") + r.Book,
      r.Page,
      r.Doc,
      r.DocType,
      r.GrantorsText(),
      r.GranteesText(),
      r.Date == 0 ? std::string() : rtl::FormatDateTime("mm/dd/yyyy", r.Date),
      rtl::Format("%.2f", static_cast<double>(r.Consideration.ToDouble())),
      CommentOf(r)};
  const QColor text = TextColor(r.DisplayColor(), *lvMain_);
  for (int c = 0; c < 9; ++c) {
    Row.setText(c, ui::ToQString(texts[c]));
    Row.setForeground(c, text);
  }
  Row.setTextAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
  if (CheckBoxes) Row.setCheckState(0, r.IsActivePrior ? Qt::Checked : Qt::Unchecked);
  filling_ = wasFilling;
}

void TfraAnalysisGrid::SetLegalVisible(bool Value) { MenuItem("mnuViewLegal")->setVisible(Value); }

void TfraAnalysisGrid::ViewImage(const std::string& Pages) {
  TAnalysisIndex* record = FocusedRecord();
  if (OnViewImage && record) OnViewImage(this, record->ImageID, Pages);
}

// Edits the record's exceptions in the dialog; with Analysis and Index set it lists the manual
// ones as well and can add more. The row is rewritten before OnChange, whose handler may refill
// the grid and delete it.
void TfraAnalysisGrid::ViewExceptions() {
  QTreeWidgetItem* row = lvMain_->currentItem();
  TAnalysisIndex* record = RecordOf(row);
  if (!record) return;
  TfrmExceptions dialog(this);
  dialog.Analysis = Analysis;
  dialog.Index = record;
  TExceptRefs items;
  for (const auto& e : record->Exceptions) items.push_back(e.get());
  if (!dialog.Execute(items)) return;
  FillItem(*row);
  if (OnChange) OnChange(kRefresh);
}

// Flips the flag of the selected records and asks for a re-run. The result is true also when
// nothing was selected or there is no OnChange; it is false only when the re-run threw and the
// flags were put back.
bool TfraAnalysisGrid::ToggleHidden() {
  std::vector<TAnalysisIndex*> toggled;
  for (QTreeWidgetItem* row : lvMain_->selectedItems()) toggled.push_back(RecordOf(row));
  for (TAnalysisIndex* record : toggled) record->IsHidden = !record->IsHidden;
  if (toggled.empty() || !OnChange) return true;
  try {
    // A re-run that succeeds frees these records: nothing here reads them afterwards.
    OnChange(-1);
    return true;
  } catch (const std::exception& e) {
    // A failed re-run keeps the analysis's records: they get their flags back.
    for (TAnalysisIndex* record : toggled) record->IsHidden = !record->IsHidden;
    ui::Ui().ShowMessage(e.what());
    return false;
  }
}

void TfraAnalysisGrid::RemoveIndex() {
  if (!Analysis) return;
  // The re-run happens inside ToggleHidden, so sorting by date has to be switched off before it.
  // The old setting comes back only when the re-run failed and the old records stay in use.
  const bool sortByDate = Analysis->SortByDate;
  Analysis->SortByDate = false;
  if (!ToggleHidden()) Analysis->SortByDate = sortByDate;
}

void TfraAnalysisGrid::EditNames() {
  TAnalysisIndex* record = FocusedRecord();
  if (!record) return;
  // The form has no parent, so disabling the grid's window on the next line does not reach it.
  editNames_ = new TfrmEditNames(nullptr);
  // Makes the form act as modal: the user cannot work in this window while the form holds one of
  // its records.
  window()->setEnabled(false);
  QPointer<TfraAnalysisGrid> self(this);
  editNames_->Execute(*record, [self](bool accepted) {
    if (self) self->NamesEdited(accepted);
  });
}

// The window is enabled first, whatever the answer, or it would stay locked. OnNamesEdited comes
// before the re-run because that may free the record. The exception is caught here: this runs
// inside the form's close event, and Qt does not support exceptions passing through its event
// handling.
void TfraAnalysisGrid::NamesEdited(bool Accepted) {
  window()->setEnabled(true);
  if (!Accepted) return;
  if (OnNamesEdited) OnNamesEdited(FocusedRecord());
  if (!OnChange) return;
  try {
    OnChange(-1);
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

void TfraAnalysisGrid::ViewLegal() {
  TAnalysisIndex* record = FocusedRecord();
  if (!OnLegal || !record) return;
  TfrmLegal legal(this);
  legal.IndexLegal = true;
  // The dialog edits a copy; the result goes to OnLegal, and the record's own Legal is not written
  // here.
  std::string text = record->Legal;
  if (legal.ShowLegal(text)) OnLegal(text);
}

void TfraAnalysisGrid::ViewIndex() {
  TAnalysisIndex* record = FocusedRecord();
  if (EnableIndexViewer && OnViewIndex && record) OnViewIndex(*record);
}

// Keeps at most one prior active: ticking row B while A is ticked unticks A and sets both records'
// flags, and unticking the active one leaves none. itemChanged also comes for other changes of
// column 0, so a tick that agrees with the record ends the call early.
void TfraAnalysisGrid::PriorClicked(QTreeWidgetItem* Row) {
  TAnalysisIndex* record = RecordOf(Row);
  if (!record || !CheckBoxes) return;
  const bool checked = Row->checkState(0) == Qt::Checked;
  if (checked == record->IsActivePrior) return;
  filling_ = true;
  for (int i = 0; i < RowCount(); ++i) {
    QTreeWidgetItem* other = lvMain_->topLevelItem(i);
    if (other != Row) other->setCheckState(0, Qt::Unchecked);
    RecordOf(other)->IsActivePrior = other->checkState(0) == Qt::Checked;
  }
  filling_ = false;
  if (OnChange) OnChange(kRefresh);
  lvMain_->viewport()->update();
}

// Alt and a left click open all pages of the row's document; with Shift as well they hide or
// restore the selected records. The press is swallowed in both cases, even off the rows, so the
// tree does not handle it too.
bool TfraAnalysisGrid::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lvMain_->viewport() && Event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    const Qt::KeyboardModifiers keys = mouse->modifiers();
    if (mouse->button() == Qt::LeftButton && (keys & Qt::AltModifier)) {
      QTreeWidgetItem* row = lvMain_->itemAt(mouse->position().toPoint());
      if (keys & Qt::ShiftModifier) {
        if (row) {
          lvMain_->setCurrentItem(row);
          ui::Guard([this] { ToggleHidden(); });
        }
      } else if (row) {
        lvMain_->setCurrentItem(row);
        ui::Guard([this] { ViewImage("ALL"); });
      }
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// ---- TfraRuleGrid ----

TfraRuleGrid::TfraRuleGrid(QWidget* Parent, const char* Name) : QWidget(Parent) {
  setObjectName(Name);
  lvMain_ = MakeListView(this, {"Rule Violations"});
  StackLayout(*this, 0)->addWidget(lvMain_);
  ui::Connect(lvMain_, &QTreeWidget::itemDoubleClicked, this, [this] { EditItems(); });
}

void TfraRuleGrid::Clear() { lvMain_->clear(); }

void TfraRuleGrid::Fill() {
  if (!Filled) return;
  lvMain_->clear();
  for (TExcept* item : Items) {
    auto* row = new QTreeWidgetItem(lvMain_, {ui::ToQString(item->Description)});
    row->setData(0, Qt::UserRole, Pointer(item));
    row->setForeground(0, item->Ignore() ? lvMain_->palette().color(QPalette::WindowText)
                                         : TextColor(item->Color, *lvMain_));
  }
  lvMain_->resizeColumnToContents(0);
  SetTabImage(*this, !Items.empty(), false);
}

// Opens the dialog on all the rules, not just the one clicked. Its Analysis is not set, so it
// offers no Add button.
void TfraRuleGrid::EditItems() {
  if (!lvMain_->currentItem()) return;
  TfrmExceptions dialog(this);
  if (!dialog.Execute(Items)) return;
  Fill();
  if (OnChange) OnChange(kRefresh);
}

// ---- TListDrag ----

TListDrag::TListDrag(QListWidget& List) : QObject(&List), list_(List), timer_(new QTimer(this)) {
  // The timer runs for the object's whole life, so TfraRE makes one when a drag starts and deletes
  // it when the drag ends. With 125 ms between ticks the list scrolls up to eight rows a second.
  timer_->setInterval(125);
  ui::Connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_->start();
}

TListDrag::~TListDrag() { timer_->stop(); }

void TListDrag::Tick() {
  QScrollBar& bar = *list_.verticalScrollBar();
  const int top = bar.value();  // the list scrolls per row: the top row's index
  if (ScrollDirection < 0 && top > 0) bar.setValue(top - 1);
  if (ScrollDirection > 0 && top < list_.count() - 1) bar.setValue(top + 1);
}

// ---- TfraRE ----

namespace {

// Word-wrapped rows of their text's height plus a letter, at most 255 pixels.
class TREDelegate : public QStyledItemDelegate {
 public:
  explicit TREDelegate(QListWidget& list) : QStyledItemDelegate(&list), list_(list) {}

  // Measuring and painting must use the same flags, or the text would wrap differently from the
  // height worked out for it.
  static constexpr int kFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

  // With a font height of 16, three wrapped lines give 48 + 16 = 64; from 256 up the height is cut
  // to 255. The rectangle is about a million pixels high so that it does not limit the text, and
  // the width is at least 1 for a list that has no size yet.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const QFontMetrics metrics(list_.font());
    const int width = std::max(1, list_.viewport()->width());
    const QRect text = metrics.boundingRect(QRect(0, 0, width, 1 << 20), kFlags,
                                            index.data(Qt::DisplayRole).toString());
    int height = text.height() + metrics.height();
    if (height >= 256) height = 255;
    return {width, height};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QPalette& palette = list_.palette();
    const bool selected = option.state & QStyle::State_Selected;
    QRect row = option.rect;
    row.setLeft(0);
    row.setWidth(list_.viewport()->width());
    painter->fillRect(row, palette.color(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(list_.font());
    // Half a letter above and half below use up the extra letter that sizeHint added: 8 and 8 for
    // a height of 16.
    const int inset = QFontMetrics(list_.font()).height() / 2;
    painter->drawText(row.adjusted(0, inset, 0, -inset), kFlags,
                      index.data(Qt::DisplayRole).toString());
  }

 private:
  QListWidget& list_;
};

// Every blank-separated word with its first letter in upper case.
std::string CapitalFirstLetters(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i)
    if (i == 0 || out[i - 1] == ' ') out[i] = text::AnsiUpperCase(std::string(1, out[i]))[0];
  return out;
}

}  // namespace

TfraRE::TfraRE(QWidget* Parent, const char* Name) : QWidget(Parent) {
  setObjectName(Name);
  memRE_ = new QListWidget(this);
  memRE_->setObjectName("memRE");
  memRE_->setItemDelegate(new TREDelegate(*memRE_));
  // Row heights depend on the width, so the rows are laid out again when the list is resized.
  memRE_->setResizeMode(QListView::Adjust);
  // TListDrag counts the scroll bar's value in rows, which holds only in this mode.
  memRE_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  memRE_->setWordWrap(true);
  memRE_->viewport()->installEventFilter(this);
  auto* bottom = new QWidget(this);
  bottom->setObjectName("panBottom");
  btnCopy_ = MakeButton(bottom, "btnCopy", "&Copy");
  btnAdd_ = MakeButton(bottom, "btnAdd", "&Add");
  btnUp_ = MakeButton(bottom, "btnUp", "&Up");
  btnDn_ = MakeButton(bottom, "btnDn", "&Dn");
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(0, 2, 0, 2);
  row->addStretch();
  for (QPushButton* b : {btnCopy_, btnAdd_, btnUp_, btnDn_}) row->addWidget(b);
  row->addStretch();
  auto* layout = StackLayout(*this, 0);
  layout->addWidget(memRE_, 1);
  layout->addWidget(bottom);
  ui::Connect(btnCopy_, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
  ui::Connect(btnAdd_, &QPushButton::clicked, this, [this] { Add(); });
  ui::Connect(btnUp_, &QPushButton::clicked, this, [this] { Up(); });
  ui::Connect(btnDn_, &QPushButton::clicked, this, [this] { Dn(); });
  ui::Connect(memRE_, &QListWidget::itemDoubleClicked, this,
              [this](QListWidgetItem* clicked) { EditRow(memRE_->row(clicked)); });
}

TfraRE::~TfraRE() { EndDrag(); }

TExcept* TfraRE::ItemOf(int Row) const {
  if (Row < 0 || Row >= memRE_->count()) return nullptr;
  return PointerOf<TExcept>(memRE_->item(Row)->data(Qt::UserRole));
}

std::string TfraRE::RowText(int Row) const { return ui::FromQString(memRE_->item(Row)->text()); }

namespace {
// Drops one line break from the end, which would otherwise show as an empty last line in the row.
std::string DisplayTextOf(const TExcept& item) {
  std::string text = item.GetDisplayText();
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  return text;
}
}  // namespace

void TfraRE::Clear() {
  EndDrag();
  memRE_->clear();
}

void TfraRE::Fill(const TExceptRefs& Items) {
  Clear();
  for (TExcept* item : Items) {
    auto* row = new QListWidgetItem(ToMemo(DisplayTextOf(*item)));
    row->setData(Qt::UserRole, Pointer(item));
    memRE_->addItem(row);
  }
  SetTabImage(*this, !Items.empty(), false);
}

// Changes only what the rows show, not the items. The text starts from the item each time, so a
// second call with other buyers works too.
void TfraRE::RetextBuyers(const std::string& Buyers) {
  for (int i = 0; i < memRE_->count(); ++i)
    memRE_->item(i)->setText(
        ToMemo(ReplaceNamesPlaceholder(DisplayTextOf(*ItemOf(i)), "Buyers", Buyers)));
}

void TfraRE::CopyToClipboard() {
  std::string all;
  for (int i = 0; i < memRE_->count(); ++i) all += FromMemo(memRE_->item(i)->text()) + "\r\n\r\n";
  // An 0xAB byte at a line's end and the break after it become one 0x0B, and 0xB6 bytes are
  // dropped. These are single bytes, so this is done before the text is turned into a QString.
  all = text::StringReplace(all, "\xAB\r\n", "\x0B");
  all.erase(std::remove(all.begin(), all.end(), '\xB6'), all.end());
  QApplication::clipboard()->setText(ui::ToQString(all));
}

// The clones are made for no record. Refilling writes the items' own texts into the rows, so the
// buyers' names go in after OnChange.
void TfraRE::Add() {
  if (!Analysis) return;
  TfrmManuals manuals(this);
  const TExceptRefs chosen = manuals.Execute(*Analysis);
  for (TExcept* pick : chosen) Analysis->AddedManually.push_back(pick->CloneFor(nullptr));
  if (!chosen.empty() && OnChange) OnChange(0);
  if (!Analysis->Buyers.empty()) RetextBuyers(CapitalFirstLetters(Analysis->Buyers));
}

// Takes the row out, puts it in at Other and makes it current. For neighbours this is a swap, for
// others a move: A B C D with 0 and 2 becomes B C A D. The callers set the positions.
void TfraRE::Swap(int Row, int Other) {
  QListWidgetItem* moving = memRE_->takeItem(Row);
  memRE_->insertItem(Other, moving);
  memRE_->setCurrentRow(Other);
}

// Positions count from 1: moving row 2 up gives it position 2 and the row above it position 3.
// They are set before Swap, while the row numbers still fit; the other rows keep theirs.
void TfraRE::Up() {
  const int row = memRE_->currentRow();
  if (row < 1 || !memRE_->currentItem()->isSelected()) return;
  ItemOf(row)->Position = row;
  ItemOf(row - 1)->Position = row + 1;
  Swap(row, row - 1);
}

// Moving row 0 down gives it position 2 and the one below it position 1.
void TfraRE::Dn() {
  const int row = memRE_->currentRow();
  if (row < 0 || row >= memRE_->count() - 1 || !memRE_->currentItem()->isSelected()) return;
  ItemOf(row)->Position = row + 2;
  ItemOf(row + 1)->Position = row + 1;
  Swap(row, row + 1);
}

void TfraRE::EditRow(int Row) {
  TExcept* item = ItemOf(Row);
  if (!item) return;
  const uint8_t apply = item->Apply();
  TfrmExceptions dialog(this);
  if (!dialog.Execute({item})) return;
  // An item that changed between requirement and exception, or is now ignored, may no longer
  // belong in this list, so the owner is told through OnChange; otherwise new text for this row is
  // enough.
  if (item->Apply() != apply || item->Ignore()) {
    if (OnChange) OnChange(0);
  } else {
    memRE_->item(Row)->setText(ToMemo(DisplayTextOf(*item)));
  }
}

void TfraRE::StartDrag() {
  EndDrag();
  drag_ = new TListDrag(*memRE_);
}

// Sets the scroll direction and the cursor, and tells whether a drop at Pos would do anything: it
// must lie over a row other than the dragged one, which is the current row. With a viewport 200
// high, y = -5 scrolls up, 210 scrolls down, and a y from 0 to 200 stands still.
bool TfraRE::DragOver(const QPoint& Pos) {
  const QRect inside = memRE_->viewport()->rect();
  if (drag_) drag_->ScrollDirection = Pos.y() < 0 ? -1 : (Pos.y() > inside.height() ? 1 : 0);
  if (!inside.contains(Pos)) {
    memRE_->viewport()->setCursor(Qt::SplitVCursor);
    return false;
  }
  memRE_->viewport()->unsetCursor();
  QListWidgetItem* target = memRE_->itemAt(Pos);
  return target && memRE_->currentItem() && target != memRE_->currentItem();
}

void TfraRE::DragDrop(const QPoint& Pos) {
  if (!DragOver(Pos)) return;
  const int from = memRE_->currentRow();
  const int to = memRE_->row(memRE_->itemAt(Pos));
  Swap(from, to);
  // A drop can shift many rows, so each one gets its position from its new place, 1 for the first;
  // Up and Dn set only two.
  for (int i = 0; i < memRE_->count(); ++i) ItemOf(i)->Position = i + 1;
}

void TfraRE::EndDrag() {
  delete drag_;
  drag_ = nullptr;
  if (memRE_) memRE_->viewport()->unsetCursor();
}

bool TfraRE::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != memRE_->viewport()) return QWidget::eventFilter(Watched, Event);
  auto* mouse = dynamic_cast<QMouseEvent*>(Event);
  if (!mouse) return false;
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
      pressed_ = mouse->button() == Qt::LeftButton && memRE_->itemAt(mouse->position().toPoint());
      pressAt_ = mouse->position().toPoint();
      // The list gets the press as well and makes the row current, which DragOver and DragDrop
      // rely on.
      return false;
    case QEvent::MouseMove:
      if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) return false;
      // Smaller movements stay a click. With a drag distance of 10, moving 6 across and 4 down
      // starts the drag.
      if (!drag_ && (mouse->position().toPoint() - pressAt_).manhattanLength() >=
                        QApplication::startDragDistance())
        StartDrag();
      if (drag_) DragOver(mouse->position().toPoint());
      return true;  // the list does not move its selection while a row is dragged
    case QEvent::MouseButtonRelease:
      if (drag_ && mouse->button() == Qt::LeftButton) {
        DragDrop(mouse->position().toPoint());
        EndDrag();
        pressed_ = false;
        return true;
      }
      pressed_ = false;
      return false;
    default: return false;
  }
}

// ---- TfraNotes ----

TfraNotes::TfraNotes(QWidget* Parent, const char* Name) : QWidget(Parent) {
  setObjectName(Name);
  memNotes_ = new QPlainTextEdit(this);
  memNotes_->setObjectName("memNotes");
  memNotes_->installEventFilter(this);
  StackLayout(*this, 0)->addWidget(memNotes_);
  ui::Connect(memNotes_, &QPlainTextEdit::textChanged, this, [this] {
    if (OnChange) OnChange();
  });
}

// Setting the text sends textChanged when it alters the memo, so OnChange can be called for this
// as for typing.
void TfraNotes::SetNotes(const std::string& Notes, const std::string& User) {
  UserName = User;
  memNotes_->setPlainText(ToMemo(Notes));
}

// Ends each line with "\r\n". A last empty line is dropped first, so "A\nB" and "A\nB\n" both give
// "A\r\nB\r\n", and an empty memo gives an empty string.
std::string TfraNotes::Notes() const {
  QStringList lines = memNotes_->toPlainText().split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  std::string text;
  for (const QString& line : lines) text += ui::FromQString(line) + "\r\n";
  return text;
}

void TfraNotes::InsertStamp() {
  const std::string stamp =
      "--" + UserName + " " + rtl::FormatDateTime("mm/dd/yyyy h:nn am/pm", rtl::Now()) + "--";
  memNotes_->insertPlainText(ui::ToQString(stamp));
}

bool TfraNotes::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == memNotes_ && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_F5) {
    InsertStamp();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace corvinel
