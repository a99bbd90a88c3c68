// The image frame's printing through the PDF spool: every range, one job and one job per page,
// copies, placement and scaling in both orientations, refused pages, the standard dialog of a
// multi-page file, and the Documents window's one-job printing of page files.
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolButton>

#include "platform/ui/ToolBar.h"
#include <stdexcept>

#include "imaging/output/DocumentsWindow.h"
#include "imaging/output/PrintImage.h"
#include "imaging/output/tests/OutputFixture.h"
#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/rtl/Exception.h"

namespace corvinel::testing {
namespace {

using print::TJobRecord;

// The top rows of the ink on each sheet of a job's PDF, rendered at 30 dpi.
std::vector<int> InkTops(const TJobRecord& Job) {
  std::vector<int> tops;
  const fs::path pdf = TPrintSpool::PdfOf(Job);
  for (int sheet = 1; sheet <= TPrintSpool::PdfPageCount(pdf); ++sheet)
    tops.push_back(TPrintSpool::RenderPage(pdf, sheet, 30).InkBounds().top());
  return tops;
}

using FramePrint = OutputTest;

TEST_F(FramePrint, EveryRangePrintsItsPagesAndLogsTheirNumbers) {
  struct TCase {
    const char* Name;
    int32_t Choice;  // the action's preset
    int32_t Current;
    std::function<void(TfrmPrintOptionsImaging&)> Pick;
    std::vector<std::string> Events;
    int Sheets;
  };
  auto pages = [](const char* range) {
    return [range](TfrmPrintOptionsImaging& d) {
      d.rbPages->setChecked(true);
      d.txtPagesRange->setText(range);
    };
  };
  const TCase cases[] = {
      {"all",
       0,
       0,
       nullptr,
       {"ImageId 1234 Page 1", "ImageId 1234 Page 2", "ImageId 1234 Page 3"},
       3},
      {"pages", 1, 0, pages("1,3"), {"ImageId 1234 Page 1", "ImageId 1234 Page 3"}, 2},
      {"reversed list",
       1,
       0,
       pages("3,1-2,2"),
       {"ImageId 1234 Page 1", "ImageId 1234 Page 2", "ImageId 1234 Page 3"},
       3},
      {"current", 2, 1, nullptr, {"ImageId 1234 Page 2"}, 1},
      {"first and last", 3, 1, nullptr, {"ImageId 1234 Page 1", "ImageId 1234 Page 3"}, 2},
      {"viewed", 4, 2, nullptr, {"ImageId 1234 Page 3"}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowThreePages(c.Current);
    Client.Lists.clear();
    size_t jobsBefore = Spool->Jobs().size();
    AnswerOptions(c.Pick);
    Output().PrintChoice = c.Choice;
    Frame->actPrintExecute();
    EXPECT_EQ(Output().PrintChoice, 0);
    EXPECT_EQ(Client.Descriptions(), c.Events);
    for (const auto& list : Client.Lists) {
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].Action, "PRINT");
      EXPECT_EQ(list[0].Extra, "Print from Image Window.");
    }
    ASSERT_EQ(Spool->Jobs().size(), jobsBefore + 1);  // one job
    TJobRecord job = Spool->LastJob();
    EXPECT_EQ(job.Sheets, c.Sheets);
    EXPECT_EQ(job.Title, Frame->PageFiles[c.Current]);
    EXPECT_FALSE(print::Printer().Printing());
  }
}

TEST_F(FramePrint, PagesGoOutInListOrderWithoutTheMissingOnes) {
  ShowThreePages();
  Frame->PageFiles[1] = " ";  // page 2 not fetched
  AnswerOptions(nullptr);
  Frame->actPrintExecute();
  EXPECT_EQ(Client.Descriptions(),
            (std::vector<std::string>{"ImageId 1234 Page 1", "ImageId 1234 Page 3"}));
  TJobRecord job = Spool->LastJob();
  ASSERT_EQ(job.Sheets, 2);
  // the marks of pages 1 and 3: 100 and 300 page pixels down, at 30 dpi on a page fitted
  // between no margins (2550 / 850 = 3 printer pixels per page pixel, 10 per inch rendered)
  std::vector<int> tops = InkTops(job);
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_NEAR(tops[0], 30, 1);
  EXPECT_NEAR(tops[1], 90, 1);
}

TEST_F(FramePrint, OneJobPerPageWhenTheIniSaysSoAndCopiesReachThePrinter) {
  ShowThreePages(1);
  sys::TIniFile(Frame->IniFile()).WriteString("CORVINEL", "PrintOneJob", "0");
  AnswerOptions([](TfrmPrintOptionsImaging& d) { d.SpinCopies->setValue(3); });
  Frame->actPrintExecute();
  std::vector<TJobRecord> jobs = Spool->Jobs();
  ASSERT_EQ(jobs.size(), 3u);
  for (const TJobRecord& job : jobs) {
    EXPECT_EQ(job.Sheets, 1);
    EXPECT_EQ(job.Copies, 3);
    EXPECT_EQ(job.Title, Frame->PageFiles[1]);  // the shown file's name
  }
  // the key is kept as read
  EXPECT_FALSE(sys::TIniFile(Frame->IniFile()).ReadBool("CORVINEL", "PrintOneJob", true));
}

TEST_F(FramePrint, PlacementFollowsMarginsScalingAndOrientation) {
  // An 850 x 1100 page on a 300-dpi Letter sheet with half-inch margins.
  struct TCase {
    const char* Name;
    print::TOrientation Orientation;
    int Scaling;
    QRect Want;
  };
  const TCase cases[] = {
      // d = 2550 / 8.5 = 300: margins 150; AW 2250, AH 3000; ratio 2250 / 850
      {"proportional", print::TOrientation::Portrait, 0, QRect(150, 150, 2250, 2911)},
      {"fit", print::TOrientation::Portrait, 1, QRect(150, 150, 2250, 3000)},
      {"no scaling", print::TOrientation::Portrait, 2, QRect(150, 150, 850, 1100)},
      // landscape: d = trunc(3300 / 8.5) = 388, margins 194; AW 2912, AH 2162; ratio 2162 / 1100
      {"landscape", print::TOrientation::Landscape, 0, QRect(194, 194, 1670, 2162)},
  };
  ShowThreePages();
  sys::TIniFile ini(Frame->IniFile());
  for (const char* key : {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"})
    ini.WriteString("CORVINEL", key, "0.5");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    AnswerOptions([&](TfrmPrintOptionsImaging& d) {
      EXPECT_EQ(ui::FromQString(d.txtLeftMargin->text()), "0.5");
      d.SetScalingIndex(c.Scaling);
      d.rbSelection->setChecked(true);
      print::Printer().SetOrientation(c.Orientation);
    });
    Frame->actPrintExecute();
    TJobRecord job = Spool->LastJob();
    ASSERT_EQ(job.Placements.size(), 1u);
    EXPECT_EQ(job.Placements[0].Rect, c.Want);
    // the ink of the block (left half, rows 100-199 of the page) where the arithmetic puts it
    TGrayPage sheet = TPrintSpool::RenderPage(TPrintSpool::PdfOf(job), 1, 60);
    const double f = 0.2 * c.Want.width() / 850.0, g = 0.2 * c.Want.height() / 1100.0;
    QRect ink = sheet.InkBounds();
    EXPECT_NEAR(ink.left(), c.Want.x() * 0.2, 2);
    EXPECT_NEAR(ink.top(), c.Want.y() * 0.2 + 100 * g, 2);
    EXPECT_NEAR(ink.width(), 425 * f, 2);
    EXPECT_NEAR(ink.height(), 100 * g, 2);
  }
}

TEST_F(FramePrint, MarginsWiderThanThePagePrintAtThePagesOwnSize) {
  ShowThreePages();
  AnswerOptions([](TfrmPrintOptionsImaging& d) {
    d.txtLeftMargin->setText("5");
    d.txtRightMargin->setText("5");
    d.rbSelection->setChecked(true);
  });
  Frame->actPrintExecute();
  // AW = 2550 - 1500 - 1500 < 0: the sizes come out negative, the page its own size
  EXPECT_EQ(Spool->LastJob().Placements.at(0).Rect, QRect(1500, 0, 850, 1100));
}

TEST_F(FramePrint, BadPageEntriesAreRefusedAndNothingPrints) {
  ShowThreePages();
  for (const char* range : {"2.5", "4", "0-2", "3-1", "5-", "-5", ""}) {
    SCOPED_TRACE(range);
    Ui.Clear();
    Ui.AnswerModal("frmPrintOptionsImaging", [range](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmPrintOptionsImaging&>(d);
      dialog.OriginalRange = "1-3";
      dialog.rbPages->setChecked(true);
      dialog.txtPagesRange->setText(range);
      dialog.butOKClick();
      EXPECT_EQ(ui::FromQString(dialog.txtPagesRange->text()), "1-3");  // put back
      return dialog.result() == ui::mrOK ? int(ui::mrOK) : int(ui::mrCancel);
    });
    Frame->actPrintExecute();
    EXPECT_EQ(Said(), std::vector<std::string>{"Invalid Pages."});  // once
  }
  EXPECT_TRUE(Spool->Jobs().empty());
  EXPECT_TRUE(Client.Lists.empty());
}

TEST_F(FramePrint, AnUnreadablePageIsSkippedWithoutDividingByZero) {
  ShowThreePages();
  std::ofstream(Frame->PageFiles[1], std::ios::trunc) << "not a tiff";
  AnswerOptions(nullptr);
  Frame->actPrintExecute();
  EXPECT_EQ(Spool->LastJob().Sheets, 2);
  EXPECT_EQ(Client.Descriptions().size(), 2u);
}

TEST_F(FramePrint, AFailedEventEndsTheJobAndReachesTheUser) {
  struct TFailingClient : TRecordingClient {
    void LogEvents(const TDataObjectList&) override { throw Exception("Service unavailable"); }
  } failing;
  ShowThreePages();
  Frame->Client = &failing;
  AnswerOptions(nullptr);
  Frame->Action("actPrintAll")->trigger();
  EXPECT_EQ(Said(), std::vector<std::string>{"Service unavailable"});
  EXPECT_FALSE(print::Printer().Printing());
  EXPECT_EQ(Spool->LastJob().Sheets, 1);  // ended after the first page
  EXPECT_EQ(Output().PrintChoice, 0);
  EXPECT_EQ(Output().PrintOptionsDialog, nullptr);
  Frame->Client = &Client;
}

TEST_F(FramePrint, NothingToPrintOrCancelledPrintsNothing) {
  Frame->actPrintExecute();  // no page shown
  EXPECT_EQ(Said(), std::vector<std::string>{"No document to print.."});
  ShowThreePages();
  Ui.Answer("frmPrintOptionsImaging", ui::mrCancel);
  Frame->actPrintExecute();
  EXPECT_TRUE(Spool->Jobs().empty());
  EXPECT_TRUE(Client.Lists.empty());
}

TEST_F(FramePrint, AlternatePrintIsOneJobWithTheCurrentPageInEveryEvent) {
  ShowThreePages(1);
  sys::TIniFile(Frame->IniFile()).WriteString("CORVINEL", "PrintOneJob", "0");
  AnswerOptions(nullptr);
  Frame->actAltPrintExecute();
  EXPECT_EQ(Spool->Jobs().size(), 1u);
  EXPECT_EQ(Spool->LastJob().Sheets, 3);
  EXPECT_EQ(Client.Descriptions(), std::vector<std::string>(3, "ImageId 1234 Page 1"));
}

TEST_F(FramePrint, MultiPageFileGoesThroughTheStandardDialog) {
  const std::string file = WritePages(Root / "multi.tif", {1, 2, 3, 4});
  Frame->PageFiles = {file};
  Frame->ScanFileName = file;
  Frame->MultiPage = true;
  Frame->CurrentPage = 0;
  Frame->DisplayPage();
  Ui.AnswerModal(print::kPrintDialogName, [](QDialog& d) {
    auto& dialog = dynamic_cast<QPrintDialog&>(d);
    EXPECT_EQ(dialog.maxPage(), 4);
    dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    dialog.setFromTo(2, 3);
    return int(ui::mrOK);
  });
  Frame->actPrintExecute();
  std::vector<TJobRecord> jobs = Spool->Jobs();
  ASSERT_EQ(jobs.size(), 2u);  // each page a job of its own, stretched over the sheet
  EXPECT_EQ(jobs[0].Placements.at(0).Rect, QRect(0, 0, 2550, 3300));
  EXPECT_NEAR(InkTops(jobs[0]).at(0), 60, 1);
  EXPECT_NEAR(InkTops(jobs[1]).at(0), 90, 1);
  EXPECT_EQ(Client.Descriptions(), std::vector<std::string>{"ImageId 1234 Page 0"});

  // Selection leads to Print Viewed, which for a multi-page file is the same dialog again.
  Client.Lists.clear();
  Ui.AnswerModal(print::kPrintDialogName, [](QDialog& d) {
    dynamic_cast<QPrintDialog&>(d).setPrintRange(QAbstractPrintDialog::Selection);
    return int(ui::mrOK);
  });
  Ui.Answer(print::kPrintDialogName, ui::mrCancel);
  Frame->actPrintExecute();
  EXPECT_EQ(Ui.Pending(), 0u);
  EXPECT_EQ(Spool->Jobs().size(), 2u);
  EXPECT_TRUE(Client.Lists.empty());
}

TEST_F(FramePrint, ScannedPageIsItsOwnJobBetweenTheIniMargins) {
  sys::TIniFile ini(Frame->IniFile());
  ini.WriteString("CORVINEL", "LeftMargin", "1");
  ini.WriteString("CORVINEL", "TopMargin", "0.5");
  Frame->PrintImage->ReplaceImage(MarkedPage(1));
  Frame->PrintScannedPage();
  TJobRecord job = Spool->LastJob();
  // d = 300: left 300, top 150; AW 2250, AH 3150; ratio 2250 / 850
  EXPECT_EQ(job.Placements.at(0).Rect, QRect(300, 150, 2250, 2911));
}

TEST_F(FramePrint, AScannedPageFileIsPrintedUnderItsName) {
  const std::string file = WritePages(Root / "D0001234.007", {2});
  Frame->OpenWindow(frame_window::PrintScanned, {file});
  const TJobRecord job = Spool->LastJob();
  EXPECT_EQ(job.Title, file);
  ASSERT_EQ(job.Placements.size(), 1u);
  EXPECT_EQ(job.Placements[0].Rect, QRect(0, 0, 2550, 3300));
  EXPECT_NEAR(InkTops(job).at(0), 60, 1);
  // The print image is left empty, as after any print of a file.
  EXPECT_FALSE(Frame->PrintImage->HasImage());
}

TEST_F(FramePrint, TheRightButtonOnPrintOpensThePrintMenu) {
  ShowThreePages();
  QToolButton* button = Frame->ToolBar->Button("btnPrint");
  emit button->customContextMenuRequested(QPoint(3, 3));
  EXPECT_EQ(Output().mnuPrintPopUp->PopupCount, 1);
  QStringList items;
  for (QAction* item : Output().mnuPrintPopUp->actions()) items << item->text();
  EXPECT_EQ(items, (QStringList{"All", "Current Page", "Viewed", "First and Last"}));
  Output().mnuPrintPopUp->hide();
}

// ---- the Documents window

using DocumentsWindow = OutputTest;

TEST_F(DocumentsWindow, ThreeDocumentsOfMixedPageCountsAreOneJob) {
  const std::vector<std::string> files = {WritePages(Root / "a.tif", {1, 2}),
                                          WritePages(Root / "b.001", {3}),
                                          WritePages(Root / "c.tif", {4, 5, 6})};
  auto* window = new TfrmImageSM;  // never shown, as the search manager uses it
  // the caller learns each file's page count through the print image
  window->fraImage->PrintImage->LoadPage(files[2], 0);
  EXPECT_EQ(window->fraImage->PrintImage->TiffPageCount(), 3);
  window->fraImage->PrintFileList(files);
  delete window;
  ASSERT_EQ(Spool->Jobs().size(), 1u);
  TJobRecord job = Spool->LastJob();
  EXPECT_EQ(job.Sheets, 6);
  const std::vector<int> tops = InkTops(job);
  ASSERT_EQ(tops.size(), 6u);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(tops[k - 1], 30 * k, 1);
  for (const print::TPlacement& place : job.Placements)
    EXPECT_EQ(place.Rect, QRect(0, 0, 2550, 3300));  // stretched over the sheet
  EXPECT_TRUE(Client.Lists.empty());                 // the caller sends its own event
  EXPECT_TRUE(fs::exists(files[0]));                 // the files stay
}

TEST_F(DocumentsWindow, EmptyListAndEarlyStopsLeaveNoJobOpen) {
  TfrmImageSM window;
  window.fraImage->PrintFileList({});
  EXPECT_EQ(Spool->LastJob().Sheets, 0);

  const std::string good = WritePages(Root / "a.tif", {1});
  const std::string garbage = (Root / "b.tif").string();
  std::ofstream(garbage) << "no pages here";
  window.fraImage->PrintFileList({good, garbage, good});
  EXPECT_EQ(Said(), std::vector<std::string>{"No document to print.."});
  EXPECT_FALSE(print::Printer().Printing());
  TJobRecord stopped = Spool->LastJob();
  EXPECT_FALSE(stopped.Aborted);  // what was printed goes out
  EXPECT_EQ(stopped.Placements.size(), 1u);

  // A missing file and an empty name end the run with the load's error, and say nothing.
  for (const std::string& bad : {(Root / "gone.tif").string(), std::string(), std::string("  ")}) {
    SCOPED_TRACE(bad);
    Ui.Clear();
    EXPECT_THROW(
        {
          try {
            window.fraImage->PrintFileList({good, bad});
          } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Input filename isn't valid");
            throw;
          }
        },
        Exception);
    EXPECT_TRUE(Said().empty());
    EXPECT_FALSE(print::Printer().Printing());
  }
}

TEST_F(DocumentsWindow, ShownWindowsCascade) {
  std::vector<TfrmImageSM*> windows;
  for (int i = 0; i < 3; ++i) {
    windows.push_back(new TfrmImageSM);
    windows.back()->show();
  }
  EXPECT_EQ(windows[0]->Tag, 0);
  EXPECT_EQ(windows[1]->Tag, 32);
  EXPECT_EQ(windows[2]->Tag, 64);
  // The frame is placed and sized, borders and caption included.
  const QScreen& screen = *windows[2]->screen();
  EXPECT_EQ(windows[2]->frameGeometry(),
            QRect(64, 0, screen.geometry().width() / 2, screen.availableGeometry().height() - 32));
  EXPECT_FALSE(windows[2]->fraImage->CanScan);
  EXPECT_TRUE(windows[2]->fraImage->CanShowThumbs);
  for (TfrmImageSM* w : windows) w->close();  // they free themselves
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace corvinel::testing
