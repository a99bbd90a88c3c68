/*
 * Runs the Print/Export dialog, where the user picks a report, rows, destination, spacing and
 * margins. The constructor builds the widgets; Execute loads stored settings and the caller's
 * preset fields into them, shows the dialog, and after OK copies the answers back into the public
 * fields and the registry. DestinationClick and grpReportClick keep the boxes in step with the
 * choices, and code that checks a destination button itself has to call DestinationClick
 * afterwards. The printer is shared by the whole process, so selecting or setting it up here
 * affects later print jobs.
 */
#include "searchmanager/reports/PrintWindow.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cstdio>

#include "core/Conversions.h"
#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

namespace corvinel {
namespace {

constexpr const char* kOptionsKey = "VelmorOptions\\Printing";
const char* const kFilters[] = {"Excel File (*.xls)", "Word File (*.doc)", "XML File (*.xml)",
                                "Text File (*.txt)"};
// Runs parallel to kFilters: the same index must mean the same format in both, since btnFileClick
// picks the extension by the filter's number.
const char* const kExtensions[] = {".xls", ".doc", ".xml", ".txt"};

// Each button's id is its position in items, and callers store and compare these ids, so
// reordering the items changes the meaning of saved values. With 2 columns, the item with id 2
// goes to row 2 / 2 = 1, column 2 % 2 = 0. The list must not be empty, because button 0 is checked
// at the end.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* title, QButtonGroup*& group,
                      std::initializer_list<const char*> items, int columns) {
  auto* box = new QGroupBox(QString::fromLatin1(title), parent);
  box->setObjectName(name);
  auto* grid = new QGridLayout(box);
  group = new QButtonGroup(box);
  int i = 0;
  for (const char* item : items) {
    auto* b = new QRadioButton(QString::fromLatin1(item), box);
    b->setObjectName(QString::fromLatin1(name) + QString::number(i));
    group->addButton(b, i);
    grid->addWidget(b, i / columns, i % columns);
    ++i;
  }
  group->button(0)->setChecked(true);
  return box;
}

std::string Margin(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

TfrmPrint::TfrmPrint(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmPrint");
  setWindowTitle("Print/Export");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 6, 8, 8);
  outer->setSpacing(4);
  boxReport_ = RadioGroup(this, "grpReport", "Report to Print", grpReport_,
                          {"Classic", "Legacy", "Base"}, 2);
  outer->addWidget(boxReport_);
  boxSelection_ =
      RadioGroup(this, "grpSelection", "Selection", grpSelection_, {"All", "Selected"}, 2);
  outer->addWidget(boxSelection_);

  boxPrintTo_ = new QGroupBox("Print To", this);
  boxPrintTo_->setObjectName("grpPrintTo");
  auto* to = new QGridLayout(boxPrintTo_);
  // The option buttons share one parent widget, which is what makes Qt treat them as mutually
  // exclusive; no button group is involved.
  auto row = [&](int r, const char* option, const char* caption, const char* edit,
                 const char* button, QRadioButton*& opt, QLineEdit*& edt) {
    opt = new QRadioButton(QString::fromLatin1(caption), boxPrintTo_);
    opt->setObjectName(option);
    edt = new QLineEdit(boxPrintTo_);
    edt->setObjectName(edit);
    edt->setReadOnly(true);
    auto* b = new QPushButton("...", boxPrintTo_);
    b->setObjectName(button);
    b->setFixedWidth(28);
    // Buttons in a dialog are auto-default in Qt, so without this Enter on a focused "..." would
    // open its dialog instead of pressing OK.
    b->setAutoDefault(false);
    to->addWidget(opt, r, 0);
    to->addWidget(edt, r, 1);
    to->addWidget(b, r, 2);
    // The clicked signal comes from the user's action and not from setChecked, which is why code
    // that checks an option has to call DestinationClick by itself.
    ui::Connect(opt, &QRadioButton::clicked, this, [this] { DestinationClick(); });
    return b;
  };
  QPushButton* printerButton =
      row(0, "optPrinter", "Printer", "edtPrinter", "btnPrinter", optPrinter_, edtPrinter_);
  QPushButton* fileButton = row(1, "optFile", "File", "edtFile", "btnFile", optFile_, edtFile_);
  btnAltPrinter_ =
      row(2, "optAltPrinter", "", "edtAltPrinter", "btnAltPrinter", optAltPrinter_, edtAltPrinter_);
  // Hidden and disabled until Execute finds the alternative printer switched on.
  for (QWidget* w : {static_cast<QWidget*>(optAltPrinter_), static_cast<QWidget*>(edtAltPrinter_),
                     static_cast<QWidget*>(btnAltPrinter_)}) {
    w->setVisible(false);
    w->setEnabled(false);
  }
  optPrinter_->setChecked(true);
  ui::Connect(printerButton, &QPushButton::clicked, this, [this] { btnPrinterClick(); });
  ui::Connect(fileButton, &QPushButton::clicked, this, [this] { btnFileClick(); });
  ui::Connect(btnAltPrinter_, &QPushButton::clicked, this, [this] { btnAltPrinterClick(); });
  outer->addWidget(boxPrintTo_);

  boxSpacing_ = RadioGroup(this, "grpSpacing", "Spacing", grpSpacing_, {"1", "1.5", "2"}, 3);
  outer->addWidget(boxSpacing_);

  boxMargins_ = new QGroupBox("Margins", this);
  boxMargins_->setObjectName("grpMargins");
  auto* margins = new QHBoxLayout(boxMargins_);
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), this);
  for (auto [name, caption, edit] :
       {std::tuple{"edtLeft", "Left", &edtLeft_}, std::tuple{"edtRight", "Right", &edtRight_},
        std::tuple{"edtTop", "Top", &edtTop_}, std::tuple{"edtBottom", "Bottom", &edtBottom_}}) {
    margins->addWidget(new QLabel(QString::fromLatin1(caption), boxMargins_));
    *edit = new QLineEdit(boxMargins_);
    (*edit)->setObjectName(name);
    (*edit)->setValidator(digits);  // a printable character other than a digit or "." is dropped
    (*edit)->setFixedWidth(56);
    margins->addWidget(*edit);
  }
  outer->addWidget(boxMargins_);
  outer->addStretch(1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("btnCancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);
  ui::Connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
  ui::Connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ui::Connect(grpReport_, &QButtonGroup::idClicked, this, [this] { grpReportClick(); });
  // Has to follow the creation of all group boxes, as it reaches those that exist by now, and each
  // needs its layout already.
  for (QGroupBox* box : findChildren<QGroupBox*>()) box->layout()->setContentsMargins(6, 2, 6, 2);
  resize(380, 410);
}

TfrmPrint::~TfrmPrint() = default;

// The id from the list in the constructor: 0 for Classic, 1 for Legacy, 2 for Base.
int TfrmPrint::ReportKind() const { return grpReport_->checkedId(); }

// Returns true only after OK. On cancel the public answer fields and the stored settings stay as
// they were, yet the shared printer has already been switched to the default one and to landscape.
bool TfrmPrint::Execute() {
  sys::TRegistry reg;
  reg.OpenKey(kOptionsKey, true);
  auto readFloat = [&](const char* name) {
    return reg.ValueExists(name) ? reg.ReadFloat(name) : 0.0;
  };
  const int spacing = reg.ValueExists("Spacing") ? reg.ReadInteger("Spacing") : 0;
  const double left = readFloat("MarginLeft"), right = readFloat("MarginRight"),
               top = readFloat("MarginTop"), bottom = readFloat("MarginBottom");

  // Selected is applied before DestinationClick, which puts the selection back to "All" when the
  // destination is a file. A caller that presets both ToFile and Selected therefore sees "All".
  grpSelection_->button(Selected ? 1 : 0)->setChecked(true);
  (ToFile ? optFile_ : optPrinter_)->setChecked(true);
  DestinationClick();

  print::TPrinter& printer = print::Printer();
  printer.SelectDefaultPrinter();
  edtPrinter_->setText(ui::ToQString(printer.PrinterName()));

  altPrinterName_.clear();
  if (TextToBool(AltPrinterSwitch)) {
    optAltPrinter_->setEnabled(true);
    optAltPrinter_->setVisible(true);
    edtAltPrinter_->setEnabled(true);
    edtAltPrinter_->setVisible(true);
    optAltPrinter_->setText(ui::ToQString(AltPrinterLabel));
    const std::vector<std::string> printers = printer.Printers();
    // Looks for the driver text inside each printer name, ignoring case: "laser" matches "Office
    // Laser 2". The loop does not stop at a hit, so the last match wins; with no match the first
    // printer in the list is taken.
    for (const std::string& name : printers)
      if (text::Pos(text::UpperCase(AltPrinterDriver), text::UpperCase(name)) > 0) {
        edtAltPrinter_->setText(ui::ToQString(name));
        altPrinterName_ = name;
      }
    if (altPrinterName_.empty() && !printers.empty()) altPrinterName_ = printers.front();
  }

  // A stored number without a button, such as 7, yields null here and leaves the current choice
  // checked.
  if (QAbstractButton* b = grpSpacing_->button(spacing)) b->setChecked(true);
  // Set before the dialog opens, so the printer setup reached from it starts in landscape and the
  // user can still change that.
  printer.SetOrientation(print::TOrientation::Landscape);
  edtLeft_->setText(ui::ToQString(Margin(left)));
  edtRight_->setText(ui::ToQString(Margin(right)));
  edtTop_->setText(ui::ToQString(Margin(top)));
  edtBottom_->setText(ui::ToQString(Margin(bottom)));

  if (ui::ShowModal(*this) != ui::mrOK) return false;

  Selected = grpSelection_->checkedId() == 1;
  ToFile = optFile_->isChecked();
  FileName = ui::FromQString(edtFile_->text());
  // checkedId is -1 when no button is checked; that counts as 0, the first spacing. The value is
  // the button's id, so "1.5" is stored as 1.
  Spacing = std::max(0, grpSpacing_->checkedId());
  AltPrinter = optAltPrinter_->isChecked();
  if (AltPrinter) {
    printer.SelectPrinter(altPrinterName_);
    // The reset comes before paper and orientation so that these are set on top of it, and the
    // setup dialog comes last to let the user alter the result.
    printer.ResetDefaults();
    printer.SetPaperSize(QPageSize::Legal);
    printer.SetOrientation(print::TOrientation::Landscape);
    print::ExecutePrinterSetupDialog(printer);
  }
  // PrintResultsGrid reads these numbers as tenths of the page: "0.50" is 5 percent of its width
  // or height.
  MarginLeft = static_cast<float>(StrToFloatLoose(ui::FromQString(edtLeft_->text())));
  MarginRight = static_cast<float>(StrToFloatLoose(ui::FromQString(edtRight_->text())));
  MarginTop = static_cast<float>(StrToFloatLoose(ui::FromQString(edtTop_->text())));
  MarginBottom = static_cast<float>(StrToFloatLoose(ui::FromQString(edtBottom_->text())));

  reg.WriteInteger("Spacing", Spacing);
  reg.WriteFloat("MarginLeft", MarginLeft);
  reg.WriteFloat("MarginRight", MarginRight);
  reg.WriteFloat("MarginTop", MarginTop);
  reg.WriteFloat("MarginBottom", MarginBottom);
  return true;
}

// Name and Filter are written only when a file was chosen. Filter counts from 1 in the order of
// kFilters and falls back to 1 if the dialog reports a filter that is not in the list.
bool TfrmPrint::RunSaveDialog(std::string& Name, int& Filter) {
  QFileDialog dialog(this, "Save As");
  dialog.setObjectName("SaveDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({kFilters[0], kFilters[1], kFilters[2], kFilters[3]});
  dialog.selectFile("Results");
  if (ui::ShowModal(dialog) != ui::mrOK || dialog.selectedFiles().isEmpty()) return false;
  Name = ui::FromQString(dialog.selectedFiles().front());
  Filter = 1;
  for (int i = 0; i < 4; ++i)
    if (dialog.selectedNameFilter() == kFilters[i]) Filter = i + 1;
  return true;
}

void TfrmPrint::btnOKClick() {
  if (optFile_->isChecked() && edtFile_->text().isEmpty()) {
    std::string name;
    int filter = 0;
    if (!RunSaveDialog(name, filter)) return;  // the print dialog stays open
    edtFile_->setText(ui::ToQString(name));
  }
  done(ui::mrOK);
}

// The outcome of the setup dialog is not looked at: the name is read back from the printer, so
// after a cancel the edit shows whichever printer is current, and the option is checked all the
// same.
void TfrmPrint::PrinterSetup(QLineEdit* Edit, QRadioButton* Option) {
  print::ExecutePrinterSetupDialog(print::Printer());
  Edit->setText(ui::ToQString(print::Printer().PrinterName()));
  Option->setChecked(true);
  DestinationClick();
}

void TfrmPrint::btnPrinterClick() { PrinterSetup(edtPrinter_, optPrinter_); }

void TfrmPrint::btnFileClick() {
  std::string name;
  int filter = 1;
  if (!RunSaveDialog(name, filter)) return;
  // Filter counts from 1 and the array from 0: "Results" with the Word filter, number 2, becomes
  // "Results.doc".
  edtFile_->setText(ui::ToQString(name + kExtensions[filter - 1]));
  optFile_->setChecked(true);
  DestinationClick();
}

void TfrmPrint::btnAltPrinterClick() { PrinterSetup(edtAltPrinter_, optAltPrinter_); }

// Row selection, spacing and margins can be changed only for the normal printer; a file or the
// alternative printer disables them. The selection also returns to "All", as a disabled "Selected"
// would otherwise still be read by Execute, while spacing and margins keep their values.
void TfrmPrint::DestinationClick() {
  const bool printer = optPrinter_->isChecked();
  boxSelection_->setEnabled(printer);
  boxSpacing_->setEnabled(printer);
  boxMargins_->setEnabled(printer);
  if (!printer) grpSelection_->button(0)->setChecked(true);
}

// Starts from the full Classic layout and then hides boxes for Legacy and Base, so switching
// between any two reports ends in the right state.
void TfrmPrint::grpReportClick() {
  boxPrintTo_->setVisible(true);
  boxSpacing_->setVisible(true);
  boxMargins_->setVisible(true);
  layout()->activate();
  resize(width(), 410);
  if (ReportKind() == 1 || ReportKind() == 2) {
    boxPrintTo_->setVisible(false);
    boxSpacing_->setVisible(false);
    boxMargins_->setVisible(false);
    // With the box hidden, an earlier choice of File could no longer be seen or undone, so the
    // destination goes back to the printer.
    optPrinter_->setChecked(true);
    DestinationClick();
    // Recomputes the layout's minimum size without the hidden boxes first; the old minimum could
    // keep the window from shrinking to 172.
    layout()->activate();
    resize(width(), 172);
  }
}

}  // namespace corvinel
