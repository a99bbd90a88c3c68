/*
 * Runs print jobs over one QPrinter, which either drives a real printer or writes a PDF into the
 * spool folder. The printer choice is an index into a list that is looked up afresh, and
 * ApplySelection carries that choice over to Qt. BeginDoc only fills in the job record; the first
 * drawing call opens the painter through StartPainting, and drawing adds placements to the record.
 * EndDoc and Abort both close the job through FinishJob, which also writes the log line. TPrintJob
 * ties this sequence to a scope.
 */
#include "platform/print/Printer.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/print/JobLog.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"

namespace corvinel::print {
namespace {

// Qt is asked anew on each call, so the list can change between two calls and an index kept from
// earlier may no longer fit.
std::vector<std::string> RealPrinters() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    names.push_back(ui::FromQString(name));
  return names;
}

// The PDF writer keeps a 1-bit image as 1-bit data only when its colour table is black then
// white; any other bilevel image it widens to 24-bit colour (half a megabyte a page instead of
// tens of kilobytes). Pages are white then black: the same picture with the bits flipped.
QImage PrintableImage(const QImage& Image) {
  if (Image.depth() != 1) return Image;
  QImage mono = Image.convertToFormat(QImage::Format_Mono);
  const QList<QRgb> table = mono.colorTable();
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  // Alpha is masked in, so only the colours decide whether the table is white then black.
  if (table.size() == 2 && (table[0] | 0xFF000000u) == white && (table[1] | 0xFF000000u) == black) {
    // Bits and table must change together: a white pixel goes from bit 0 to bit 1, and entry 1 is
    // now white. Either step alone would give a negative.
    mono.invertPixels();
    mono.setColorTable({QColor(Qt::black).rgba(), QColor(Qt::white).rgba()});
  }
  return mono;
}

}  // namespace

// Everything the printer keeps between calls; defined here so that the header needs only a forward
// declaration of QPrinter.
struct TPrinter::TState {
  QPrinter Qt{QPrinter::HighResolution};
  bool ForceSpool = false;
  // Holds at least one name at all times, which DefaultPrinter relies on when it takes the first.
  std::vector<std::string> SpoolNames{kSpoolPrinterName};
  int Index = 0;
  int SpoolDpi = 300;
  std::string Title;
  // the open job
  bool Printing = false;
  // True once the painter has begun on the device; Printing is already true from BeginDoc.
  bool Painting = false;
  int Sheet = 0;
  // Declared after Qt and so destroyed before it; a painter must not outlive the device it paints
  // on.
  QPainter Painter;
  TJobRecord Job;
  // Stays empty for a real printer and for a spooled job that has drawn nothing; FinishJob uses
  // this to tell whether there is a PDF to deal with.
  fs::path PdfPath;

  bool Spooling() const { return ForceSpool || RealPrinters().empty(); }
  std::vector<std::string> List() const { return Spooling() ? SpoolNames : RealPrinters(); }
};

TPrinter::TPrinter() : d(std::make_unique<TState>()) {
  // This comes before the selection, because the printer list and the default both depend on
  // whether spooling is forced.
  d->ForceSpool = sys::GetEnv("CORVINEL_PRINT_SPOOL") == "1";
  SelectDefaultPrinter();
  ResetDefaults();
}

TPrinter::~TPrinter() {
  if (d->Printing) FinishJob(true);
}

std::vector<std::string> TPrinter::Printers() const { return d->List(); }

std::string TPrinter::DefaultPrinter() const {
  if (d->Spooling()) return d->SpoolNames.front();
  std::string name = ui::FromQString(QPrinterInfo::defaultPrinterName());
  std::vector<std::string> list = RealPrinters();
  // A system default that is missing, or that is not among the listed printers, falls back to the
  // first real printer.
  if (name.empty() || std::find(list.begin(), list.end(), name) == list.end()) return list.front();
  return name;
}

void TPrinter::SelectDefaultPrinter() { SelectPrinter(DefaultPrinter()); }

bool TPrinter::SelectPrinter(const std::string& Name) {
  std::vector<std::string> list = Printers();
  auto it = std::find(list.begin(), list.end(), Name);
  if (it == list.end()) return false;
  d->Index = int(it - list.begin());
  ApplySelection();
  return true;
}

void TPrinter::SetPrinterIndex(int Index) {
  int count = int(Printers().size());
  // A negative index, such as the -1 of a combo box without a selection, also selects the first
  // printer.
  d->Index = Index >= 0 && Index < count ? Index : 0;
  ApplySelection();
}

// The list may have become shorter since the index was stored: index 3 with two printers left
// gives 1.
int TPrinter::PrinterIndex() const { return std::min<int>(d->Index, int(Printers().size()) - 1); }

std::string TPrinter::PrinterName() const { return Printers()[PrinterIndex()]; }

bool TPrinter::Spooling() const { return d->Spooling(); }

void TPrinter::UseSpoolPrinters(const std::vector<std::string>& Names) {
  // Must be set before the default is selected, since DefaultPrinter picks from the list that this
  // flag decides.
  d->ForceSpool = true;
  d->SpoolNames = Names.empty() ? std::vector<std::string>{kSpoolPrinterName} : Names;
  SelectDefaultPrinter();
  ResetDefaults();
}

void TPrinter::UseRealPrinters() {
  d->ForceSpool = false;
  SelectDefaultPrinter();
  ResetDefaults();
}

void TPrinter::SetSpoolResolution(int Dpi) {
  d->SpoolDpi = std::max(Dpi, 1);
  ApplySelection();
}

fs::path TPrinter::SpoolFolder() { return sys::Root() / "spool" / "print"; }
fs::path TPrinter::JobLogPath() { return SpoolFolder() / "jobs.log"; }

void TPrinter::ApplySelection() {
  // The index may still have changed; FinishJob calls this method again once the job is closed,
  // and the new choice reaches Qt then.
  if (d->Printing) return;  // a running job keeps its printer
  if (Spooling()) {
    d->Qt.setOutputFormat(QPrinter::PdfFormat);
    d->Qt.setResolution(d->SpoolDpi);
    // With full page the printable area is the whole sheet, so portrait Letter at 300 dpi gives
    // 8.5 x 300 = 2550 by 11 x 300 = 3300 pixels.
    d->Qt.setFullPage(true);
  } else {
    d->Qt.setOutputFormat(QPrinter::NativeFormat);
    d->Qt.setPrinterName(ui::ToQString(PrinterName()));
    d->Qt.setFullPage(false);
  }
}

void TPrinter::ResetDefaults() {
  if (d->Printing) return;
  QPageSize size(QPageSize::Letter);
  if (!Spooling()) {
    QPrinterInfo info = QPrinterInfo::printerInfo(ui::ToQString(PrinterName()));
    // A printer that reports no valid default size keeps Letter.
    if (info.defaultPageSize().isValid()) size = info.defaultPageSize();
  }
  d->Qt.setPageSize(size);
  d->Qt.setPageOrientation(QPageLayout::Portrait);
  d->Qt.setCopyCount(1);
}

TOrientation TPrinter::Orientation() const {
  return d->Qt.pageLayout().orientation() == QPageLayout::Landscape ? TOrientation::Landscape
                                                                    : TOrientation::Portrait;
}

void TPrinter::SetOrientation(TOrientation Value) {
  d->Qt.setPageOrientation(Value == TOrientation::Landscape ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait);
}

QPageSize::PageSizeId TPrinter::PaperSize() const { return d->Qt.pageLayout().pageSize().id(); }

void TPrinter::SetPaperSize(QPageSize::PageSizeId Id) { d->Qt.setPageSize(QPageSize(Id)); }

QSizeF TPrinter::PaperSizeMM() const {
  return d->Qt.pageLayout().fullRect(QPageLayout::Millimeter).size();
}

int TPrinter::DpiX() const { return d->Qt.logicalDpiX(); }
int TPrinter::DpiY() const { return d->Qt.logicalDpiY(); }
int TPrinter::PageWidth() const { return int(d->Qt.pageRect(QPrinter::DevicePixel).width()); }
int TPrinter::PageHeight() const { return int(d->Qt.pageRect(QPrinter::DevicePixel).height()); }
int TPrinter::PhysicalWidth() const { return int(d->Qt.paperRect(QPrinter::DevicePixel).width()); }
int TPrinter::PhysicalHeight() const {
  return int(d->Qt.paperRect(QPrinter::DevicePixel).height());
}

int TPrinter::Copies() const { return d->Qt.copyCount(); }
void TPrinter::SetCopies(int Value) { d->Qt.setCopyCount(std::max(Value, 1)); }
std::string TPrinter::Title() const { return d->Title; }
void TPrinter::SetTitle(const std::string& Value) { d->Title = Value; }

// Takes a snapshot of title, copies, orientation and page size for the log; later changes to them
// do not reach the record. The device is not opened yet, so a printer that refuses the job shows
// up in StartPainting instead.
void TPrinter::BeginDoc() {
  if (d->Printing) throw Exception("Printing in progress");
  d->Job = TJobRecord{};
  d->Job.Id = NewJobId("job");
  d->Job.PrinterName = PrinterName();
  d->Job.Title = d->Title;
  d->Job.Copies = Copies();
  d->Job.Orientation = Orientation();
  d->Job.Dpi = DpiX();
  d->Job.PageWidth = PageWidth();
  d->Job.PageHeight = PageHeight();
  d->Sheet = 0;
  d->Painting = false;
  d->PdfPath.clear();
  d->Qt.setDocName(ui::ToQString(d->Title));
  d->Printing = true;
}

// The painter starts with the first thing drawn, so a job without sheets leaves no PDF.
void TPrinter::StartPainting() {
  if (!d->Printing) throw Exception("Printer is not currently printing");
  // Makes repeated calls harmless, so Canvas can call this each time.
  if (d->Painting) return;
  if (Spooling()) {
    std::error_code error;
    // The error is not looked at here; without a folder the PDF cannot be opened, and the
    // painter's begin below reports that.
    fs::create_directories(SpoolFolder(), error);
    d->PdfPath = SpoolFolder() / (d->Job.Id + ".pdf");
    d->Qt.setOutputFileName(QString::fromStdString(d->PdfPath.string()));
  }
  if (!d->Painter.begin(&d->Qt)) {
    // The job is closed before the throw; otherwise Printing would stay true and the next BeginDoc
    // would refuse to start.
    FinishJob(true);
    throw Exception("Printer selected is not valid");
  }
  d->Painter.setRenderHint(QPainter::SmoothPixmapTransform);
  d->Painting = true;
  // Beginning the painter already provides the first page, so no newPage call is needed for it.
  d->Sheet = 1;
}

void TPrinter::NewPage() {
  // Outside a job this call throws. Right after BeginDoc it opens sheet 1, which then stays blank
  // while drawing goes on at sheet 2.
  if (!d->Painting) StartPainting();
  d->Qt.newPage();
  ++d->Sheet;
}

void TPrinter::EndDoc() {
  if (!d->Printing) throw Exception("Printer is not currently printing");
  FinishJob(false);
}

void TPrinter::Abort() {
  // Unlike EndDoc this does nothing when no job is open, so cleanup code may call it at any time.
  if (d->Printing) FinishJob(true);
}

void TPrinter::FinishJob(bool Aborted) {
  // A real printer must be told to abort before the painter ends, because ending it would complete
  // the job. A spooled job is ended normally and its file removed afterwards.
  if (Aborted && d->Painting && !Spooling()) d->Qt.abort();
  if (d->Painting) d->Painter.end();
  // Read before Sheet is reset below; 0 means that nothing was drawn.
  d->Job.Sheets = d->Sheet;
  d->Job.Aborted = Aborted;
  if (!d->PdfPath.empty()) {
    if (Aborted) {
      std::error_code error;
      fs::remove(d->PdfPath, error);
    } else {
      d->Job.Pdf = d->PdfPath.filename().string();
    }
  }
  // Has to be cleared before ApplySelection at the end, which returns early while a job is
  // running.
  d->Printing = false;
  d->Painting = false;
  d->Sheet = 0;
  // An empty file name can switch Qt back to its native output format; the ApplySelection call
  // below restores PDF output for a spool printer.
  d->Qt.setOutputFileName(QString());
  try {
    AppendJob(JobLogPath(), d->Job);
  } catch (const std::exception&) {
    // the log only records; a full disk must not fail the print itself
  }
  ApplySelection();
}

bool TPrinter::Printing() const { return d->Printing; }
int TPrinter::PageNumber() const { return d->Sheet; }

QPainter& TPrinter::Canvas() {
  // Asking for the canvas already counts as drawing: it opens sheet 1 even if the caller then
  // paints nothing.
  StartPainting();
  return d->Painter;
}

void TPrinter::Note(const QRect& Rect, const std::string& What) {
  // A note outside a job is ignored, whereas Canvas throws there.
  if (!d->Printing) return;
  // Painting has to be started before the note is stored, or the placement would be recorded on
  // sheet 0.
  if (!d->Painting) StartPainting();
  d->Job.Placements.push_back({d->Sheet, Rect, What});
}

void TPrinter::DrawImage(const QRect& Target, const QImage& Image, const std::string& What) {
  Canvas().drawImage(Target, PrintableImage(Image));
  Note(Target, What);
}

QPrinter& TPrinter::QtPrinter() { return d->Qt; }

void TPrinter::AdoptDialogChoice() {
  // Spool printers are unknown to Qt by name, and output sent to a file names no real printer; in
  // both cases the index stays.
  if (d->Qt.outputFormat() != QPrinter::NativeFormat || Spooling()) return;
  std::vector<std::string> list = RealPrinters();
  auto it = std::find(list.begin(), list.end(), ui::FromQString(d->Qt.printerName()));
  // Qt already points at the chosen printer, so only the index has to follow.
  if (it != list.end()) d->Index = int(it - list.begin());
}

TPrinter& Printer() {
  // Never destroyed: code that prints while the process exits never meets a gone printer.
  static TPrinter* printer = new TPrinter;
  return *printer;
}

TPrintJob::TPrintJob(TPrinter& Target, TOnUnwind OnUnwind) : printer_(Target), onUnwind_(OnUnwind) {
  // If BeginDoc throws because another job is open, this object was never constructed and its
  // destructor does not run, so the other job is left alone.
  printer_.BeginDoc();
}

TPrintJob::~TPrintJob() {
  if (!open_) return;
  // An exception must not leave a destructor, least of all while another is unwinding the stack.
  // EndDoc throws if the job was already closed directly on the printer; the Abort that follows
  // then does nothing.
  try {
    if (onUnwind_ == TOnUnwind::End) printer_.EndDoc();
    else printer_.Abort();
  } catch (const std::exception&) {
    printer_.Abort();
  }
}

void TPrintJob::End() {
  if (!open_) return;
  // Cleared before the call, so that if EndDoc throws, the destructor does not try to close the
  // job a second time.
  open_ = false;
  printer_.EndDoc();
}

void TPrintJob::Abort() {
  if (!open_) return;
  open_ = false;
  printer_.Abort();
}

}  // namespace corvinel::print
