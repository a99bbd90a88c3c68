/*
 * Puts the land frame in a fixed-size modal dialog with an OK button and a row of navigation
 * buttons around a position label. The constructor wires navigation clicks straight to the frame,
 * which in turn enables the buttons and writes the label through the window pointer it gets in
 * Display. ShowValidation hands the frame its data, fills it and then blocks until the dialog
 * closes.
 */
#include "searchmanager/criteria/VLMainWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/DebugLog.h"
#include "platform/form/FormControl.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/criteria/VLMainFrame.h"

namespace corvinel {

TfrmVLMain::TfrmVLMain(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"frmVLMain", "Validate Land", 0, 0, 11});
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);

  fraVLMain_ = new TfraVLMain(this);
  fraVLMain_->setObjectName("fraVLMain");
  fraVLMain_->setFixedSize(601, 577);

  auto MakeButton = [this](const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(name);
    // Without this, a focused navigation button would take Enter in a QDialog; now Enter stays
    // with OK, the default button, and does nothing while OK is disabled.
    button->setAutoDefault(false);
    return button;
  };
  btnOK_ = MakeButton("btnOK", "&Ok");
  btnOK_->setDefault(true);
  btnFirst_ = MakeButton("btnFirst", "|<");
  btnPrev_ = MakeButton("btnPrev", "<<");
  btnNext_ = MakeButton("btnNext", ">>");
  btnLast_ = MakeButton("btnLast", ">|");
  lblRecords_ = new QLabel("0 of 0", this);
  lblRecords_->setObjectName("lblRecords");
  lblRecords_->setAlignment(Qt::AlignCenter);
  lblRecords_->setMinimumWidth(80);

  auto* top = new QHBoxLayout;
  top->addWidget(fraVLMain_, 0, Qt::AlignTop | Qt::AlignLeft);
  auto* right = new QVBoxLayout;
  right->addWidget(btnOK_);
  right->addStretch();
  top->addLayout(right);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  for (QWidget* w : {static_cast<QWidget*>(btnFirst_), static_cast<QWidget*>(btnPrev_),
                     static_cast<QWidget*>(lblRecords_), static_cast<QWidget*>(btnNext_),
                     static_cast<QWidget*>(btnLast_)})
    bottom->addWidget(w);
  bottom->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 4, 4);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
  // Holds the dialog at its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  resize(701, 606);

  // Closes with the accepted result; ShowValidation turns that into true.
  ui::Connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
  ui::Connect(btnFirst_, &QPushButton::clicked, fraVLMain_, &TfraVLMain::btnFirstLandClick);
  ui::Connect(btnPrev_, &QPushButton::clicked, fraVLMain_, &TfraVLMain::btnPrevLandClick);
  ui::Connect(btnNext_, &QPushButton::clicked, fraVLMain_, &TfraVLMain::btnNextLandClick);
  ui::Connect(btnLast_, &QPushButton::clicked, fraVLMain_, &TfraVLMain::btnLastLandClick);
}

// Returns true only when the dialog ends with mrOK; closing it otherwise gives false. The frame
// keeps pointers to Criteria, Indexes and LFOptions, so these must outlive its use of them.
bool TfrmVLMain::ShowValidation(const TCriteria& Criteria, const TVIndexes& Indexes,
                                TSearchManagerClient& Client, const TLFOptions& LFOptions) {
  TDebuggingModule log;
  log.Log("Before VLmain Assign Criteria");
  // All three pointers must be set before Display, which dereferences them without a null check.
  fraVLMain_->Criteria = &Criteria;
  fraVLMain_->Indexes = &Indexes;
  fraVLMain_->LFOptions = &LFOptions;
  log.Log("After VLmain Assign Criteria");
  // Runs before the dialog opens, so the first land and the button states are ready when it
  // appears. An exception from here reaches the caller and the dialog is not shown.
  fraVLMain_->Display(Client, *this);
  log.Log("Before VLmain ShowModal");
  const bool ok = ui::ShowModal(*this) == ui::mrOK;
  log.Log("After VLmain ShowModal");
  return ok;
}

}  // namespace corvinel
