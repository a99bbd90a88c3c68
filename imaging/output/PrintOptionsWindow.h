#pragma once
// The "Print Options" dialog of the image frame: printer (with its setup), range, copies,
// scaling and margins. The frame presets the range and the page limits, runs it, and while it
// prints reads the choices left in it. The dialog selects the printer, sets the copies on the
// printer and keeps the margins in the INI file.
#include <QDialog>
#include <cstdint>
#include <string>

#include "platform/rtl/StringList.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace corvinel {

class TfrmPrintOptionsImaging : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmPrintOptionsImaging(QWidget* Parent = nullptr);
  ~TfrmPrintOptionsImaging() override;

  std::string OriginalRange;
  int32_t MinPage = 0;
  int32_t MaxPage = 0;
  std::string IniFileName;
  // The pages chosen, each filled with leading spaces to 3 characters; sorted, no duplicates.
  rtl::TStringList PageList;
  std::string UseAltPrinter = "False";
  std::string AltPrinterName;
  std::string AltPrinterLabel;

  // Runs the dialog: 1 (OK) or 2 (cancelled).
  int32_t Execute();

  // Controls.
  QLabel* lblPrinterName;
  QLabel* lblOrien;
  QLabel* lblPaperSize;
  QPushButton* butProperties;
  QRadioButton* rbAll;
  QRadioButton* rbPages;
  QRadioButton* rbSelection;
  QRadioButton* rbViewed;
  QLineEdit* txtPagesRange;
  QSpinBox* SpinCopies;
  QGroupBox* RadioGroupOptions;
  QLineEdit* txtLeftMargin;
  QLineEdit* txtRightMargin;
  QLineEdit* txtTopMargin;
  QLineEdit* txtBottomMargin;
  QPushButton* butOK;
  QPushButton* butCancel;

  // The item index of the "Options" group (0 proportional, 1 fit to page, 2 no scaling).
  int ScalingIndex() const;
  void SetScalingIndex(int Index);

  void ShowPrinterInfo();
  bool ParsePageRange(std::string Text);
  bool ValidatePageRange();
  static bool IsNumber(const std::string& Text);
  void ResetPrinterDefaults();
  void butPropertiesClick();
  void butOKClick();
  void rbPagesClick();
  void txtLeftMarginExit();
  // True when the alternate-printer switch text reads as true.
  static bool SwitchIsOn(const std::string& Text);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QButtonGroup* scaling_;
  QLineEdit* Margin(int Index) const;
};

}  // namespace corvinel
