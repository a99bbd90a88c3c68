/*
 * Shows the two printing dialogs and carries the answers back to the printer object. Both follow
 * the same course: preset the controls from the current state, run the dialog through
 * ui::ShowModal, return false unless it was confirmed, then store the choice. The print dialog
 * works directly on the underlying QPrinter, so its result is read from there and TPrinter has to
 * be told afterwards which printer was picked. The setup dialog holds its choices in its own
 * widgets and applies them through TPrinter's setters.
 */
#include "platform/print/PrintDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/print/Printer.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

namespace corvinel::print {
namespace {

// The papers the setup dialog offers; the id travels as item data, so the choice does not depend
// on the label.
const std::pair<QPageSize::PageSizeId, const char*> kPapers[] = {
    {QPageSize::Letter, "Letter"}, {QPageSize::Legal, "Legal"}, {QPageSize::A4, "A4"}};

}  // namespace

bool ExecutePrintDialog(TPrinter& Printer, TPrintDialogRequest& Request) {
  QPrinter& qt = Printer.QtPrinter();
  // The bounds are put in order first, because std::clamp needs a low end no greater than the high
  // end: a request of 0 to 0 becomes 1 to 1.
  int minPage = std::max(Request.MinPage, 1);
  int maxPage = std::max(Request.MaxPage, minPage);
  QPrintDialog dialog(&qt, QApplication::activeWindow());
  dialog.setObjectName(kPrintDialogName);
  QAbstractPrintDialog::PrintDialogOptions options;
  if (Request.AllowPages) options |= QAbstractPrintDialog::PrintPageRange;
  if (Request.AllowSelection) options |= QAbstractPrintDialog::PrintSelection;
  if (Request.AllowCurrentPage) options |= QAbstractPrintDialog::PrintCurrentPage;
  options |= QAbstractPrintDialog::PrintShowPageSize;
  dialog.setOptions(options);
  dialog.setMinMax(minPage, maxPage);
  // A preset counts only when it starts at 1 or later and does not run backwards. With pages 1 to
  // 10, a preset of 3 to 12 is shown as 3 to 10.
  if (Request.FromPage > 0 && Request.ToPage >= Request.FromPage)
    dialog.setFromTo(std::clamp(Request.FromPage, minPage, maxPage),
                     std::clamp(Request.ToPage, minPage, maxPage));
  else dialog.setFromTo(0, 0);
  switch (Request.Range) {
    case TPrintRange::All: dialog.setPrintRange(QAbstractPrintDialog::AllPages); break;
    case TPrintRange::Pages: dialog.setPrintRange(QAbstractPrintDialog::PageRange); break;
    case TPrintRange::Selection: dialog.setPrintRange(QAbstractPrintDialog::Selection); break;
    case TPrintRange::CurrentPage: dialog.setPrintRange(QAbstractPrintDialog::CurrentPage); break;
  }
  // Request has not been written to yet, so a cancelled dialog leaves the caller's range and pages
  // as they were.
  if (ui::ShowModal(dialog) != ui::mrOK) return false;
  switch (qt.printRange()) {
    case QPrinter::AllPages: Request.Range = TPrintRange::All; break;
    case QPrinter::PageRange: Request.Range = TPrintRange::Pages; break;
    case QPrinter::Selection: Request.Range = TPrintRange::Selection; break;
    case QPrinter::CurrentPage: Request.Range = TPrintRange::CurrentPage; break;
  }
  Request.FromPage = qt.fromPage();
  Request.ToPage = qt.toPage();
  if (Request.Range == TPrintRange::Pages) {
    // a range typed past the ends prints what the document has
    Request.FromPage = std::clamp(Request.FromPage, minPage, maxPage);
    // The lower bound is the start page just clamped, so the range cannot end before it begins: 8
    // to 3 becomes 8 to 8, and 15 to 20 in a ten-page document becomes 10 to 10.
    Request.ToPage = std::clamp(Request.ToPage, Request.FromPage, maxPage);
  }
  // The dialog changed the printer inside QPrinter; without this call TPrinter's own index would
  // still name the old one.
  Printer.AdoptDialogChoice();
  return true;
}

// Our own setup dialog: the platform's page setup dialog refuses the PDF spool printers.
bool ExecutePrinterSetupDialog(TPrinter& Printer) {
  // The dialog lives on the stack and owns the widgets created below through Qt's parent links, so
  // they need no delete.
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName(kPrinterSetupDialogName);
  dialog.setWindowTitle("Print Setup");
  auto* printers = new QComboBox(&dialog);
  printers->setObjectName("cboPrinter");
  // Items go in in the order of Printers(), which lets the combo box position serve directly as
  // the printer index.
  for (const std::string& name : Printer.Printers()) printers->addItem(ui::ToQString(name));
  printers->setCurrentIndex(Printer.PrinterIndex());
  auto* paper = new QComboBox(&dialog);
  paper->setObjectName("cboPaper");
  for (const auto& [id, name] : kPapers) paper->addItem(name, int(id));
  int paperIndex = paper->findData(int(Printer.PaperSize()));
  // A current paper outside the list is added, so that pressing OK without touching the box keeps
  // it. With A5 set, findData gives -1 and A5 becomes the fourth item, index 3.
  if (paperIndex < 0) {
    paper->addItem(QPageSize(Printer.PaperSize()).name(), int(Printer.PaperSize()));
    paperIndex = paper->count() - 1;
  }
  paper->setCurrentIndex(paperIndex);
  auto* portrait = new QRadioButton("Portrait", &dialog);
  portrait->setObjectName("rbPortrait");
  auto* landscape = new QRadioButton("Landscape", &dialog);
  landscape->setObjectName("rbLandscape");
  (Printer.Orientation() == TOrientation::Landscape ? landscape : portrait)->setChecked(true);
  auto* orientation = new QGroupBox("Orientation", &dialog);
  auto* orientationLayout = new QVBoxLayout(orientation);
  orientationLayout->addWidget(portrait);
  orientationLayout->addWidget(landscape);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout(&dialog);
  form->addRow("Name:", printers);
  form->addRow("Size:", paper);
  form->addRow(orientation);
  form->addRow(buttons);
  if (ui::ShowModal(dialog) != ui::mrOK) return false;
  // The printer goes first, so that paper and orientation are then set on the device just chosen.
  Printer.SetPrinterIndex(printers->currentIndex());
  Printer.SetPaperSize(QPageSize::PageSizeId(paper->currentData().toInt()));
  Printer.SetOrientation(landscape->isChecked() ? TOrientation::Landscape : TOrientation::Portrait);
  return true;
}

}  // namespace corvinel::print
