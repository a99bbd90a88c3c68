#pragma once
// The "Scan Settings" dialog: the scan options the scan window does not show, the choice between
// the TWAIN interface and the scanner control, the TWAIN source and the scanner control's own
// settings dialog.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace corvinel {

class TfraImage;
class TScanOptions;
class TScanRadioGroup;

class TfrmScannerSettings : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmScannerSettings(QWidget* Parent = nullptr);

  QGroupBox* grpScanner;
  QRadioButton* rbTwain;
  QRadioButton* rbKofax;
  QLabel* lblScanner;
  QPushButton* btnChange;
  QPushButton* btnSettings;
  TScanRadioGroup* rgpSimulatedDuplexOrder;
  QGroupBox* grpBlankPageDetection;
  QCheckBox* chkBlankPageDetection;
  QLabel* lblThreshold;
  QSpinBox* spnBlankPageThreshold;
  QGroupBox* grpImageAdjustment;
  QCheckBox* chkAutoDeskew;
  QCheckBox* chkAutoInvert;
  QCheckBox* chkUseTwainInterface;
  QGroupBox* grpGeneral;
  QCheckBox* cbDisplayWhileScanning;
  QCheckBox* cbScanAndPrint;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // Edits Options modally; Frame runs the scanner control's settings dialog. The scanner choice
  // goes into Options at once (it stays when the dialog is cancelled); the rest only on OK.
  int Execute(TScanOptions& Options, TfraImage& Frame);

  void ScannerChoice();
  void btnChangeClick();
  void btnSettingsClick();

 private:
  TScanOptions* options_ = nullptr;
  TfraImage* frame_ = nullptr;
};

}  // namespace corvinel
