// The image frame's other outputs: Save As, Send (merged TIFF to the mail program), Report
// Missing Image, the magnifier and deskew.
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <fstream>
#include <iterator>

#include "imaging/Deskew.h"
#include "imaging/Magnifier.h"
#include "imaging/RequestImageForm.h"
#include "imaging/tests/gui/OutputFixture.h"
#include "platform/mail/Mail.h"
#include "platform/ui/ToolBar.h"
#include "tools/service/Service.h"

namespace corvinel::testing {
namespace {

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using FrameOutput = OutputTest;

// ---- Save As

TEST_F(FrameOutput, SaveAsCopiesThePageFileAndLogsIt) {
  ShowThreePages(1);
  const fs::path target = Root / "saved.tif";
  std::ofstream(target) << "an older file";
  Ui.AnswerModal("SaveDialog1", [&](QDialog& d) {
    auto& dialog = dynamic_cast<QFileDialog&>(d);
    EXPECT_EQ(dialog.defaultSuffix(), "tif");
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"Tiff files (*.tif)", "All Files (*.*)"}));
    dialog.selectFile(ui::ToQString(target.string()));
    return int(ui::mrOK);
  });
  Frame->Action("actSaveAs")->trigger();
  EXPECT_EQ(Bytes(target), Bytes(Frame->PageFiles[1]));  // replaced
  ASSERT_EQ(Client.Lists.size(), 1u);
  // A save is logged with the action PRINT; the Extra text is what says it was a save.
  EXPECT_EQ(Client.Lists[0][0].Action, "PRINT");
  EXPECT_EQ(Client.Lists[0][0].Extra, "Save from Image Window.");
  EXPECT_EQ(Client.Lists[0][0].Description, "ImageId 1234 Page 1");  // 0-based
}

TEST_F(FrameOutput, AFailedSaveAsIsToldAndNotLogged) {
  ShowThreePages();
  fs::remove(Frame->PageFiles[0]);  // the page file went away after it was shown
  const fs::path target = Root / "saved.tif";
  Ui.AnswerModal("SaveDialog1", [&](QDialog& d) {
    dynamic_cast<QFileDialog&>(d).selectFile(ui::ToQString(target.string()));
    return int(ui::mrOK);
  });
  Frame->Action("actSaveAs")->trigger();
  ASSERT_EQ(Said().size(), 1u);
  // With position 0, rfind can match only at the start, so the message must begin with this text
  // and a reason may follow.
  EXPECT_EQ(Said()[0].rfind("The page could not be saved as " + target.string(), 0), 0u) << Said()[0];
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(Client.Lists.empty());
  Ui.Answer("SaveDialog1", ui::mrCancel);
  Frame->Action("actSaveAs")->trigger();
  EXPECT_TRUE(Client.Lists.empty());
}

// ---- Send

TEST_F(FrameOutput, SendMergesThePagesAndHandsThemToTheMailProgram) {
  ShowThreePages();
  fs::remove(Frame->PageFiles[1]);  // the second page is not in the cache
  mail::TRecordingMailer mailer;
  mail::TScopedMailer scoped(mailer);
  Frame->Action("actMail")->trigger();
  ASSERT_EQ(mailer.Sent.size(), 1u);
  const mail::TMailMessage& message = mailer.Sent[0];
  EXPECT_EQ(message.Subject, "");
  EXPECT_EQ(message.Body, "");
  EXPECT_TRUE(message.To.empty());
  ASSERT_EQ(message.Attachments.size(), 1u);
  EXPECT_EQ(message.Attachments[0].FileName, "D0001234.tif");
  EXPECT_EQ(fs::path(message.Attachments[0].Path), Root / "D0001234.tif");
  // tiffinfo reads the merged file: pages 1 and 3
  const std::string info = TPrintSpool::Run("tiffinfo " + TPrintSpool::Quote(message.Attachments[0].Path) + " 2>&1");
  size_t directories = 0;
  // tiffinfo prints this heading once per page, so the count does not rely on the program's own
  // TIFF reader. Searching from at + 1 moves past the match just found.
  for (size_t at = info.find("TIFF Directory"); at != std::string::npos;
       at = info.find("TIFF Directory", at + 1))
    ++directories;
  EXPECT_EQ(directories, 2u);
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  image::TTiffFile merged(message.Attachments[0].Path);
  // Index 1 is the second page of the merged file. It holds mark 3, so the missing file was
  // skipped and left no blank page in its place.
  EXPECT_EQ(image::ToQImage(merged.ReadPage(1)), MarkedPage(3));
  // one event per page-list entry, the missing one too
  ASSERT_EQ(Client.Lists.size(), 1u);
  ASSERT_EQ(Client.Lists[0].size(), 3u);
  for (const auto& e : Client.Lists[0]) {
    EXPECT_EQ(e.Action, "EMAIL");
    EXPECT_EQ(e.Extra, "Mail from Image Window.");
    // All three events carry 0, the page shown, and not their own place in the list.
    EXPECT_EQ(e.Description, "ImageId 1234 Page 0");
  }
}

TEST_F(FrameOutput, MailFailuresShowTheirMessageAndLogNothing) {
  ShowThreePages();
  // A null message means that the code shows nothing, as with 7 and 27. The check after the loop
  // still requires that no code logs an event.
  const std::pair<int, const char*> cases[] = {
      {mail::MAPI_USER_ABORT, "E-Mail Failed: User Abort."},
      {mail::MAPI_E_FAILURE, "E-Mail Failed: General Failure."},
      {10, "E-Mail Failed: Too Many Recipients"},
      {mail::MAPI_E_ATTACHMENT_NOT_FOUND, "E-Mail Failed: Attachment Not Found."},
      {26, "E-Mail Failed: Not Supported."},
      {7, nullptr},
      {27, nullptr},
  };
  for (const auto& [code, message] : cases) {
    SCOPED_TRACE(code);
    // Said() gathers the responder's texts, so without this a round would also see the messages of
    // earlier rounds.
    Ui.Clear();
    mail::TRecordingMailer mailer;
    mailer.Result = code;
    mail::TScopedMailer scoped(mailer);
    Frame->actMailExecute();
    EXPECT_EQ(Said(), message ? std::vector<std::string>{message} : std::vector<std::string>{});
  }
  EXPECT_TRUE(Client.Lists.empty());
}

TEST_F(FrameOutput, SendWithoutPageFilesFindsNoAttachment) {
  ShowThreePages();
  for (const std::string& f : Frame->PageFiles) fs::remove(f);
  // The command true succeeds whatever it is given, so the failure can only come from there being
  // nothing to attach.
  mail::TCommandMailer program("true");
  mail::TScopedMailer scoped(program);
  Frame->actMailExecute();
  EXPECT_EQ(Said(), std::vector<std::string>{"E-Mail Failed: Attachment Not Found."});
  EXPECT_FALSE(fs::exists(Root / "D0001234.tif"));
}

// ---- Report Missing Image

TEST_F(FrameOutput, ReportMissingImageSendsItsRequest) {
  tools::TService service;
  service.SetHandler("SendEMail", [](const tools::TServiceRequest&) {
    tools::TServiceAnswer a;
    a.Body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
        "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>"
        "<NS1:SendEMailResponse xmlns:NS1=\"urn:unCvlMailIntf-ICvlMail\" "
        "xmlns:NS2=\"urn:unCvlMailIntf\"><return xsi:type=\"NS2:TCvlMailEx\">"
        "<iRequestResult xsi:type=\"xsd:int\">200</iRequestResult>"
        "</return></NS1:SendEMailResponse></soapenv:Body></soapenv:Envelope>";
    return a;
  });
  service.Start();
  // SetText replaces the whole list, so EnableMissingImage has to be given again beside the two
  // addresses.
  Client.Settings.SetText("EnableMissingImage=TRUE\r\nMissingImageAddress=images@county.example\r\n"
                          "CvlMailService=" + service.BaseURL("/cvlmail/cvlmail.dll/soap/ICvlMail") +
                          "\r\n");
  Frame->UpdateActions();
  QToolButton* button = Frame->ToolBar->Button("btnMissingImg");
  ASSERT_TRUE(button->isEnabled());  // no page shown
  std::string caption, memo;
  Ui.AnswerModal("frmRequestImage", [&](QDialog& d) {
    auto& form = dynamic_cast<TfrmRequestImage&>(d);
    form.show();
    caption = ui::FromQString(form.windowTitle());
    memo = ui::FromQString(form.memInformation().toPlainText());
    form.edtMailAddress().setText("me@title.example");
    // Setting the text does not move the focus, so the enter handler is called by hand.
    form.edtMailAddressEnter();
    form.btnSend().click();
    return d.result() == QDialog::Accepted ? int(ui::mrOK) : int(ui::mrCancel);
  });
  button->click();
  EXPECT_EQ(caption, "Report Missing Image");
  EXPECT_EQ(memo, "Reporting the following ImageID missing: \n1234");
  std::vector<tools::TServiceRequest> mails;
  for (const auto& r : service.Requests())
    if (r.Action == "SendEMail") mails.push_back(r);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].Body.find("Missing Image Reported for Velmor"), std::string::npos);
  EXPECT_NE(mails[0].Body.find("images@county.example"), std::string::npos);
  ASSERT_EQ(Client.Lists.size(), 1u);
  EXPECT_EQ(Client.Lists[0][0].Action, "MISSIMG");
  service.Stop();
}

// ---- Magnifier

class Magnifier : public OutputTest {
 protected:
  void Open(int Scale) {
    // Written before the double click because the scale is taken from the ini when the magnifier
    // opens. The click brings MagnifyClicks to 1; a failed ASSERT here leaves only Open.
    sys::TIniFile(Frame->IniFile()).WriteString("CORVINEL", "ScalePercent", std::to_string(Scale));
    Frame->ImageHandlerDblClick();
    ASSERT_EQ(Frame->MagnifyClicks, 1);
  }
  TfrmMagnify& Window() { return *Frame->Magnifier(); }
  QWidget* View() { return Frame->ImageHandler->viewport(); }
};

TEST_F(Magnifier, ShowsThePageAroundThePointerAtItsIniScale) {
  ShowThreePages();
  Frame->ImageHandler->SetScalePercent(100);
  Frame->ImageHandler->SetScrollPosition(QPoint(0, 0));
  Open(200);
  EXPECT_TRUE(Window().isVisible());
  ASSERT_EQ(Window().size(), QSize(373, 150));
  // the block of page 1 covers rows 100-199 left of column 425
  const QPoint at = Frame->ImageHandler->ToPage(QPoint(0, 0)).toPoint();
  // The value at is the page point under the view's top left corner. At scale 100, a page point
  // minus at is its view position, so this puts the pointer over column 250, row 150.
  ASSERT_TRUE(Frame->MagnifierMouseMove(250 - at.x(), 150 - at.y()));
  // At 200 percent the 373 x 150 window shows 186 x 75 page pixels. Half of that, 93 and 37, is
  // taken off the pointer to center the area, which starts at 157, 113.
  EXPECT_EQ(Window().SourceRect(), QRect(250 - 93, 150 - 37, 186, 75));
  EXPECT_EQ(Window().Drawing().pixelColor(186, 75), QColor(Qt::black));
  // the window follows just below the pointer
  const QPoint p = View()->mapToGlobal(QPoint(250 - at.x(), 150 - at.y()));
  // The window is centered on the pointer and 20 pixels below it; the clamp keeps the position
  // from going negative near the screen's edge.
  EXPECT_EQ(Window().pos(), QPoint(TfraImage::ClampInt(0, p.x() - 373 / 2, 100000),
                                   TfraImage::ClampInt(0, p.y() + 20, 100000)));
  // at the page's left edge the area starts at column 0
  ASSERT_TRUE(Frame->MagnifierMouseMove(2 - at.x(), 400 - at.y()));
  EXPECT_EQ(Window().SourceRect().left(), 0);
  // outside the control it hides and the move ends there
  EXPECT_FALSE(Frame->MagnifierMouseMove(-5, 10));
  EXPECT_FALSE(Window().isVisible());
  EXPECT_TRUE(Frame->MagnifierMouseMove(20, 20));
  EXPECT_TRUE(Window().isVisible());
}

TEST_F(Magnifier, ScaleZeroIsAHundredAndSmallPagesAreFilledWhite) {
  Frame->PageFiles = {Root.Path().string() + "/small.tif"};
  image::TTiffFile small(Frame->PageFiles[0]);
  QImage page(100, 50, QImage::Format_Mono);
  page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  page.fill(1);  // all black
  small.AppendPage(image::FromQImage(page), {});
  Frame->DisplayPage();
  Open(0);
  Frame->MagnifierMouseMove(10, 10);
  // Scale 0 counts as 100, so the area has the full window size. Half of it, 186 and 75, is more
  // than any point on a 100 x 50 page, so both starts would be negative and are held at 0.
  EXPECT_EQ(Window().SourceRect(), QRect(0, 0, 373, 150));  // no read before the page
  EXPECT_EQ(Window().Drawing().pixelColor(10, 10), QColor(Qt::black));
  EXPECT_EQ(Window().Drawing().pixelColor(300, 120), QColor(Qt::white));  // past the page
}

TEST_F(Magnifier, DoubleClicksCycleOnHeldOffAndTheScaleIsWrittenBack) {
  ShowThreePages();
  Open(150);
  sys::TIniFile ini(Frame->IniFile());
  ini.WriteString("CORVINEL", "ScalePercent", "300");  // changed behind its back
  Frame->ImageHandlerDblClick();  // held
  EXPECT_EQ(Frame->MagnifyClicks, 2);
  EXPECT_TRUE(Window().isVisible());
  const QRect held = Window().SourceRect();
  Frame->MagnifierMouseMove(300, 300);
  EXPECT_EQ(Window().SourceRect(), held);  // no longer follows
  Frame->ImageHandlerDblClick();  // off
  EXPECT_EQ(Frame->MagnifyClicks, 0);
  EXPECT_FALSE(Window().isVisible());
  // The scale the magnifier opened with overwrites the 300 stored in the meantime.
  EXPECT_EQ(ini.ReadInteger("CORVINEL", "ScalePercent", 0), 150);
}

TEST(ClampInt, KeepsInsideUnlessTheUpperBoundIsNegative) {
  // Each row is lower bound, value, upper bound and result. With -20 as the upper bound 150 passes
  // unchanged, while -3 is still raised to 0.
  const int cases[][4] = {{0, -5, 100, 0}, {0, 150, 100, 100}, {0, 50, 100, 50}, {0, 150, -20, 150},
                          {0, -3, -20, 0}};
  for (const auto& c : cases) EXPECT_EQ(TfraImage::ClampInt(c[0], c[1], c[2]), c[3]);
}

// ---- Deskew

// The slope of the first bar's top edge between columns 300 and 900, in degrees.
double BarSlope(const QImage& page) {
  // Finds the first dark row from the top of a column, or -1 if there is none. Rows count
  // downward, so a clockwise turn gives a positive slope: 3 degrees over 600 columns is about 31
  // rows.
  auto top = [&](int x) {
    for (int y = 0; y < page.height(); ++y)
      if (qGray(page.pixel(x, y)) < 128) return y;
    return -1;
  };
  return std::atan2(double(top(900) - top(300)), 600.0) * 180.0 / M_PI;
}

TEST_F(FrameOutput, DeskewStraightensAThreeDegreeSkew) {
  QImage straight(1200, 1000, QImage::Format_Grayscale8);
  straight.fill(Qt::white);
  {
    QPainter paint(&straight);
    for (int line = 0; line < 12; ++line)
      for (int word = 0; word < 8; ++word)
        paint.fillRect(100 + word * 125, 150 + line * 60, 100, 18, Qt::black);
    // The long bar lies above the word blocks, so BarSlope meets it first. After the turn it still
    // covers columns 300 and 900.
    paint.fillRect(100, 100, 1000, 20, Qt::black);
  }
  QImage skewed(straight.size(), QImage::Format_Grayscale8);
  skewed.fill(Qt::white);
  {
    QPainter paint(&skewed);
    // These three calls turn the drawing about the page center, 600, 500, which keeps its content
    // on the page.
    paint.translate(600, 500);
    paint.rotate(3);
    paint.translate(-600, -500);
    paint.drawImage(0, 0, straight);
  }
  const fs::path file = Root / "D0001234.001";
  image::TTiffFile(file).AppendPage(image::FromQImage(image::ToBilevel(skewed)), {});
  Frame->PageFiles = {file.string()};
  Frame->DisplayPage();
  // Confirms that the skew survived the reduction to black and white, so the result below can be
  // credited to the deskew.
  ASSERT_NEAR(BarSlope(Frame->ImageHandler->Page()), 3.0, 0.3);
  Frame->Action("actDeskew")->trigger();
  EXPECT_TRUE(Said().empty());
  // written back like the other edits
  const QImage saved = image::ToQImage(image::TTiffFile(file).ReadPage(0));
  // Measured on the file read back, by the bar and by FindSkew, so a change to the shown page
  // alone would not pass.
  EXPECT_LT(std::fabs(BarSlope(saved)), 0.5);
  EXPECT_LT(std::fabs(FindSkew(saved)), 0.5);
  EXPECT_TRUE(image::IsBilevel(saved));
  EXPECT_FALSE(Frame->Action("actSave")->isEnabled());
}

}  // namespace
}  // namespace corvinel::testing
