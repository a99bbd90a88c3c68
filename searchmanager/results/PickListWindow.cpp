/*
 * Lets the user tick lines of a string list and cuts that list down to the ticked ones. The
 * constructor builds the controls and wires them once, while each Execute refills the list box
 * from the caller's lines. Ticks made by hand or through All and None lead to UpdateOK, which
 * enables OK while at least one row is ticked. The caller's list is written only after OK.
 */
#include "searchmanager/results/PickListWindow.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/form/FormControl.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

namespace corvinel {

using ui::MakeButton;

TfrmPickList::TfrmPickList(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"frmPickList", "", 300, 300, 13});

  lstPickList_ = new QListWidget(this);
  lstPickList_->setObjectName("lstPickList");

  btnAll_ = MakeButton(this, "btnAll", "All");
  btnNone_ = MakeButton(this, "btnNone", "None");
  btnOK_ = MakeButton(this, "btnOK", "&OK");
  btnOK_->setDefault(true);
  btnCancel_ = MakeButton(this, "btnCancel", "&Cancel");
  ui::Connect(btnAll_, &QPushButton::clicked, this, [this] { TickAll(true); });
  ui::Connect(btnNone_, &QPushButton::clicked, this, [this] { TickAll(false); });
  ui::Connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
  ui::Connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  ui::Connect(lstPickList_, &QListWidget::itemChanged, this, [this] { UpdateOK(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnAll_);
  buttons->addWidget(btnNone_);
  buttons->addStretch();
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(lstPickList_, 1);
  layout->addLayout(buttons);
}

void TfrmPickList::TickAll(bool Ticked) {
  for (int i = 0; i < lstPickList_->count(); ++i)
    lstPickList_->item(i)->setCheckState(Ticked ? Qt::Checked : Qt::Unchecked);
  UpdateOK();
}

void TfrmPickList::UpdateOK() {
  bool any = false;
  for (int i = 0; i < lstPickList_->count() && !any; ++i)
    any = lstPickList_->item(i)->checkState() == Qt::Checked;
  btnOK_->setEnabled(any);
}

bool TfrmPickList::Execute(rtl::TStringList& List) {
  lstPickList_->clear();
  for (int i = 0; i < List.Count(); ++i) {
    auto* item = new QListWidgetItem(ui::ToQString(List[i]), lstPickList_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // An empty List adds no rows and so sends no itemChanged; without this line OK would keep the
  // state left by the constructor or an earlier run.
  btnOK_->setEnabled(false);
  if (ui::ShowModal(*this) != ui::mrOK) return false;
  rtl::TStringList ticked;
  // Row i was made from line i, so ticks are matched by position, not by text: of A, B, A with
  // just the last row ticked, one A is kept.
  for (int i = 0; i < List.Count() && i < lstPickList_->count(); ++i)
    if (lstPickList_->item(i)->checkState() == Qt::Checked) ticked.Add(List[i]);
  List.Assign(ticked);
  return true;
}

}  // namespace corvinel
