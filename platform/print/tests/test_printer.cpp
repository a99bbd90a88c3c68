/*
 * Exercises the print layer from the text of a log line up to finished PDFs and the two dialogs.
 * The log tests work on strings alone. The fixture tests open a TPrintSpool, drive the shared
 * Printer(), and then read the outcome back from the spool's last job record and from pages
 * rendered out of the PDF. Drawing is in device pixels, so expected points and low-resolution
 * raster pixels are scaled from them. A dialog test queues its answer in Script before the call
 * that shows the dialog, because that call does not return until the dialog is answered.
 */
#include <QAbstractPrintDialog>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/print/JobLog.h"
#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/system/System.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel::print {
namespace {

using testing::TGrayPage;
using testing::TPrintSpool;

// Members are built in declaration order and destroyed in reverse. Scoped is constructed from
// Script, so Script has to stand before it.
class PrinterTest : public ::testing::Test {
 protected:
  testing::TTempRoot Root;
  testing::TScriptedGuiResponder Script;
  ui::TScopedUi Scoped{Script};
};

TEST(JobLogTest, LinesReadBackAsWritten) {
  TJobRecord plain;
  plain.Id = "job-1";
  plain.PrinterName = "Front Desk";
  plain.Title = "D0001234.001";
  plain.Copies = 2;
  plain.Sheets = 3;
  plain.Dpi = 300;
  plain.PageWidth = 2550;
  plain.PageHeight = 3300;
  plain.Pdf = "job-1.pdf";
  // The second description holds a colon, the same character that ends the rectangle in a place
  // field, so parsing must stop splitting once the description begins.
  plain.Placements = {{1, QRect(10, 20, 300, 400), "page 1"}, {3, QRect(0, 0, 5, 6), "p:3"}};
  TJobRecord odd = plain;
  // A tab separates the fields of a line and a newline separates the records, so this title can
  // come back whole only if writing encodes both. The single backslash has to survive as well.
  odd.Title = "tab\there\nline \\ back";
  odd.Aborted = true;
  odd.Orientation = TOrientation::Landscape;
  // A negative left edge is a legal rectangle and must not be refused.
  odd.Placements = {{2, QRect(-5, 7, 1, 1), "what\twith tab"}};
  for (const TJobRecord& job : {plain, odd}) {
    SCOPED_TRACE(job.Title);
    std::string line = FormatJobLine(job);
    // The log is split at newlines, so a raw one inside a record would cut it in two.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    TJobRecord back;
    ASSERT_TRUE(ParseJobLine(line, back));
    EXPECT_EQ(back.Id, job.Id);
    EXPECT_EQ(back.PrinterName, job.PrinterName);
    EXPECT_EQ(back.Title, job.Title);
    EXPECT_EQ(back.Copies, job.Copies);
    EXPECT_EQ(back.Sheets, job.Sheets);
    EXPECT_EQ(back.Aborted, job.Aborted);
    EXPECT_EQ(back.Orientation, job.Orientation);
    EXPECT_EQ(back.PageWidth, job.PageWidth);
    EXPECT_EQ(back.PageHeight, job.PageHeight);
    EXPECT_EQ(back.Pdf, job.Pdf);
    // This one is an assertion because the loop below indexes back.Placements by the count in job.
    ASSERT_EQ(back.Placements.size(), job.Placements.size());
    for (size_t i = 0; i < job.Placements.size(); ++i) {
      EXPECT_EQ(back.Placements[i].Sheet, job.Placements[i].Sheet);
      EXPECT_EQ(back.Placements[i].Rect, job.Placements[i].Rect);
      EXPECT_EQ(back.Placements[i].What, job.Placements[i].What);
    }
  }
  TJobRecord none;
  EXPECT_FALSE(ParseJobLine("not a job line", none));
}

// A placement whose rectangle leaves the integers is not read; the job and its other
// placements are.
TEST(JobLog, PlacementsOutsideTheIntegersAreLeftOut) {
  TJobRecord job;
  // QRect keeps its right edge as left + width - 1, and likewise the bottom. The first place gives
  // 2147483647 + 5 - 1 and the second 2147483600 + 100 - 1, both above the largest int,
  // 2147483647. The third falls below the smallest one, and the width of the fourth does not fit
  // an int at all. The last two are in range and stay, in their order.
  ASSERT_TRUE(ParseJobLine(
      "job=j-1\tsheets=2\tplace=1:2147483647,0,5,5:past the right\t"
      "place=1:0,2147483600,10,100:past the bottom\tplace=1:-2147483648,0,-2147483648,1:back\t"
      "place=1:0,0,99999999999,1:too wide\tplace=2:7,8,9,10:kept\t"
      "place=2:2147483642,-2147483648,5,1:at the edge",
      job));
  EXPECT_EQ(job.Id, "j-1");
  EXPECT_EQ(job.Sheets, 2);
  ASSERT_EQ(job.Placements.size(), 2u);
  EXPECT_EQ(job.Placements[0].Sheet, 2);
  EXPECT_EQ(job.Placements[0].Rect, QRect(7, 8, 9, 10));
  EXPECT_EQ(job.Placements[0].What, "kept");
  // 2147483642 + 5 - 1 = 2147483646. Even left + width, 2147483647, still fits, so this is the
  // furthest right a rectangle five wide is tried.
  EXPECT_EQ(job.Placements[1].Rect.right(), 2147483646);
  EXPECT_EQ(job.Placements[1].Rect.width(), 5);
  EXPECT_EQ(job.Placements[1].What, "at the edge");
}

TEST_F(PrinterTest, SpoolPrintersAreListedAndSelectedByName) {
  TPrintSpool spool({"Front Desk", "Back Office", "Front Desk Color"});
  TPrinter& printer = Printer();
  EXPECT_TRUE(printer.Spooling());
  EXPECT_EQ(printer.Printers(),
            (std::vector<std::string>{"Front Desk", "Back Office", "Front Desk Color"}));
  // With several names given, the first one is the default.
  EXPECT_EQ(printer.DefaultPrinter(), "Front Desk");
  EXPECT_EQ(printer.PrinterName(), "Front Desk");
  EXPECT_TRUE(printer.SelectPrinter("Back Office"));
  EXPECT_EQ(printer.PrinterIndex(), 1);
  // A failed selection reports false and leaves the earlier choice in place.
  EXPECT_FALSE(printer.SelectPrinter("Nowhere"));
  EXPECT_EQ(printer.PrinterName(), "Back Office");
  // Index 7 is outside the three printers and falls back to the default instead of throwing.
  printer.SetPrinterIndex(7);
  EXPECT_EQ(printer.PrinterName(), "Front Desk");
  // Moves off the default first, so that selecting it again has something to change.
  printer.SetPrinterIndex(2);
  printer.SelectDefaultPrinter();
  EXPECT_EQ(printer.PrinterName(), "Front Desk");
}

TEST_F(PrinterTest, PageGeometryFollowsPaperOrientationAndResolution) {
  struct TCase {
    QPageSize::PageSizeId Paper;
    TOrientation Orientation;
    int Dpi;
    double WidthInches, HeightInches;
  };
  // The sizes are those of the turned sheet. Letter in landscape at 300 dpi is 11 * 300 = 3300 by
  // 8.5 * 300 = 2550 pixels. A4 at 200 dpi comes to 1653.5 by 2338.6, which is why the checks
  // allow one pixel for rounding.
  const TCase cases[] = {
      {QPageSize::Letter, TOrientation::Portrait, 300, 8.5, 11},
      {QPageSize::Letter, TOrientation::Landscape, 300, 11, 8.5},
      {QPageSize::Legal, TOrientation::Portrait, 600, 8.5, 14},
      {QPageSize::A4, TOrientation::Portrait, 200, 210 / 25.4, 297 / 25.4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dpi);
    // The resolution is an argument of the spool, so a case with another dpi needs a spool of its
    // own.
    TPrintSpool spool({}, c.Dpi);
    TPrinter& printer = Printer();
    printer.SetPaperSize(c.Paper);
    printer.SetOrientation(c.Orientation);
    EXPECT_EQ(printer.Orientation(), c.Orientation);
    EXPECT_EQ(printer.PaperSize(), c.Paper);
    EXPECT_EQ(printer.DpiX(), c.Dpi);
    EXPECT_EQ(printer.DpiY(), c.Dpi);
    EXPECT_NEAR(printer.PhysicalWidth(), c.WidthInches * c.Dpi, 1.0);
    EXPECT_NEAR(printer.PhysicalHeight(), c.HeightInches * c.Dpi, 1.0);
    // the spool printers print to the sheet's edge
    EXPECT_EQ(printer.PageWidth(), printer.PhysicalWidth());
    EXPECT_EQ(printer.PageHeight(), printer.PhysicalHeight());
    // The size in millimetres turns with the orientation too: 11 * 25.4 = 279.4 wide for Letter in
    // landscape.
    EXPECT_NEAR(printer.PaperSizeMM().width(), c.WidthInches * 25.4, 0.5);
    EXPECT_NEAR(printer.PaperSizeMM().height(), c.HeightInches * 25.4, 0.5);
  }
  TPrintSpool spool;
  // Orientation and copies are moved off their defaults so the reset has something to undo.
  Printer().SetOrientation(TOrientation::Landscape);
  Printer().SetCopies(4);
  Printer().ResetDefaults();
  EXPECT_EQ(Printer().Orientation(), TOrientation::Portrait);
  EXPECT_EQ(Printer().PaperSize(), QPageSize::Letter);
  EXPECT_EQ(Printer().Copies(), 1);
}

TEST_F(PrinterTest, JobBecomesPdfAndLogLineWithPlacements) {
  TPrintSpool spool({}, 300);
  TPrinter& printer = Printer();
  printer.SetTitle("/cache/D0001234.001");
  printer.SetCopies(2);
  QImage block(100, 50, QImage::Format_Mono);
  block.fill(Qt::color1);  // black in the default mono colour table
  // The fill set the bits to 1, so index 1 has to be black for the block to print as ink.
  block.setColor(0, qRgb(255, 255, 255));
  block.setColor(1, qRgb(0, 0, 0));
  const QRect first(300, 600, 600, 300), second(1500, 2400, 900, 450);
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  printer.DrawImage(first, block, "page 1");
  // Two page breaks in a row leave sheet 2 blank. It must still count as a sheet, and the second
  // image must be logged on sheet 3.
  printer.NewPage();
  printer.NewPage();
  printer.DrawImage(second, block, "page 3");
  EXPECT_EQ(printer.PageNumber(), 3);
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());

  TJobRecord job = spool.LastJob();
  EXPECT_EQ(job.Title, "/cache/D0001234.001");
  // A spool opened without names still offers one printer, under this name.
  EXPECT_EQ(job.PrinterName, kSpoolPrinterName);
  EXPECT_EQ(job.Copies, 2);
  EXPECT_EQ(job.Sheets, 3);
  EXPECT_FALSE(job.Aborted);
  // 8.5 inches * 300 dpi = 2550.
  EXPECT_EQ(job.PageWidth, 2550);
  ASSERT_EQ(job.Placements.size(), 2u);
  EXPECT_EQ(job.Placements[0].Sheet, 1);
  EXPECT_EQ(job.Placements[0].Rect, first);
  EXPECT_EQ(job.Placements[1].Sheet, 3);
  EXPECT_EQ(job.Placements[1].What, "page 3");

  std::filesystem::path pdf = TPrintSpool::PdfOf(job);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(TPrintSpool::PdfPageCount(pdf), 3);
  QSizeF size = TPrintSpool::PdfPageSize(pdf, 1);
  // PDF sizes are in points, 72 an inch: 8.5 * 72 = 612 and 11 * 72 = 792.
  EXPECT_NEAR(size.width(), 612, 1);
  EXPECT_NEAR(size.height(), 792, 1);
  // at 50 dpi a device pixel of the 300-dpi printer is a sixth of a raster pixel
  TGrayPage one = TPrintSpool::RenderPage(pdf, 1, 50);
  // 8.5 inches * 50 dpi = 425.
  ASSERT_EQ(one.Width, 425);
  QRect ink = one.InkBounds();
  // The first rectangle divided by six: left 300 / 6 = 50, top 600 / 6 = 100, width 100, height
  // 50. Two pixels of slack cover smoothing at the edges.
  EXPECT_NEAR(ink.left(), 50, 2);
  EXPECT_NEAR(ink.top(), 100, 2);
  EXPECT_NEAR(ink.width(), 100, 2);
  EXPECT_NEAR(ink.height(), 50, 2);
  // The skipped sheet is in the PDF as a page without ink.
  EXPECT_TRUE(TPrintSpool::RenderPage(pdf, 2, 50).InkBounds().isEmpty());
  QRect three = TPrintSpool::RenderPage(pdf, 3, 50).InkBounds();
  // The second rectangle by the same division: 1500 / 6 = 250, 2400 / 6 = 400, 900 / 6 = 150.
  EXPECT_NEAR(three.left(), 250, 2);
  EXPECT_NEAR(three.top(), 400, 2);
  EXPECT_NEAR(three.width(), 150, 2);
}

TEST_F(PrinterTest, BilevelPagesStayBilevelInThePdf) {
  // A letter page at 300 dpi, white then black as the page files have it, with ink here and
  // there: as 1-bit data the PDF holds a small fraction of the 24-bit page's 25 MB.
  QImage page(2550, 3300, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(0);
  // Draws thirty bars, 20 pixels high and 90 apart. The first starts at y = 300, the last at 2910,
  // and they run from x = 200 to 2299.
  for (int y = 300; y < 3000; y += 90)
    for (int line = y; line < y + 20; ++line)
      for (int x = 200; x < 2300; ++x) page.setPixel(x, line, 1);
  TPrintSpool spool;
  Printer().BeginDoc();
  Printer().DrawImage(QRect(0, 0, 2550, 3300), page, "page");
  Printer().EndDoc();
  const std::filesystem::path pdf = TPrintSpool::PdfOf(spool.LastJob());
  // Packed at one bit a pixel the page is still 319 bytes * 3300 lines, about 1 MB, so the limit
  // holds only if the data is compressed as well.
  EXPECT_LT(std::filesystem::file_size(pdf), 100u * 1024u);
  // and still black on white
  TGrayPage sheet = TPrintSpool::RenderPage(pdf, 1, 30);
  EXPECT_GT(sheet.At(100, 15), 200);  // blank paper above the first line
  // At 30 dpi one raster pixel covers ten device pixels, so the bars reach from about x 20 to 229
  // and y 30 to 292. The rectangle tested lies a little inside that.
  EXPECT_TRUE(sheet.InkBounds().contains(QRect(25, 35, 180, 250)));
}

TEST_F(PrinterTest, LandscapeJobHasLandscapeSheets) {
  TPrintSpool spool;
  Printer().SetOrientation(TOrientation::Landscape);
  Printer().BeginDoc();
  // The bar spans the full landscape width, 11 * 300 = 3300 pixels, so a sheet left in portrait
  // would cut it off.
  Printer().Canvas().fillRect(QRect(0, 0, 3300, 100), Qt::black);
  Printer().EndDoc();
  TJobRecord job = spool.LastJob();
  EXPECT_EQ(job.Orientation, TOrientation::Landscape);
  EXPECT_EQ(job.PageWidth, 3300);
  QSizeF size = TPrintSpool::PdfPageSize(TPrintSpool::PdfOf(job));
  EXPECT_NEAR(size.width(), 792, 1);
  EXPECT_NEAR(size.height(), 612, 1);
  QRect ink = TPrintSpool::RenderPage(TPrintSpool::PdfOf(job), 1, 30).InkBounds();
  // 3300 / 10 = 330 and 100 / 10 = 10 at 30 dpi.
  EXPECT_NEAR(ink.width(), 330, 2);
  EXPECT_NEAR(ink.height(), 10, 2);
}

TEST_F(PrinterTest, EmptyJobIsLoggedWithoutSheetsOrPdf) {
  TPrintSpool spool;
  // Nothing is drawn and no page is asked for between the two calls, so there is no sheet and no
  // PDF to name. The job still gets its log record, as one that ended normally.
  Printer().BeginDoc();
  Printer().EndDoc();
  TJobRecord job = spool.LastJob();
  EXPECT_EQ(job.Sheets, 0);
  EXPECT_TRUE(job.Pdf.empty());
  EXPECT_FALSE(job.Aborted);
}

TEST_F(PrinterTest, JobGuardEndsOrAbortsOnEveryPath) {
  TPrintSpool spool;
  // The throw leaves the inner block while the guard is alive, so its destructor runs during
  // unwinding and follows onUnwind. The exception is caught inside the lambda, and the job is
  // closed by the time it returns.
  auto printOneSheetThenFail = [](TPrintJob::TOnUnwind onUnwind) {
    try {
      TPrintJob job(Printer(), onUnwind);
      Printer().Canvas().fillRect(QRect(0, 0, 50, 50), Qt::black);
      throw std::runtime_error("load failed");
    } catch (const std::runtime_error&) {
    }
  };
  printOneSheetThenFail(TPrintJob::TOnUnwind::Abort);
  EXPECT_FALSE(Printer().Printing());
  TJobRecord aborted = spool.LastJob();
  EXPECT_TRUE(aborted.Aborted);
  EXPECT_TRUE(aborted.Pdf.empty());
  // An aborted job may leave no PDF behind: either the folder is empty or it has no file under
  // this job's id.
  EXPECT_TRUE(std::filesystem::is_empty(TPrinter::SpoolFolder()) ||
              !std::filesystem::exists(TPrinter::SpoolFolder() / (aborted.Id + ".pdf")));

  // With End, what was printed before the failure is kept as a normal job of one sheet.
  printOneSheetThenFail(TPrintJob::TOnUnwind::End);
  EXPECT_FALSE(Printer().Printing());
  TJobRecord ended = spool.LastJob();
  EXPECT_FALSE(ended.Aborted);
  EXPECT_EQ(ended.Sheets, 1);
  EXPECT_TRUE(std::filesystem::exists(TPrintSpool::PdfOf(ended)));

  {
    // Ending by hand closes the guard, and its destructor must then leave the printer alone. A
    // second ending would show in the count below.
    TPrintJob job;
    job.End();
    EXPECT_FALSE(job.Open());
  }
  // One record each for the aborted, the ended and the empty job.
  EXPECT_EQ(spool.Jobs().size(), 3u);
}

TEST_F(PrinterTest, MisusedJobsThrow) {
  TPrintSpool spool;
  // Ending a job and asking for the canvas both need an open job.
  EXPECT_THROW(Printer().EndDoc(), Exception);
  EXPECT_THROW(Printer().Canvas(), Exception);
  Printer().BeginDoc();
  EXPECT_THROW(Printer().BeginDoc(), Exception);
  // The refused second BeginDoc leaves the first job open. It is closed here because the printer
  // is shared with the other tests.
  Printer().Abort();
  EXPECT_FALSE(Printer().Printing());
}

TEST_F(PrinterTest, PrintDialogGivesTheUsersRangeAndCopies) {
  TPrintSpool spool;
  struct TCase {
    QAbstractPrintDialog::PrintRange Chosen;
    int From, To;
    TPrintRange Want;
    int WantFrom, WantTo;
  };
  // The third case asks for pages 4 to 9 of a document with 5, and the end is cut back to 5.
  const TCase cases[] = {
      {QAbstractPrintDialog::AllPages, 0, 0, TPrintRange::All, 0, 0},
      {QAbstractPrintDialog::PageRange, 2, 3, TPrintRange::Pages, 2, 3},
      {QAbstractPrintDialog::PageRange, 4, 9, TPrintRange::Pages, 4, 5},
      {QAbstractPrintDialog::Selection, 0, 0, TPrintRange::Selection, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.From);
    // The handler runs inside ExecutePrintDialog below, within the same pass of the loop, so
    // capturing c by reference is sound.
    Script.AnswerModal(kPrintDialogName, [&](QDialog& shown) {
      // A cast to a reference throws if the dialog shown is of another type, so the test cannot go
      // on with the wrong one.
      auto& dialog = dynamic_cast<QPrintDialog&>(shown);
      EXPECT_EQ(dialog.minPage(), 1);
      EXPECT_EQ(dialog.maxPage(), 5);
      EXPECT_EQ(dialog.fromPage(), 3);  // the preset
      EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
      EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
      dialog.setPrintRange(c.Chosen);
      dialog.setFromTo(c.From, c.To);
      // Copies are set on the dialog's own printer object. The check after the call shows that
      // they reach Printer().
      dialog.printer()->setCopyCount(3);
      return int(ui::mrOK);
    });
    TPrintDialogRequest request;
    request.MaxPage = 5;
    request.AllowSelection = true;
    request.FromPage = request.ToPage = 3;
    ASSERT_TRUE(ExecutePrintDialog(Printer(), request));
    EXPECT_EQ(request.Range, c.Want);
    // From and to are compared only for a page range; the other choices give them no meaning here.
    if (c.Want == TPrintRange::Pages) {
      EXPECT_EQ(request.FromPage, c.WantFrom);
      EXPECT_EQ(request.ToPage, c.WantTo);
    }
    EXPECT_EQ(Printer().Copies(), 3);
  }
  Script.Answer(kPrintDialogName, ui::mrCancel);
  TPrintDialogRequest cancelled;
  EXPECT_FALSE(ExecutePrintDialog(Printer(), cancelled));
}

TEST_F(PrinterTest, PrinterSetupDialogChangesPrinterPaperAndOrientation) {
  TPrintSpool spool({"Front Desk", "Back Office"});
  Script.AnswerModal(kPrinterSetupDialogName, [](QDialog& dialog) {
    auto* printers = dialog.findChild<QComboBox*>("cboPrinter");
    auto* paper = dialog.findChild<QComboBox*>("cboPaper");
    EXPECT_EQ(printers->currentText(), "Front Desk");
    EXPECT_EQ(paper->currentText(), "Letter");
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("rbPortrait")->isChecked());
    printers->setCurrentIndex(1);
    // The paper is looked up by its text, so the test does not depend on the order of the list.
    paper->setCurrentIndex(paper->findText("Legal"));
    dialog.findChild<QRadioButton*>("rbLandscape")->setChecked(true);
    return int(ui::mrOK);
  });
  EXPECT_TRUE(ExecutePrinterSetupDialog(Printer()));
  EXPECT_EQ(Printer().PrinterName(), "Back Office");
  EXPECT_EQ(Printer().Orientation(), TOrientation::Landscape);
  EXPECT_EQ(Printer().PaperSize(), QPageSize::Legal);
  // Changes a control and then cancels: the dialog may hand its controls to the printer only on
  // OK, so landscape has to remain.
  Script.AnswerModal(kPrinterSetupDialogName, [](QDialog& dialog) {
    dialog.findChild<QRadioButton*>("rbPortrait")->setChecked(true);
    return int(ui::mrCancel);
  });
  EXPECT_FALSE(ExecutePrinterSetupDialog(Printer()));
  EXPECT_EQ(Printer().Orientation(), TOrientation::Landscape);
}

}  // namespace
}  // namespace corvinel::print
