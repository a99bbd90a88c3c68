/*
 * Lets the user build an ordered list of sort fields with one direction for them all. Execute
 * fills the combo box and the table from its arguments, shows the dialog modally and, on OK, reads
 * the table back into the caller's list. The table itself is the working state: each row holds a
 * caption and, under Qt::UserRole, the field's key, and the buttons add, remove or swap rows
 * directly. Rows are matched by key, and their order from top to bottom is the order of the
 * result.
 */
#include "searchmanager/results/SortWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/form/FormControl.h"
#include "platform/text/Text.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace {

using ui::MakeArrow;
using ui::MakeButton;

}  // namespace

TfrmSort::TfrmSort(QWidget* Parent) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmSort", "Sort", 420, 330, 13});

  cmbSort_ = new QComboBox(this);
  cmbSort_->setObjectName("cmbSort");
  auto* order = new QGroupBox("Sort Order", this);
  order->setObjectName("rgSortOrder");
  // Both buttons have the group box as parent, which makes Qt treat them as exclusive: checking
  // one clears the other.
  rbAscending_ = new QRadioButton("Ascending", order);
  rbAscending_->setObjectName("rbAscending");
  rbDescending_ = new QRadioButton("Descending", order);
  rbDescending_->setObjectName("rbDescending");
  auto* orderRow = new QHBoxLayout(order);
  orderRow->addWidget(rbAscending_);
  orderRow->addWidget(rbDescending_);

  lvFieldsSel_ = new QTableWidget(0, 1, this);
  lvFieldsSel_->setObjectName("lvFieldsSel");
  lvFieldsSel_->setHorizontalHeaderLabels({"Field"});
  lvFieldsSel_->horizontalHeader()->setStretchLastSection(true);
  lvFieldsSel_->verticalHeader()->hide();
  // Row height follows the dialog's font: a font height of 16 gives rows of 22 pixels.
  lvFieldsSel_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  lvFieldsSel_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // SelectedRow, and through it Remove and the arrows, works on one row, so no more than one may
  // be selected.
  lvFieldsSel_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows reads the captions back from the cells, so an edited cell would change the caption
  // returned to the caller.
  lvFieldsSel_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFieldsSel_->setShowGrid(true);

  butAdd_ = MakeButton(this, "butAdd", "Add");
  butAddAll_ = MakeButton(this, "butAddAll", "Add All");
  butRemove_ = MakeButton(this, "butRemove", "Remove");
  butRemoveAll_ = MakeButton(this, "butRemoveAll", "Remove All");
  butUp_ = MakeArrow(this, "butUp", Qt::UpArrow);
  butDown_ = MakeArrow(this, "butDown", Qt::DownArrow);
  butOK_ = MakeButton(this, "butOK", "OK");
  butOK_->setDefault(true);
  butCancel_ = MakeButton(this, "butCancel", "Cancel");

  ui::Connect(butAdd_, &QPushButton::clicked, this, [this] { butAddClick(); });
  ui::Connect(butAddAll_, &QPushButton::clicked, this, [this] { butAddAllClick(); });
  ui::Connect(butRemove_, &QPushButton::clicked, this, [this] { butRemoveClick(); });
  ui::Connect(butRemoveAll_, &QPushButton::clicked, this, [this] { butRemoveAllClick(); });
  ui::Connect(butUp_, &QToolButton::clicked, this, [this] { MoveRow(-1); });
  ui::Connect(butDown_, &QToolButton::clicked, this, [this] { MoveRow(+1); });
  ui::Connect(butOK_, &QPushButton::clicked, this, &QDialog::accept);
  ui::Connect(butCancel_, &QPushButton::clicked, this, &QDialog::reject);

  // Made without a parent, like the arrow row and the grid; each gets its owner when it is added
  // to an outer layout.
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(butAdd_);
  buttons->addWidget(butAddAll_);
  buttons->addWidget(butRemove_);
  buttons->addWidget(butRemoveAll_);
  auto* arrows = new QHBoxLayout;
  arrows->addWidget(butUp_);
  arrows->addWidget(butDown_);
  buttons->addLayout(arrows);
  buttons->addStretch();

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Available Fields:", this), 0, 0);
  grid->addWidget(cmbSort_, 1, 0);
  grid->addWidget(order, 2, 0);
  grid->addWidget(new QLabel("Selected Fields:", this), 3, 0);
  grid->addWidget(lvFieldsSel_, 4, 0);
  grid->addLayout(buttons, 4, 1);
  // The table's row takes all the spare height when the dialog grows.
  grid->setRowStretch(4, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(butOK_);
  bottom->addWidget(butCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(bottom);
}

// SortList is both input and result. It is replaced as a whole on OK, possibly by an empty list,
// and left untouched when false is returned. Table and combo box are emptied first, so nothing
// stays from an earlier call.
bool TfrmSort::Execute(std::vector<TSortColumn>& SortList, const std::vector<TSortField>& Fields) {
  lvFieldsSel_->setRowCount(0);
  cmbSort_->clear();
  for (const TSortField& f : Fields) cmbSort_->addItem(ui::ToQString(f.Caption), f.Key);
  if (cmbSort_->count() > 0) cmbSort_->setCurrentIndex(0);
  // Columns already in the list are shown even if Fields does not offer them.
  for (const TSortColumn& c : SortList) AppendRow({c.Field.Key, text::Trim(c.Field.Caption)});
  // Only the first column's direction counts, and anything but "DESC" means ascending. A list of
  // DESC, ASC opens as Descending, and OK then returns DESC for both.
  const bool descending = !SortList.empty() && text::Trim(SortList.front().Direction) == "DESC";
  (descending ? rbDescending_ : rbAscending_)->setChecked(true);

  if (ui::ShowModal(*this) != ui::mrOK) return false;
  const std::string direction = rbDescending_->isChecked() ? "DESC" : "ASC";
  std::vector<TSortColumn> chosen;
  for (TSortField& f : Rows()) chosen.push_back({std::move(f), direction});
  SortList = std::move(chosen);
  return true;
}

std::vector<TSortField> TfrmSort::Rows() const {
  std::vector<TSortField> rows;
  for (int r = 0; r < lvFieldsSel_->rowCount(); ++r) {
    // The item is never null: AppendRow gives each row one, and MoveRow puts both back after a
    // swap.
    const QTableWidgetItem* item = lvFieldsSel_->item(r, 0);
    rows.push_back({item->data(Qt::UserRole).toInt(), text::Trim(ui::FromQString(item->text()))});
  }
  return rows;
}

bool TfrmSort::HasRow(int Key) const {
  for (int r = 0; r < lvFieldsSel_->rowCount(); ++r)
    if (lvFieldsSel_->item(r, 0)->data(Qt::UserRole).toInt() == Key) return true;
  return false;
}

// Does not look for duplicates; the two Add handlers ask HasRow first. The table owns the item
// once it is set.
void TfrmSort::AppendRow(const TSortField& Field) {
  const int row = lvFieldsSel_->rowCount();
  lvFieldsSel_->insertRow(row);
  auto* item = new QTableWidgetItem(ui::ToQString(Field.Caption));
  item->setData(Qt::UserRole, Field.Key);
  lvFieldsSel_->setItem(row, 0, item);
}

// A row out of range is ignored, so butRemoveClick may pass -1 after the last row has gone.
void TfrmSort::SelectRow(int Row) {
  if (Row < 0 || Row >= lvFieldsSel_->rowCount()) return;
  lvFieldsSel_->setCurrentCell(Row, 0);
  lvFieldsSel_->selectRow(Row);
}

int TfrmSort::SelectedRow() const {
  const QList<QTableWidgetItem*> selected = lvFieldsSel_->selectedItems();
  return selected.isEmpty() ? -1 : selected.front()->row();
}

void TfrmSort::butAddClick() {
  const std::string caption = text::Trim(ui::FromQString(cmbSort_->currentText()));
  // An empty combo box has index -1 and no key to add.
  if (caption.empty() || cmbSort_->currentIndex() < 0) return;
  const int key = cmbSort_->currentData().toInt();
  if (HasRow(key)) {
    ui::Ui().ShowMessage(caption + " has already added into sort fields list.");
    return;
  }
  AppendRow({key, caption});
  SelectRow(lvFieldsSel_->rowCount() - 1);
}

// Fields already listed are passed over without a message and keep their place. With keys 3, 5 and
// 8 offered and 5 listed, the table ends as 5, 3, 8. Selection and combo box rest on the last
// field added.
void TfrmSort::butAddAllClick() {
  for (int i = 0; i < cmbSort_->count(); ++i) {
    const int key = cmbSort_->itemData(i).toInt();
    if (HasRow(key)) continue;
    AppendRow({key, text::Trim(ui::FromQString(cmbSort_->itemText(i)))});
    SelectRow(lvFieldsSel_->rowCount() - 1);
    cmbSort_->setCurrentIndex(i);
  }
}

void TfrmSort::butRemoveClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  lvFieldsSel_->removeRow(row);
  // The row below has moved up into the freed place and is selected, so repeated clicks go on down
  // the list. Of three rows, removing row 1 selects row 1 again; removing row 2 selects row 1, now
  // the last.
  SelectRow(row < lvFieldsSel_->rowCount() ? row : lvFieldsSel_->rowCount() - 1);
}

void TfrmSort::butRemoveAllClick() { lvFieldsSel_->setRowCount(0); }

void TfrmSort::MoveRow(int Step) {
  const int row = SelectedRow();
  const int to = row + Step;
  // With nothing selected row is -1 and a step down gives 0, a valid target, so row needs its own
  // test. At either end the move does nothing.
  if (row < 0 || to < 0 || to >= lvFieldsSel_->rowCount()) return;
  // Both items are taken out before either is set: takeItem hands over ownership, while setItem on
  // a filled cell would delete the item there.
  QTableWidgetItem* moving = lvFieldsSel_->takeItem(row, 0);
  QTableWidgetItem* other = lvFieldsSel_->takeItem(to, 0);
  lvFieldsSel_->setItem(row, 0, other);
  lvFieldsSel_->setItem(to, 0, moving);
  // The selection follows the moved field, so further clicks keep moving the same one.
  SelectRow(to);
}

}  // namespace corvinel
