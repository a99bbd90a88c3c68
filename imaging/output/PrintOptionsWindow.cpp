/*
 * Asks for the printer settings, page range, copies, scaling and margins of one print and checks
 * them. The constructor builds the widgets; the caller then sets the INI file name, the page
 * limits and the range presets and calls Execute, which fills the margins, picks the printer and
 * runs the window modally. OK parses a chosen range into PageList, puts the copies on the shared
 * printer and saves the margins before it closes. The print code reads the page list, margins and
 * scaling from the window afterwards, so the object must outlive the print.
 */
#include "imaging/output/PrintOptionsWindow.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "imaging/frame/ImageFrameParts.h"
#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/rtl/Number.h"
#include "platform/system/System.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

using detail::Trimmed;
using ui::FromQString;
using ui::ToQString;

namespace {

constexpr const char* kSection = "CORVINEL";
// The order matches Margin(0) to Margin(3), which lets one index serve key and box.
// PrintScannedPage reads the same keys.
constexpr const char* kMarginKeys[4] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};

// A page number as the list keeps it: 1 and 2 characters get leading spaces up to 3.
std::string Padded(const std::string& Item) {
  // The sorted list compares text, so the spaces put page 2 before page 10, which plain "2" and
  // "10" would not. This holds up to 999.
  if (Item.size() == 1) return "  " + Item;
  if (Item.size() == 2) return " " + Item;
  return Item;
}

bool WholeNumber(const std::string& Text, int32_t& Value) {
  const std::string t = Trimmed(Text);
  return !t.empty() && rtl::TryStrToInt(t, Value);
}

template <typename T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

}  // namespace

TfrmPrintOptionsImaging::TfrmPrintOptionsImaging(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmPrintOptionsImaging");
  setWindowTitle("Print Options");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(541, 392);
  // Sorted without duplicates, "5,2-5" becomes 2, 3, 4, 5: each page once and in ascending order,
  // whatever the typing order.
  PageList.SetSorted(true);
  PageList.SetDuplicates(rtl::TDuplicates::dupIgnore);

  auto* printing = Named(new QGroupBox("Printer", this), "GroupBoxPrinting");
  auto* printerGrid = new QGridLayout(printing);
  lblPrinterName = Named(new QLabel("None", printing), "lblPrinterName");
  lblOrien = Named(new QLabel("Portrait", printing), "lblOrien");
  lblPaperSize = Named(new QLabel("Letter", printing), "lblPaperSize");
  butProperties = Named(new QPushButton("Properties", printing), "butProperties");
  printerGrid->addWidget(Named(new QLabel("Name:", printing), "lblName"), 0, 0);
  printerGrid->addWidget(lblPrinterName, 0, 1);
  printerGrid->addWidget(butProperties, 0, 2);
  printerGrid->addWidget(Named(new QLabel("Orientation:", printing), "Label5"), 1, 0);
  printerGrid->addWidget(lblOrien, 1, 1);
  printerGrid->addWidget(Named(new QLabel("Size:", printing), "Label8"), 2, 0);
  printerGrid->addWidget(lblPaperSize, 2, 1);
  printerGrid->setColumnStretch(1, 1);

  auto* range = Named(new QGroupBox("Print range", this), "GroupBoxRange");
  auto* rangeGrid = new QGridLayout(range);
  rbAll = Named(new QRadioButton("&All", range), "rbAll");
  rbPages = Named(new QRadioButton("Pa&ges", range), "rbPages");
  rbSelection = Named(new QRadioButton("&Current Page", range), "rbSelection");
  rbViewed = Named(new QRadioButton("Viewed", range), "rbViewed");
  txtPagesRange = Named(new QLineEdit(range), "txtPagesRange");
  // Only digits, ",", "-" and "." reach the range box.
  txtPagesRange->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9,\\-.]*"), txtPagesRange));
  rbAll->setChecked(true);
  rangeGrid->addWidget(rbAll, 0, 0);
  rangeGrid->addWidget(rbPages, 1, 0);
  rangeGrid->addWidget(txtPagesRange, 1, 1);
  rangeGrid->addWidget(rbSelection, 2, 0);
  rangeGrid->addWidget(rbViewed, 3, 0);
  for (QRadioButton* b : {rbAll, rbPages, rbSelection, rbViewed})
    ui::Connect(b, &QRadioButton::toggled, this, [this] { rbPagesClick(); });

  auto* copies = Named(new QGroupBox("Copies", this), "GroupBoxCopies");
  auto* copiesRow = new QHBoxLayout(copies);
  SpinCopies = Named(new QSpinBox(copies), "SpinCopies");
  SpinCopies->setRange(1, 1000);
  SpinCopies->setValue(1);
  auto* copiesLabel = Named(new QLabel("Number of &copies:", copies), "Label7");
  copiesLabel->setBuddy(SpinCopies);
  copiesRow->addWidget(copiesLabel);
  copiesRow->addWidget(SpinCopies);
  copiesRow->addStretch();

  RadioGroupOptions = Named(new QGroupBox("Options", this), "RadioGroupOptions");
  auto* optionsColumn = new QVBoxLayout(RadioGroupOptions);
  scaling_ = new QButtonGroup(this);
  const char* items[] = {"Proportional (based on PixelsPerInch)", "Print to fit page",
                         "No scaling"};
  for (int i = 0; i < 3; ++i) {
    auto* item = new QRadioButton(items[i], RadioGroupOptions);
    item->setObjectName(QString("RadioGroupOptions%1").arg(i));
    // The ids 0, 1 and 2 are what ScalingIndex returns and what Placement in the print code takes:
    // keep the ratio, fill the area, no scaling. Reordering the items would change how pages are
    // scaled.
    scaling_->addButton(item, i);
    optionsColumn->addWidget(item);
  }
  SetScalingIndex(0);

  auto* margins = Named(new QGroupBox("Margins", this), "GroupBoxMargins");
  auto* marginGrid = new QGridLayout(margins);
  const char* labels[] = {"Left Margin", "Right Margin", "Top Margin", "Bottom Margin"};
  const char* labelNames[] = {"Label1", "Label2", "Label3", "Label4"};
  const char* boxNames[] = {"txtLeftMargin", "txtRightMargin", "txtTopMargin", "txtBottomMargin"};
  QLineEdit** boxes[] = {&txtLeftMargin, &txtRightMargin, &txtTopMargin, &txtBottomMargin};
  for (int i = 0; i < 4; ++i) {
    *boxes[i] = Named(new QLineEdit(margins), boxNames[i]);
    // Only digits and "." reach a margin box, so margins cannot be negative.
    (*boxes[i])->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), *boxes[i]));
    (*boxes[i])->installEventFilter(this);
    // Left and right share the first pair of columns, top and bottom the second: the bottom
    // margin, i = 3, has its label at row 1, column 2 and its box at column 3.
    marginGrid->addWidget(Named(new QLabel(labels[i], margins), labelNames[i]), i % 2, (i / 2) * 2);
    marginGrid->addWidget(*boxes[i], i % 2, (i / 2) * 2 + 1);
  }
  txtPagesRange->installEventFilter(this);

  butOK = Named(new QPushButton("OK", this), "butOK");
  butCancel = Named(new QPushButton("Cancel", this), "butCancel");
  butOK->setDefault(true);
  ui::Connect(butOK, &QPushButton::clicked, this, [this] { butOKClick(); });
  ui::Connect(butCancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
  ui::Connect(butProperties, &QPushButton::clicked, this, [this] { butPropertiesClick(); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(printing, 0, 0, 1, 2);
  grid->addWidget(range, 1, 0);
  auto* right = new QVBoxLayout;
  right->addWidget(copies);
  right->addWidget(RadioGroupOptions);
  grid->addLayout(right, 1, 1);
  grid->addWidget(margins, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butOK);
  buttons->addWidget(butCancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  butOK->setFocus();
}

TfrmPrintOptionsImaging::~TfrmPrintOptionsImaging() = default;

int TfrmPrintOptionsImaging::ScalingIndex() const { return scaling_->checkedId(); }

void TfrmPrintOptionsImaging::SetScalingIndex(int Index) {
  if (QAbstractButton* b = scaling_->button(Index)) b->setChecked(true);
}

// Index must be 0 to 3, in the order of kMarginKeys.
QLineEdit* TfrmPrintOptionsImaging::Margin(int Index) const {
  QLineEdit* const boxes[] = {txtLeftMargin, txtRightMargin, txtTopMargin, txtBottomMargin};
  return boxes[Index];
}

// "1" and "-1" are on, "0" is off; text that is no number is on only as "true" in upper or lower
// case, so "yes" is off.
bool TfrmPrintOptionsImaging::SwitchIsOn(const std::string& Text) {
  const std::string t = Trimmed(Text);
  int32_t number = 0;
  if (rtl::TryStrToInt(t, number)) return number != 0;
  std::string lower = t;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  return lower == "true";
}

int32_t TfrmPrintOptionsImaging::Execute() {
  print::TPrinter& printer = print::Printer();
  printer.SelectDefaultPrinter();
  rbPages->setEnabled(true);
  txtPagesRange->setEnabled(false);
  // Kept so that ValidatePageRange can put the preset back after a bad entry.
  OriginalRange = Trimmed(FromQString(txtPagesRange->text()));
  // With one page there is no range to choose. Disabling the button keeps its checked state, so a
  // Pages preset stays in force with its text box locked; First and Last then parses "1,1" to a
  // single page.
  if (MinPage == MaxPage) rbPages->setEnabled(false);
  if (rbPages->isEnabled() && rbPages->isChecked()) txtPagesRange->setEnabled(true);
  try {
    sys::TIniFile ini(IniFileName);
    for (int i = 0; i < 4; ++i) {
      long double value = 0;
      if (!rtl::TryStrToFloat(Trimmed(ini.ReadString(kSection, kMarginKeys[i], "0")), value))
        value = 0;
      Margin(i)->setText(ToQString(rtl::FloatToStr(value)));
    }
  } catch (const std::exception&) {
    // the boxes keep their text
  }
  if (SwitchIsOn(UseAltPrinter)) {
    std::vector<std::string> printers = printer.Printers();
    std::string wanted = AltPrinterName;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::tolower);
    // A printer matches when its name contains the wanted text, whatever the case. The last match
    // wins, and no match leaves index 0: "laser" among "Inkjet", "Laser A" and "Laser B" gives 2.
    int index = 0;
    for (int i = 0; i < int(printers.size()); ++i) {
      std::string name = printers[i];
      std::transform(name.begin(), name.end(), name.begin(), ::tolower);
      if (!wanted.empty() && name.find(wanted) != std::string::npos) index = i;
    }
    printer.SetPrinterIndex(index);
    butProperties->hide();
    ResetPrinterDefaults();
  }
  ShowPrinterInfo();
  return ui::ShowModal(*this) == ui::mrOK ? ui::mrOK : ui::mrCancel;
}

void TfrmPrintOptionsImaging::ShowPrinterInfo() {
  print::TPrinter& printer = print::Printer();
  lblPrinterName->setText(ToQString(printer.PrinterName()));
  lblOrien->setText(printer.Orientation() == print::TOrientation::Landscape ? "Landscape"
                                                                            : "Portrait");
  // Pixels over dots per inch give inches, and times 25.4 gives millimetres: 2550 at 300 is 8.5
  // inches or 215.9, the width of Letter.
  const double height = double(printer.PhysicalHeight()) / printer.DpiY() * 25.4;
  const double width = double(printer.PhysicalWidth()) / printer.DpiX() * 25.4;
  // Letter and Legal by their exact sizes; a hundredth of a millimetre absorbs the float
  // arithmetic of the conversion from printer pixels.
  auto is = [](double a, double b) { return std::fabs(a - b) < 0.01; };
  if (is(height, 279.4) && is(width, 215.9)) lblPaperSize->setText("Letter");
  else if (is(height, 355.6) && is(width, 215.9)) lblPaperSize->setText("Legal");
  else lblPaperSize->setText("Other");
}

void TfrmPrintOptionsImaging::butPropertiesClick() {
  print::ExecutePrinterSetupDialog(print::Printer());
  // The setup dialog can switch printer, paper or orientation, so the labels are read again.
  ShowPrinterInfo();
}

// Runs for the button going off as well as the one going on; reading the state of rbPages gives
// the right result in either order.
void TfrmPrintOptionsImaging::rbPagesClick() { txtPagesRange->setEnabled(rbPages->isChecked()); }

// Fills PageList from the text and refuses malformed ranges. Single items go in unchecked, so
// ValidatePageRange must look at each entry afterwards; after false the list can be partly filled.
bool TfrmPrintOptionsImaging::ParsePageRange(std::string Text) {
  PageList.Clear();
  // The added comma ends the last item like the others: "1,3-5" is read as "1,3-5,".
  if (Text.empty() || Text.back() != ',') Text += ',';
  size_t comma;
  while ((comma = Text.find(',')) != std::string::npos) {
    const std::string item = Text.substr(0, comma);
    Text = Text.substr(comma + 1);
    // The split is at the first dash, so "-3", "3-" and "1-2-3" fail because one side is no whole
    // number.
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
      PageList.Add(Padded(item));
      continue;
    }
    int32_t a = 0, b = 0;
    if (!WholeNumber(item.substr(0, dash), a) || !WholeNumber(item.substr(dash + 1), b))
      return false;
    if (b < a) return false;
    // The 64-bit counter can step past the largest 32-bit page number without overflow.
    for (int64_t p = a; p <= b; ++p) PageList.Add(Padded(std::to_string(p)));
  }
  return true;
}

// Runs when the range box loses focus and again on OK. It goes by the checked button, so text left
// in the box is ignored under the other options, and PageList is then not refreshed.
bool TfrmPrintOptionsImaging::ValidatePageRange() {
  if (!rbPages->isChecked()) return true;
  const std::string text = Trimmed(FromQString(txtPagesRange->text()));
  bool ok = !text.empty() && ParsePageRange(text);
  // Pages the document does not have, or that are no whole numbers, are refused here, so the
  // print never looks outside its page list.
  for (int i = 0; ok && i < PageList.Count(); ++i) {
    int32_t page = 0;
    ok = WholeNumber(PageList[i], page) && page >= MinPage && page <= MaxPage;
  }
  if (ok) return true;
  ui::Ui().ShowMessage("Invalid Pages.");
  txtPagesRange->setText(ToQString(OriginalRange));
  txtPagesRange->setFocus();
  return false;
}

bool TfrmPrintOptionsImaging::IsNumber(const std::string& Text) {
  long double value = 0;
  return rtl::TryStrToFloat(Text, value);
}

// Checks all four boxes, whichever one lost the focus, and puts 0 where there is no valid number.
void TfrmPrintOptionsImaging::txtLeftMarginExit() {
  for (int i = 0; i < 4; ++i)
    if (!IsNumber(FromQString(Margin(i)->text()))) Margin(i)->setText("0");
}

void TfrmPrintOptionsImaging::ResetPrinterDefaults() { print::Printer().ResetDefaults(); }

// After a refused range the window stays open, with nothing saved or set on the printer. The
// margins saved here are what the next Execute and PrintScannedPage read.
void TfrmPrintOptionsImaging::butOKClick() {
  if (!ValidatePageRange()) return;
  print::Printer().SetCopies(SpinCopies->value());
  try {
    sys::TIniFile ini(IniFileName);
    for (int i = 0; i < 4; ++i)
      ini.WriteString(kSection, kMarginKeys[i], Trimmed(FromQString(Margin(i)->text())));
  } catch (const std::exception&) {
    // a margin file that cannot be written does not stop the print
  }
  done(ui::mrOK);
}

bool TfrmPrintOptionsImaging::eventFilter(QObject* Watched, QEvent* Event) {
  // Moving to Cancel skips the checks, so a user who gives up is not held back by the message
  // about invalid pages.
  if (Event->type() == QEvent::FocusOut && focusWidget() != butCancel) {
    if (Watched == txtPagesRange) ValidatePageRange();
    else if (qobject_cast<QLineEdit*>(Watched)) txtLeftMarginExit();
  }
  // The event is passed on in each case; the checks above only react to it.
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace corvinel
