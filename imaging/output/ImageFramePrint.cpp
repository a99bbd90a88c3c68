// The frame output's printing: Print with its ranges and the options dialog, Alternate Print,
// the standard print dialog for multi-page files, the scanned-page print, one-job printing of
// page files, and the usage events.
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <optional>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/ImageFrameParts.h"
#include "imaging/output/ImageFrameOutput.h"
#include "imaging/output/PrintImage.h"
#include "imaging/output/PrintOptionsWindow.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Number.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace fs = std::filesystem;
using detail::IsFile;
using detail::Trimmed;
using ui::FromQString;

namespace {

constexpr const char* kNoDocument = "No document to print..";
// PrintOptionsWindow.cpp stores the margins in a section of this same name, so the two constants
// must stay equal for PrintScannedPage to find them.
constexpr const char* kSection = "CORVINEL";

float MarginText(const std::string& Text) {
  long double value = 0;
  return rtl::TryStrToFloat(Trimmed(Text), value) ? float(value) : 0.0f;
}

// Where a page of IW x IH pixels lands between margins (inches) on the printer's page: the
// printable width always counts as 8.5 inches. Scaling 1 fits the available area, 2 prints one
// image pixel per printer pixel, anything else keeps the aspect ratio.
QRect Placement(float L, float R, float T, float B, int Scaling, int PageWidth, int PageHeight,
                int IW, int IH) {
  // Example: a page of 2550 x 3300 with left and right margins of 0.5 gives dpi 300 and an
  // available area of 2250 x 3300. An image of 1125 x 1500 has the ratio min(2, 2.2) = 2 and lands
  // at 150, 0 as 2250 x 3000; Scaling 1 makes it 2250 x 3300, Scaling 2 leaves it 1125 x 1500.
  const float dpi = float(std::trunc(PageWidth / 8.5));
  L *= dpi;
  R *= dpi;
  T *= dpi;
  B *= dpi;
  const int AW = int(std::trunc(PageWidth - L - R));
  const int AH = int(std::trunc(PageHeight - T - B));
  // The smaller ratio wins, so the whole image fits in both directions. IW and IH must not be 0,
  // which the callers ensure by checking HasImage first.
  const float ratio = std::min(float(AW) / float(IW), float(AH) / float(IH));
  int w = int(std::trunc(IW * ratio)), h = int(std::trunc(IH * ratio));
  if (Scaling == 1) w = AW, h = AH;
  if (Scaling == 2) w = IW, h = IH;
  return QRect(int(std::trunc(L)), int(std::trunc(T)), w, h);
}

}  // namespace

// Collects Times identical events and hands them over in one LogEvents call. Without a client
// nothing is logged and the print goes on.
void TImageFrameOutput::LogImageEvent(const std::string& Action, const std::string& Extra,
                                      int32_t Page, double Start, double Finish, int Times) {
  TSearchManagerClient* Client = Frame().Client;
  if (!Client) return;
  TEvents events;
  for (int i = 0; i < Times; ++i) {
    TEvent* event = events.NewItem();
    event->Action() = Action;
    event->UserID() = Client->Order->UserInfo().UID();
    event->User() = Client->Order->UserInfo().UserName();
    event->County() = Client->County;
    event->OrderID() = Client->Order->OrderInfo().OrderID();
    event->Description() =
        "ImageId " + std::to_string(Frame().ImageID) + " Page " + std::to_string(Page);
    event->sStartTime() = rtl::DateTimeToStr(Start);
    event->sFinishTime() = rtl::DateTimeToStr(Finish);
    event->TotSecs() = std::to_string(std::llround((Finish - Start) * 86400000.0));
    event->Extra() = Extra;
  }
  Client->LogEvents(events);
}

void TImageFrameOutput::LogPrintEvent(int32_t Page) {
  LogImageEvent("PRINT", "Print from Image Window.", Page, printStart_, rtl::Now());
}

// PrintRange works through the frame's list of page files; a multi-page file is instead printed by
// page index from the one file on screen.
void TImageFrameOutput::actPrintExecute() {
  if (Frame().MultiPage) {
    PrintWithDialog();
    return;
  }
  PrintRange(false);
}

void TImageFrameOutput::actAltPrintExecute() { PrintRange(true); }

// Runs the options dialog, then prints the chosen pages. The dialog object stays alive for the
// whole run because PrintPlaced reads margins and scaling from its boxes for each page.
void TImageFrameOutput::PrintRange(bool Alternate) {
  TfraImage& frame = Frame();
  // A print that pumps messages may be asked for again; the second never touches the first's
  // dialog.
  if (printing_) {
    ui::Ui().Beep();
    return;
  }
  bool oneJob = true;
  if (!Alternate) {
    try {
      sys::TIniFile ini(frame.IniFile());
      // The value is written straight back, so the key is in the file afterwards. If the write
      // fails, oneJob keeps what was read. Alternate Print skips this and uses one job.
      oneJob = ini.ReadBool(kSection, "PrintOneJob", true);
      ini.WriteBool(kSection, "PrintOneJob", oneJob);
    } catch (const std::exception&) {
      // a failing INI file never stops a print
    }
  }
  // Copies, so the run keeps one page list and file name even if events processed along the way
  // change the frame.
  const std::vector<std::string> files = frame.PageFiles;
  const std::string shown = frame.ImageHandler->FileName().string();
  if (shown.empty() || frame.PageCount() == 0) {
    ui::Ui().ShowMessage(kNoDocument);
    return;
  }
  TfrmPrintOptionsImaging dialog(&frame);
  printing_ = true;
  PrintOptionsDialog = &dialog;
  // Declared after dialog, so it is destroyed first: PrintOptionsDialog is null again before the
  // dialog goes, on each way out from here, exceptions included. Pending events run while
  // printing_ is still true, so a queued request that reaches PrintRange gets the beep.
  struct TReset {
    TImageFrameOutput& Output;
    ~TReset() {
      QCoreApplication::processEvents();
      Output.PrintOptionsDialog = nullptr;
      Output.PrintChoice = 0;
      Output.printing_ = false;
    }
  } reset{*this};

  dialog.IniFileName = frame.IniFile();
  // Page 3 of 10 on screen gives "3-10"; First and Last gives "1,10".
  std::string range =
      std::to_string(frame.CurrentPage + 1) + "-" + std::to_string(frame.PageCount());
  dialog.rbAll->setChecked(true);
  switch (PrintChoice) {
    case 1: dialog.rbPages->setChecked(true); break;
    case 2: dialog.rbSelection->setChecked(true); break;
    case 3:
      dialog.rbPages->setChecked(true);
      range = "1," + std::to_string(frame.PageCount());
      break;
    case 4: dialog.rbViewed->setChecked(true); break;
    default: break;
  }
  dialog.txtPagesRange->setText(ui::ToQString(range));
  // The limits must be set before Execute, which compares them and validates the range against
  // them.
  dialog.MinPage = 1;
  dialog.MaxPage = frame.PageCount();
  if (Alternate) {
    dialog.UseAltPrinter = UseAltPrinter;
    dialog.AltPrinterName = AltPrinterName;
    dialog.AltPrinterLabel = AltPrinterLabel;
  }
  if (dialog.Execute() != ui::mrOK) return;

  // Chosen pages must name entries of the page list; otherwise nothing is printed.
  std::vector<int32_t> pages;
  if (dialog.rbPages->isChecked()) {
    for (int i = 0; i < dialog.PageList.Count(); ++i) {
      int32_t page = 0;
      if (!rtl::TryStrToInt(Trimmed(dialog.PageList[i]), page) || page < 1 ||
          page > int32_t(files.size())) {
        ui::Ui().ShowMessage("Invalid Pages.");
        return;
      }
      pages.push_back(page);
    }
  }

  ui::TBusyCursor busy;
  QCoreApplication::processEvents();
  print::TPrinter& printer = print::Printer();
  printer.SetTitle(shown);
  std::optional<print::TPrintJob> job;
  // In one job the print image draws onto the job opened here; otherwise each Print call opens and
  // ends its own.
  PrintImage->P_Begin_End_Doc = !oneJob;
  // An error ends the run at that page; the pages printed (and logged) so far still go out.
  if (oneJob) job.emplace(printer, print::TPrintJob::TOnUnwind::End);
  bool printedAny = false;
  // Index counts from 0. A skipped entry leaves printedAny alone, and a new sheet starts only
  // before a page that follows a printed one, so a missing file 2 of 3 gives two sheets with no
  // blank between.
  auto printEntry = [&](size_t Index) {
    if (Index >= files.size() || !IsFile(files[Index])) return;  // a page not fetched
    PrintImage->LoadPage(files[Index], 0);
    if (!PrintImage->HasImage()) return;  // a file that cannot be read: no sheet, no event
    if (oneJob && printedAny) printer.NewPage();
    printStart_ = rtl::Now();
    if (PrintPlaced()) {
      printedAny = true;
      LogPrintEvent(Alternate ? frame.CurrentPage : int32_t(Index) + 1);
    }
    QCoreApplication::processEvents();
  };
  if (dialog.rbAll->isChecked()) {
    for (size_t i = 0; i < files.size(); ++i) printEntry(i);
  } else if (dialog.rbPages->isChecked()) {
    for (int32_t page : pages) printEntry(size_t(page - 1));
  } else if (dialog.rbSelection->isChecked()) {
    PrintImage->LoadPage(shown, 0);
    printStart_ = rtl::Now();
    if (PrintPlaced()) LogPrintEvent(Alternate ? frame.CurrentPage : frame.CurrentPage + 1);
  } else if (dialog.rbViewed->isChecked()) {
    printStart_ = rtl::Now();
    PrintVisibleArea();
    LogPrintEvent(Alternate ? frame.CurrentPage : frame.CurrentPage + 1);
  }
  // Ends the job on the normal path; when an exception skips this line, the End mode given above
  // applies while the job unwinds.
  if (job) job->End();
  PrintImage->Clear();
}

// Needs the dialog that PrintRange publishes in PrintOptionsDialog. The result tells the caller
// whether a page was there to draw; OnPrint is called after the drawing.
bool TImageFrameOutput::PrintPlaced() {
  TfrmPrintOptionsImaging* dialog = PrintOptionsDialog;
  if (!dialog || !PrintImage->HasImage()) return false;  // no page: nothing to scale
  print::TPrinter& printer = print::Printer();
  const QRect at = Placement(MarginText(FromQString(dialog->txtLeftMargin->text())),
                             MarginText(FromQString(dialog->txtRightMargin->text())),
                             MarginText(FromQString(dialog->txtTopMargin->text())),
                             MarginText(FromQString(dialog->txtBottomMargin->text())),
                             dialog->ScalingIndex(), printer.PageWidth(), printer.PageHeight(),
                             PrintImage->ImageWidth(), PrintImage->ImageHeight());
  PrintImage->Print(at.x(), at.y(), at.width(), at.height(),
                    fs::path(PrintImage->FileName()).filename().string());
  if (OnPrint) OnPrint(Frame());
  QCoreApplication::processEvents();
  return true;
}

void TImageFrameOutput::PrintVisibleArea() {
  image::TDocumentImage* ImageHandler = Frame().ImageHandler;
  const QImage& page = ImageHandler->PageImage();
  const double s = ImageHandler->ScalePercent() / 100.0;
  if (page.isNull() || s <= 0) return;
  const QSize view = ImageHandler->viewport()->size();  // without the scroll bars
  const QPointF origin = ImageHandler->ToPage(QPoint(0, 0));
  // Dividing by the scale turns view pixels into page pixels: at 50 percent a view of 800 x 600
  // covers 1600 x 1200 of the page.
  const QRect area(int(std::trunc(origin.x())), int(std::trunc(origin.y())),
                   int(std::trunc(view.width() / s)), int(std::trunc(view.height() / s)));
  if (area.width() < 1 || area.height() < 1) return;
  // Clearing first drops the old file name, which ReplaceImage keeps and PrintPlaced would pass on
  // as the name of this sheet.
  PrintImage->Clear();
  PrintImage->ReplaceImage(page.copy(area));
  PrintPlaced();
}

void TImageFrameOutput::PrintWithDialog() {
  TfraImage& frame = Frame();
  image::TDocumentImage* ImageHandler = frame.ImageHandler;
  print::TPrinter& printer = print::Printer();
  printer.SelectDefaultPrinter();
  const std::string shown = ImageHandler->FileName().string();
  const int count = ImageHandler->PageCount();
  if (shown.empty() || count == 0) {
    ui::Ui().ShowMessage(kNoDocument);
    return;
  }
  print::TPrintDialogRequest request;
  request.MinPage = 1;
  request.MaxPage = count;
  request.AllowSelection = true;
  request.FromPage = request.ToPage = ImageHandler->CurrentPage() + 1;
  if (!print::ExecutePrintDialog(printer, request)) return;
  ui::TBusyCursor busy;
  QCoreApplication::processEvents();
  if (request.Range == print::TPrintRange::Selection) {
    frame.Action("actPrintViewed")->trigger();
    return;
  }
  int from = 1, to = count;
  if (request.Range == print::TPrintRange::Pages) from = request.FromPage, to = request.ToPage;
  printer.SetTitle(shown);
  PrintImage->LoadPage(shown, 0);
  printStart_ = rtl::Now();
  PrintImage->P_Begin_End_Doc = true;  // each page a job of its own
  // The dialog counts pages from 1 and the file from 0: pages 2 to 4 load indexes 1 to 3 and make
  // three jobs.
  for (int p = from; p <= to; ++p) {
    PrintImage->SetTiffPage(p - 1);
    PrintImage->Print(0, 0, printer.PageWidth(), printer.PageHeight(), "page " + std::to_string(p));
  }
  // One event stands for the whole range, timed from before the first page.
  LogPrintEvent(frame.CurrentPage);
  PrintImage->Clear();
}

// No dialog is open here, so the margins come from the INI file, where the options window saves
// them. The page must already be loaded.
void TImageFrameOutput::PrintScannedPage() {
  float margins[4] = {0, 0, 0, 0};
  try {
    sys::TIniFile ini(Frame().IniFile());
    const char* keys[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};
    // If reading fails part way, the margins read so far are kept and the rest stay 0.
    for (int i = 0; i < 4; ++i) margins[i] = MarginText(ini.ReadString(kSection, keys[i], "0"));
  } catch (const std::exception&) {
    // the defaults
  }
  if (!PrintImage->HasImage()) return;
  print::TPrinter& printer = print::Printer();
  const QRect at =
      Placement(margins[0], margins[1], margins[2], margins[3], 0, printer.PageWidth(),
                printer.PageHeight(), PrintImage->ImageWidth(), PrintImage->ImageHeight());
  PrintImage->P_Begin_End_Doc = true;
  PrintImage->Print(at.x(), at.y(), at.width(), at.height(), "scanned page");
}

// Prints the files in order into one job, page by page, each stretched over the printable page
// without margins.
void TImageFrameOutput::PrintFileList(const std::vector<std::string>& Files) {
  ui::TBusyCursor busy;
  print::TPrinter& printer = print::Printer();
  // A run that stops early still closes its job: the sheets printed so far go out.
  print::TPrintJob job(printer, print::TPrintJob::TOnUnwind::End);
  for (size_t i = 0; i < Files.size(); ++i) {
    if (i > 0) printer.NewPage();
    PrintImage->LoadPage(Files[i], 0);  // a missing file or an empty name ends the run here
    if (PrintImage->TiffPageCount() == 0) {
      ui::Ui().ShowMessage(kNoDocument);
      break;
    }
    QCoreApplication::processEvents();
    PrintImage->P_Begin_End_Doc = false;
    const int count = PrintImage->TiffPageCount();
    const std::string name = fs::path(Files[i]).filename().string();
    for (int p = 1; p <= count; ++p) {
      PrintImage->SetTiffPage(p - 1);
      PrintImage->Print(0, 0, printer.PageWidth(), printer.PageHeight(),
                        name + " page " + std::to_string(p));
      // Together with the NewPage before later files this starts a sheet between pages and none
      // after the last: files of 3 and 1 pages make four sheets.
      if (p < count) printer.NewPage();
    }
  }
  job.End();
  PrintImage->Clear();
  QCoreApplication::processEvents();
}

}  // namespace corvinel
