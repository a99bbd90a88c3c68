#pragma once
// "Print/Export": the kind of report, the destination (printer, file, or the county's alternate
// printer), the rows, the line spacing and the four margins of a results print. Spacing and
// margins are kept per user ("VelmorOptions\Printing") and offered again. The dialog prints
// nothing itself: it sets up the process-wide printer and hands its choices back in its fields.
#include <QDialog>
#include <string>

class QButtonGroup;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvinel {

class TfrmPrint : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmPrint(QWidget* Parent = nullptr);
  ~TfrmPrint() override;

  // True when the user pressed OK (the choices are then in the fields and the printer).
  bool Execute();
  // Item of "Report to Print": 0 Classic, 1 Legacy, 2 Base.
  int ReportKind() const;

  bool Selected = false;
  bool ToFile = false;
  int Spacing = 0;  // 0 "1", 1 "1.5", 2 "2"
  std::string FileName;
  float MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
  bool AltPrinter = false;
  std::string AltPrinterSwitch, AltPrinterDriver, AltPrinterLabel;

  // The handlers (also driven by tests through the buttons of these names).
  void btnOKClick();
  void btnPrinterClick();     // "..." of Printer
  void btnFileClick();        // "..." of File
  void btnAltPrinterClick();  // "..." of the alternate printer
  void DestinationClick();
  void grpReportClick();

 private:
  // The printer-setup dialog, then the current printer's name in Edit and Option chosen.
  void PrinterSetup(QLineEdit* Edit, QRadioButton* Option);
  // The save dialog "SaveDialog1"; true with Name set when the user confirmed it, Filter the
  // chosen item (1..4).
  bool RunSaveDialog(std::string& Name, int& Filter);
  QButtonGroup* grpReport_ = nullptr;
  QButtonGroup* grpSelection_ = nullptr;
  QButtonGroup* grpSpacing_ = nullptr;
  QGroupBox* boxReport_ = nullptr;
  QGroupBox* boxSelection_ = nullptr;
  QGroupBox* boxPrintTo_ = nullptr;
  QGroupBox* boxSpacing_ = nullptr;
  QGroupBox* boxMargins_ = nullptr;
  QRadioButton* optPrinter_ = nullptr;
  QRadioButton* optFile_ = nullptr;
  QRadioButton* optAltPrinter_ = nullptr;
  QLineEdit* edtPrinter_ = nullptr;
  QLineEdit* edtFile_ = nullptr;
  QLineEdit* edtAltPrinter_ = nullptr;
  QPushButton* btnAltPrinter_ = nullptr;
  QLineEdit* edtLeft_ = nullptr;
  QLineEdit* edtRight_ = nullptr;
  QLineEdit* edtTop_ = nullptr;
  QLineEdit* edtBottom_ = nullptr;
  std::string altPrinterName_;
};

}  // namespace corvinel
