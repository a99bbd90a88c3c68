/*
 * Fills a check list from the filter's document types, shows it modally and, on OK, writes the
 * ticks back into the same filter. Row i of the list stands for type i during one call of Execute,
 * so the types must keep their order until it returns. The constructor builds the controls once;
 * Execute clears and refills the list, so one window can serve several calls.
 */
#include "searchmanager/results/FilterWindow.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/form/FormControl.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

TfrmFilter::TfrmFilter(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"frmFilter", "Filters", 260, 320, 13});

  lstDocTypes_ = new QListWidget(this);
  lstDocTypes_->setObjectName("lstDocTypes");

  btnOK_ = new QPushButton("&OK", this);
  btnOK_->setObjectName("btnOK");
  btnOK_->setDefault(true);
  btnCancel_ = new QPushButton("&Cancel", this);
  btnCancel_->setObjectName("btnCancel");
  btnCancel_->setAutoDefault(false);
  ui::Connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
  ui::Connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(lstDocTypes_, 1);
  layout->addLayout(buttons);
}

bool TfrmFilter::Execute(TResultFilter& Filter) {
  rtl::TStringList& types = Filter.DocTypes;
  lstDocTypes_->clear();
  for (int i = 0; i < types.Count(); ++i) {
    auto* item = new QListWidgetItem(ui::ToQString(types[i]), lstDocTypes_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The flag is the entry's object pointer read as yes or no: non-null shows as ticked.
    item->setCheckState(types.Objects(i) ? Qt::Checked : Qt::Unchecked);
  }
  if (ui::ShowModal(*this) != ui::mrOK) return false;
  // The second bound keeps item(i) from being null if the list holds fewer rows than there are
  // types.
  for (int i = 0; i < types.Count() && i < lstDocTypes_->count(); ++i) {
    const bool ticked = lstDocTypes_->item(i)->checkState() == Qt::Checked;
    types.SetObject(i, ticked ? reinterpret_cast<void*>(1) : nullptr);
  }
  return true;
}

}  // namespace corvinel
