/*
 * Lets the user pick one of several candidate lands from a table that shows only the columns in
 * which they differ. SelectLand fills the table, runs the window modally and turns the selected
 * row into a land; row numbers equal positions in the list throughout. The button and table
 * handlers keep Act and SelectedIndex current while the window is open. PickedLandProblem
 * separately finds the message that goes with a picked land.
 */
#include "searchmanager/criteria/LandSelectWindow.h"

#include <array>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "platform/form/FormControl.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

namespace corvinel {
namespace {

struct TCompareColumn {
  // Numbered as TLand::Field expects, which differs from the layout field types of the land page.
  int Field;  // a TLand field
  const char* Caption;
};

// Arbs, units, lots, blocks, the comment, sections and quarters never tell candidates apart.
constexpr std::array<TCompareColumn, 13> kColumns = {{
    {7, "Addition"},
    {8, "Subdivision"},
    {9, "Type"},
    {10, "Book"},
    {11, "Page"},
    {12, "Abs #"},
    {13, "Abs Name"},
    {14, "PID"},
    {16, "Township"},
    {17, "Range"},
    {18, "Prev Arb"},
    {19, "Parcel"},
    {20, "Prev Parcel"},
}};

// The cast is unchecked, so the list must hold nothing but TLand objects.
const TLand& LandAt(const TDataObjectList& Lands, int i) {
  return static_cast<const TLand&>(*Lands.Items(i));
}

}  // namespace

TLandSelect::TLandSelect(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"LandSelect", "Multiple Validation Hits", 699, 146, 11});
  setWindowFlag(Qt::WindowStaysOnTopHint);

  lvMain_ = new QTableWidget(this);
  lvMain_->setObjectName("lvMain");
  lvMain_->setShowGrid(true);
  lvMain_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvMain_->setSelectionMode(QAbstractItemView::SingleSelection);
  lvMain_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvMain_->verticalHeader()->hide();
  lvMain_->horizontalHeader()->setSectionsClickable(false);
  lvMain_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  btnOK_ = new QPushButton("&OK", this);
  btnOK_->setObjectName("btnOK");
  btnOK_->setDefault(true);
  btnCancel_ = new QPushButton("&Cancel", this);
  btnCancel_->setObjectName("btnCancel");
  btnCancel_->setAutoDefault(false);

  auto* panel = new QWidget(this);
  panel->setFixedWidth(57);
  auto* buttons = new QVBoxLayout(panel);
  buttons->setContentsMargins(3, 3, 3, 3);
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(lvMain_, 1);
  layout->addWidget(panel);

  // btnOKClick only records the action for the buttons, so closing is done here. For a double
  // click in the table it closes the window itself.
  ui::Connect(btnOK_, &QPushButton::clicked, this, [this] {
    btnOKClick(btnOK_);
    accept();
  });
  ui::Connect(btnCancel_, &QPushButton::clicked, this, [this] {
    btnOKClick(btnCancel_);
    reject();
  });
  // Esc and the close box are Cancel too.
  ui::Connect(this, &QDialog::rejected, this, [this] { Act = "CANCEL"; });
  ui::Connect(lvMain_, &QTableWidget::itemSelectionChanged, this, &TLandSelect::lvMainClick);
  ui::Connect(lvMain_, &QTableWidget::cellClicked, this, &TLandSelect::lvMainClick);
  ui::Connect(lvMain_, &QTableWidget::cellDoubleClicked, this, [this] { btnOKClick(lvMain_); });
}

int TLandSelect::SelectedRow() const {
  const QList<QTableWidgetSelectionRange> ranges = lvMain_->selectedRanges();
  return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void TLandSelect::lvMainClick() {
  const int row = SelectedRow();
  // OK is enabled only with a row selected. SelectedIndex keeps its last row when the selection
  // goes away.
  btnOK_->setEnabled(row >= 0);
  if (row >= 0) SelectedIndex = row;
}

void TLandSelect::btnOKClick(QObject* Sender) {
  if (Sender == btnOK_) {
    Act = "OK";
  } else if (Sender == lvMain_) {
    if (SelectedRow() >= 0 && btnOK_->isEnabled()) {
      Act = "OK";
      accept();
    }
  } else {
    Act = "CANCEL";
  }
}

TLand* TLandSelect::SelectLand(const TDataObjectList& Lands) {
  SelectedIndex = -1;
  std::vector<const TCompareColumn*> marked;
  // A column is shown as soon as one pair of lands differs in it. With books 12, 12 and 14, the
  // first pair is equal but the third land differs from the first, so Book appears. The comparison
  // is of exact text, so case and spaces count.
  for (const TCompareColumn& column : kColumns) {
    bool differs = false;
    for (int i = 1; i < Lands.Count() && !differs; ++i)
      for (int j = 0; j < i && !differs; ++j)
        differs = LandAt(Lands, i).Field(column.Field) != LandAt(Lands, j).Field(column.Field);
    if (differs) marked.push_back(&column);
  }

  lvMain_->clear();
  lvMain_->setColumnCount(static_cast<int>(marked.size()));
  // Without a differing column there is nothing to show, and the table stays empty.
  lvMain_->setRowCount(marked.empty() ? 0 : Lands.Count());
  for (size_t c = 0; c < marked.size(); ++c) {
    lvMain_->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(marked[c]->Caption));
    for (int row = 0; row < Lands.Count(); ++row)
      lvMain_->setItem(
          row, static_cast<int>(c),
          new QTableWidgetItem(ui::ToQString(LandAt(Lands, row).Field(marked[c]->Field))));
  }
  if (lvMain_->rowCount() > 0) lvMain_->selectRow(0);

  // One land, or several alike in all compared fields, leaves no choice to make: the window is not
  // opened and the first land is taken.
  if (marked.empty()) {
    Chosen = true;
  } else {
    // Sets the OK button and SelectedIndex for the preselected row without depending on a
    // selection signal.
    lvMainClick();
    Chosen = ui::ShowModal(*this) == ui::mrOK;
  }
  // An empty list also counts as chosen above, so the count must be tested before an item is
  // taken.
  if (!Chosen || Lands.Count() == 0) {
    SelectedIndex = -1;
    return nullptr;
  }
  int row = marked.empty() ? -1 : SelectedRow();
  if (row < 0) row = 0;
  SelectedIndex = row;
  // Points to the object in the list, not to a copy.
  return static_cast<TLand*>(Lands.Items(row));
}

// The text is taken by position but returned only if some message carries the picked land's ID.
// With index 1 and ID 40, message 1 is returned even when it is message 0 that has ID 40. An index
// out of range or a blank message gives an empty string.
std::string PickedLandProblem(const TProblemMessages& Messages, const TLand& Picked,
                              int32_t PickedIndex) {
  const int32_t landID = StrToIntLoose(text::Trim(Picked.LandID()));
  if (PickedIndex < 0 || PickedIndex >= Messages.Count()) return {};
  const std::string problem = text::Trim(Messages.Items(PickedIndex)->ProblemMessage);
  if (problem.empty()) return {};
  for (int i = 0; i < Messages.Count(); ++i)
    if (Messages.Items(i)->LandID == landID) return problem;
  return {};
}

}  // namespace corvinel
