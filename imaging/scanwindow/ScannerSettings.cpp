/*
 * Builds a fixed-size modal dialog and moves scan options into its controls and back. Execute
 * borrows the caller's options and frame for one run, fills the controls, and copies them back if
 * the dialog ends with OK. The scanner type takes a different path: the radio buttons' toggled
 * signal leads to ScannerChoice, which writes it while the dialog is still open. The Change and
 * Settings buttons hand work to the borrowed frame, so they act only while Execute has set both
 * pointers.
 */
#include "imaging/scanwindow/ScannerSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "imaging/frame/ImageFrame.h"
#include "imaging/scan/ScanOptions.h"
#include "imaging/scanwindow/ScanControls.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

namespace corvinel {

namespace {

// Names and places a control and returns the same pointer with its concrete type, so creation and
// assignment fit in one expression. The rectangle is relative to the control's parent, which also
// owns it.
template <class T>
T* Placed(T* Control, const char* Name, QRect At) {
  Control->setObjectName(Name);
  Control->setGeometry(At);
  return Control;
}

}  // namespace

TfrmScannerSettings::TfrmScannerSettings(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmScannerSettings");
  setWindowTitle("Scan Settings");
  setWindowFlag(Qt::Tool);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // No layout manages the controls, so a new size means new coordinates by hand. The groups fill x
  // 8 to 392 of 400, and the bottom buttons end at 396 + 26 = 422 of 430.
  setFixedSize(400, 430);

  grpScanner = Placed(new QGroupBox("Scanner", this), "grpScanner", {8, 8, 384, 84});
  rbTwain = Placed(new QRadioButton("Twain", grpScanner), "rbTwain", {12, 22, 80, 22});
  rbKofax = Placed(new QRadioButton("Kofax", grpScanner), "rbKofax", {12, 50, 80, 22});
  lblScanner = Placed(new QLabel(grpScanner), "lblScanner", {100, 22, 180, 22});
  btnChange = ui::MakeButton(grpScanner, "btnChange", "Change");
  btnChange->setGeometry(292, 20, 80, 26);
  btnSettings = ui::MakeButton(grpScanner, "btnSettings", "Settings");
  btnSettings->setGeometry(292, 50, 80, 26);

  rgpSimulatedDuplexOrder =
      new TScanRadioGroup(this, "rgpSimulatedDuplexOrder", "Simulated Duplex",
                          {"Back pages reverse order", "Back pages same order"});
  rgpSimulatedDuplexOrder->setGeometry(8, 100, 384, 70);

  grpBlankPageDetection = Placed(new QGroupBox("Blank Page Detection", this),
                                 "grpBlankPageDetection", {8, 178, 384, 58});
  chkBlankPageDetection = Placed(new QCheckBox("Active", grpBlankPageDetection),
                                 "chkBlankPageDetection", {12, 24, 120, 22});
  lblThreshold =
      Placed(new QLabel("Threshold", grpBlankPageDetection), "lblThreshold", {160, 24, 70, 22});
  spnBlankPageThreshold =
      Placed(new QSpinBox(grpBlankPageDetection), "spnBlankPageThreshold", {236, 22, 80, 26});
  // The range comes before any value because a spin box clamps to it: a stored threshold of 0
  // would show as 1, and OK would write 1 back.
  spnBlankPageThreshold->setRange(1, 500);
  spnBlankPageThreshold->setValue(20);

  grpImageAdjustment =
      Placed(new QGroupBox("Image Adjustment", this), "grpImageAdjustment", {8, 244, 384, 80});
  chkAutoDeskew =
      Placed(new QCheckBox("Auto Deskew", grpImageAdjustment), "chkAutoDeskew", {12, 24, 150, 22});
  chkAutoInvert =
      Placed(new QCheckBox("Auto Invert", grpImageAdjustment), "chkAutoInvert", {12, 50, 150, 22});
  chkUseTwainInterface = Placed(new QCheckBox("Show User  Interface", grpImageAdjustment),
                                "chkUseTwainInterface", {180, 24, 190, 22});
  // The third state carries UseOwnSettings, so one box edits two options. Clicks go from unchecked
  // to partially checked to checked and round again.
  chkUseTwainInterface->setTristate(true);

  grpGeneral = Placed(new QGroupBox("General", this), "grpGeneral", {8, 332, 384, 54});
  cbDisplayWhileScanning = Placed(new QCheckBox("Scan and Display", grpGeneral),
                                  "cbDisplayWhileScanning", {12, 22, 150, 22});
  cbScanAndPrint =
      Placed(new QCheckBox("Scan and Print", grpGeneral), "cbScanAndPrint", {180, 22, 150, 22});

  btnOK = ui::MakeButton(this, "btnOK", "&OK");
  btnOK->setGeometry(224, 396, 80, 26);
  btnOK->setDefault(true);
  btnCancel = ui::MakeButton(this, "btnCancel", "&Cancel");
  btnCancel->setGeometry(312, 396, 80, 26);

  // Switching emits toggled from both radio buttons; ignoring the one going off runs ScannerChoice
  // once per switch. Neither is checked here, so the enabled states are first settled in Execute.
  auto choice = [this](bool On) {
    if (On) ScannerChoice();
  };
  ui::Connect(rbTwain, &QRadioButton::toggled, this, choice);
  ui::Connect(rbKofax, &QRadioButton::toggled, this, choice);
  ui::Connect(btnChange, &QPushButton::clicked, this, &TfrmScannerSettings::btnChangeClick);
  ui::Connect(btnSettings, &QPushButton::clicked, this, &TfrmScannerSettings::btnSettingsClick);
  ui::Connect(btnOK, &QPushButton::clicked, this, [this] { done(ui::mrOK); });
  ui::Connect(btnCancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

int TfrmScannerSettings::Execute(TScanOptions& Options, TfraImage& Frame) {
  // Must be set before a radio button is checked below, since that can call ScannerChoice, which
  // writes through options_.
  options_ = &Options;
  frame_ = &Frame;
  lblScanner->setText(ui::ToQString(Options.TwainSourceName()));
  // An order past the last item selects the last: a stored 5 shows as item 1, and OK stores 1.
  rgpSimulatedDuplexOrder->SetItemIndex(Options.SimulatedDuplexOrder);
  chkBlankPageDetection->setChecked(Options.BlankPageDetection);
  spnBlankPageThreshold->setValue(Options.BlankPageThreshold);
  chkAutoDeskew->setChecked(Options.AutoDeskew);
  chkAutoInvert->setChecked(Options.AutoInvert);
  // UseOwnSettings wins. With both flags set the box is partially checked, and OK then stores
  // UseTwainInterface as false.
  chkUseTwainInterface->setCheckState(Options.UseOwnSettings      ? Qt::PartiallyChecked
                                      : Options.UseTwainInterface ? Qt::Checked
                                                                  : Qt::Unchecked);
  cbDisplayWhileScanning->setChecked(Options.DisplayWhileScan);
  cbScanAndPrint->setChecked(Options.ScanAndPrint);
  (Options.ScannerType != 0 ? rbKofax : rbTwain)->setChecked(true);

  const int result = ui::ShowModal(*this);
  if (result == ui::mrOK) {
    Options.SimulatedDuplexOrder = static_cast<uint8_t>(rgpSimulatedDuplexOrder->ItemIndex());
    Options.BlankPageDetection = chkBlankPageDetection->isChecked();
    Options.BlankPageThreshold = spnBlankPageThreshold->value();
    Options.AutoDeskew = chkAutoDeskew->isChecked();
    Options.AutoInvert = chkAutoInvert->isChecked();
    Options.UseTwainInterface = chkUseTwainInterface->checkState() == Qt::Checked;
    Options.DisplayWhileScan = cbDisplayWhileScanning->isChecked();
    Options.ScanAndPrint = cbScanAndPrint->isChecked();
    Options.UseOwnSettings = chkUseTwainInterface->checkState() == Qt::PartiallyChecked;
    Options.ScannerType = rbTwain->isChecked() ? 0 : 1;
  }
  // The caller owns both objects, so they are let go before returning.
  options_ = nullptr;
  frame_ = nullptr;
  return result;
}

// Reads only rbTwain, since the two buttons exclude each other. Without options_ it still updates
// the enabled states.
void TfrmScannerSettings::ScannerChoice() {
  const bool twain = rbTwain->isChecked();
  lblScanner->setEnabled(twain);
  btnChange->setEnabled(twain);
  btnSettings->setEnabled(!twain);
  // At once: the scanner control's settings need scanner type 1 before the dialog closes.
  if (options_) options_->ScannerType = twain ? 0 : 1;
}

void TfrmScannerSettings::btnChangeClick() {
  if (!options_ || !frame_) return;
  frame_->actSelScanExecute();
  // The label doesn't follow the options by itself, so the name is read again after the frame's
  // call.
  lblScanner->setText(ui::ToQString(options_->TwainSourceName()));
}

// Reachable by click only with rbKofax chosen. Other edits aren't in the options yet: a threshold
// just changed from 20 to 40 is still passed as 20.
void TfrmScannerSettings::btnSettingsClick() {
  if (options_ && frame_) frame_->ScannerSetup(*options_);
}

}  // namespace corvinel
