// The "Scan Settings" dialog: its controls from the options, what OK writes back, the scanner
// choice that goes in at once, and the undecided "Show User  Interface" box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <string>

#include "imaging/frame/ImageFrame.h"
#include "imaging/scan/ScanOptions.h"
#include "imaging/scanwindow/ScanControls.h"
#include "imaging/scanwindow/ScannerSettings.h"
#include "imaging/scanwindow/tests/ClickMark.h"
#include "platform/system/System.h"
#include "tests/support/GrabDialog.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserInput.h"

namespace corvinel::testing {
namespace {

// Drives the scanner settings dialog with simulated clicks and keys and checks what reaches a
// TScanOptions. Each test builds options from a scan.ini path under a fresh temporary root, may
// preset fields, and passes Run a callback that works the dialog while it is modal. Run registers
// that callback with the scripted responder before it calls Execute, so the test answers the
// dialog and the button result comes back for comparison. The checks after Run tell the fields
// written on OK from the scanner type, which changes without it.
class ScannerSettings : public ::testing::Test {
 protected:
  void SetUp() override { sys::SetRoot(Root.Path()); }
  void TearDown() override { sys::SetRoot({}); }
  // The callback captures the dialog and Inside by reference, which holds only because Execute
  // ends before Run returns. Rejected is 0 in Qt and is turned into mrCancel so that callers can
  // compare with the mr constants.
  int Run(TScanOptions& options, const std::function<void(TfrmScannerSettings&)>& Inside) {
    TfrmScannerSettings dialog;
    Ui.AnswerModal("frmScannerSettings", [&](QDialog& d) {
      d.show();
      QApplication::processEvents();
      Inside(dialog);
      return d.result() == QDialog::Rejected ? int(ui::mrCancel) : d.result();
    });
    return dialog.Execute(options, Frame);
  }
  std::string Ini() const { return (Root / "scan.ini").string(); }

  TTempRoot Root{"corvinel-scansettings"};
  TScriptedGuiResponder Ui;
  // Declared after Ui, which it refers to, so it is destroyed first; Frame comes last and goes
  // before both.
  ui::TScopedUi Scoped{Ui};
  TfraImage Frame;
};

TEST_F(ScannerSettings, ShowsTheOptionsAndWritesThemBackOnOK) {
  sys::WriteFileAtomic(Ini(),
                       "[Scan Settings]\r\nSimulatedDuplexOrder=1\r\nBlankPageDetection=1\r\n"
                       "BlankPageThreshold=35\r\nAutoDeskew=1\r\nDisplayWhileScan=1\r\n");
  TScanOptions options(Ini());
  const int result = Run(options, [&](TfrmScannerSettings& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Scan Settings");
    EXPECT_EQ(d.size(), QSize(400, 430));
    EXPECT_EQ(d.lblScanner->text().toStdString(), "None");
    EXPECT_TRUE(d.rbTwain->isChecked());
    EXPECT_TRUE(d.btnChange->isEnabled());
    EXPECT_FALSE(d.btnSettings->isEnabled());
    EXPECT_EQ(d.rgpSimulatedDuplexOrder->ItemIndex(), 1);
    EXPECT_TRUE(d.chkBlankPageDetection->isChecked());
    EXPECT_EQ(d.spnBlankPageThreshold->value(), 35);
    EXPECT_TRUE(d.chkAutoDeskew->isChecked());
    EXPECT_FALSE(d.chkAutoInvert->isChecked());
    EXPECT_EQ(d.chkUseTwainInterface->text().toStdString(), "Show User  Interface");
    // The ini text has no key for this box, so Checked is what the options give when nothing is
    // stored.
    EXPECT_EQ(d.chkUseTwainInterface->checkState(), Qt::Checked);
    EXPECT_TRUE(d.cbDisplayWhileScanning->isChecked());
    EXPECT_FALSE(d.cbScanAndPrint->isChecked());
    GrabDialog(d, "scanner-settings");
    d.show();

    ClickMark(*d.rgpSimulatedDuplexOrder->Button(0));
    ClickMark(*d.chkBlankPageDetection);
    // Selecting the old 35 first makes the typed digits replace it; otherwise they would be added
    // to it.
    d.spnBlankPageThreshold->selectAll();
    d.spnBlankPageThreshold->setFocus();
    KeyClicks(*d.spnBlankPageThreshold, "500");
    ClickMark(*d.chkAutoDeskew);
    ClickMark(*d.chkAutoInvert);
    ClickMark(*d.chkUseTwainInterface);  // checked -> unchecked
    ClickMark(*d.cbScanAndPrint);
    ClickMark(*d.rbKofax);
    EXPECT_FALSE(d.btnChange->isEnabled());
    EXPECT_TRUE(d.btnSettings->isEnabled());
    MouseClick(*d.btnOK);
  });
  EXPECT_EQ(result, ui::mrOK);
  EXPECT_EQ(options.SimulatedDuplexOrder, 0);
  EXPECT_FALSE(options.BlankPageDetection);
  EXPECT_EQ(options.BlankPageThreshold, 500);
  EXPECT_FALSE(options.AutoDeskew);
  EXPECT_TRUE(options.AutoInvert);
  EXPECT_FALSE(options.UseTwainInterface);
  // This flag stands for the undecided state, so a plain uncheck leaves both flags false.
  EXPECT_FALSE(options.UseOwnSettings);
  EXPECT_TRUE(options.DisplayWhileScan);
  EXPECT_TRUE(options.ScanAndPrint);
  EXPECT_EQ(options.ScannerType, 1);
}

TEST_F(ScannerSettings, CancelKeepsOnlyTheScannerChoice) {
  TScanOptions options(Ini());
  const int result = Run(options, [&](TfrmScannerSettings& d) {
    ClickMark(*d.rbKofax);
    ClickMark(*d.chkAutoInvert);
    ClickMark(*d.cbScanAndPrint);
    // Escape rejects the dialog, so the two boxes clicked above are dropped while the scanner
    // type, taken at the click, stays 1.
    KeyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_EQ(options.ScannerType, 1);
  EXPECT_FALSE(options.AutoInvert);
  EXPECT_FALSE(options.ScanAndPrint);
}

TEST_F(ScannerSettings, TheShowUserInterfaceBoxHasAnUndecidedState) {
  struct TCase {
    bool Twain, Own;  // UseTwainInterface, UseOwnSettings before
    int Clicks;       // clicks on the box
    bool TwainAfter, OwnAfter;
  };
  // A click goes unchecked -> undecided -> checked -> unchecked.
  const TCase cases[] = {
      {true, false, 1, false, false},
      {false, true, 0, false, true},  // undecided stays undecided: the interface is not checked
      {false, true, 1, true, false},
      {false, false, 1, false, true},
  };
  for (const TCase& c : cases) {
    // Names the round in a failure by its two flags and its clicks: the first case reads 101.
    SCOPED_TRACE(std::to_string(c.Twain) + std::to_string(c.Own) + std::to_string(c.Clicks));
    TScanOptions options(Ini());
    options.UseTwainInterface = c.Twain;
    options.UseOwnSettings = c.Own;
    Run(options, [&](TfrmScannerSettings& d) {
      // Own is tested first, so it would win over Twain if both were set; no case sets both.
      EXPECT_EQ(d.chkUseTwainInterface->checkState(), c.Own     ? Qt::PartiallyChecked
                                                      : c.Twain ? Qt::Checked
                                                                : Qt::Unchecked);
      for (int i = 0; i < c.Clicks; ++i) ClickMark(*d.chkUseTwainInterface);
      KeyClick(*d.btnOK, Qt::Key_Space);
    });
    EXPECT_EQ(options.UseTwainInterface, c.TwainAfter);
    EXPECT_EQ(options.UseOwnSettings, c.OwnAfter);
  }
}

TEST_F(ScannerSettings, AScannerTypeBeyondOneShowsAsTheScannerControl) {
  TScanOptions options(Ini());
  options.ScannerType = 7;
  Run(options, [&](TfrmScannerSettings& d) {
    EXPECT_TRUE(d.rbKofax->isChecked());
    MouseClick(*d.btnCancel);
  });
  // No radio button was clicked and the dialog was cancelled, yet 7 has become 1: opening the
  // dialog is enough to change a type beyond one.
  EXPECT_EQ(options.ScannerType, 1);
}

}  // namespace
}  // namespace corvinel::testing
