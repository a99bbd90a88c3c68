// The image frame's other outputs: Save As, Send (merged TIFF to the mail program), Report
// Missing Image.
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <fstream>
#include <iterator>

#include "imaging/output/RequestImageForm.h"
#include "imaging/output/tests/OutputFixture.h"
#include "platform/mail/Mail.h"
#include "platform/ui/ToolBar.h"
#include "tools/service/Service.h"

namespace corvinel::testing {
namespace {

// Reads the whole file in binary mode, so no line ending is translated and two files can be
// compared byte for byte. A file that cannot be opened gives an empty string.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using FrameOutput = OutputTest;

// ---- Save As

TEST_F(FrameOutput, SaveAsCopiesThePageFileAndLogsIt) {
  ShowThreePages(1);
  const fs::path target = Root / "saved.tif";
  // The temporary stream closes at the end of the statement, so the old content is on disk before
  // Save As runs.
  std::ofstream(target) << "an older file";
  // The answer is registered before the action is triggered, because the modal dialog runs inside
  // trigger().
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
  // Saving is logged under the same action code as printing; the Extra text tells them apart.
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
  // rfind with position 0 tests for a prefix. The rest of the message, the reason for the failure,
  // is left open.
  EXPECT_EQ(Said()[0].rfind("The page could not be saved as " + target.string(), 0), 0u)
      << Said()[0];
  // A failed copy must not leave an empty or partial target behind.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(Client.Lists.empty());
  // The second round cancels the dialog, which must not log anything either.
  Ui.Answer("SaveDialog1", ui::mrCancel);
  Frame->Action("actSaveAs")->trigger();
  EXPECT_TRUE(Client.Lists.empty());
}

// ---- Send

TEST_F(FrameOutput, SendMergesThePagesAndHandsThemToTheMailProgram) {
  ShowThreePages();
  fs::remove(Frame->PageFiles[1]);  // the second page is not in the cache
  // Declared before the scoped object that refers to it, so it is destroyed after it.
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
  const std::string info =
      TPrintSpool::Run("tiffinfo " + TPrintSpool::Quote(message.Attachments[0].Path) + " 2>&1");
  size_t directories = 0;
  // tiffinfo prints one "TIFF Directory" heading per page, and starting at + 1 steps past the last
  // hit. Three pages less the removed one make 2.
  for (size_t at = info.find("TIFF Directory"); at != std::string::npos;
       at = info.find("TIFF Directory", at + 1))
    ++directories;
  EXPECT_EQ(directories, 2u);
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  image::TTiffFile merged(message.Attachments[0].Path);
  // ReadPage counts from 0, so index 1 is the second merged page. That is original page 3, since
  // page 2 was skipped.
  EXPECT_EQ(image::ToQImage(merged.ReadPage(1)), MarkedPage(3));
  // one event per page-list entry, the missing one too
  ASSERT_EQ(Client.Lists.size(), 1u);
  ASSERT_EQ(Client.Lists[0].size(), 3u);
  for (const auto& e : Client.Lists[0]) {
    EXPECT_EQ(e.Action, "EMAIL");
    EXPECT_EQ(e.Extra, "Mail from Image Window.");
    // The three descriptions are alike: they name the page on show, index 0, and not the entry
    // each event stands for.
    EXPECT_EQ(e.Description, "ImageId 1234 Page 0");
  }
}

TEST_F(FrameOutput, MailFailuresShowTheirMessageAndLogNothing) {
  ShowThreePages();
  // Each case pairs the mailer's result code with the message expected for it. A null message
  // marks a code after which nothing is said.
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
    // Drops the messages of the previous case, so that Said() below holds this case's alone.
    Ui.Clear();
    mail::TRecordingMailer mailer;
    mailer.Result = code;
    mail::TScopedMailer scoped(mailer);
    Frame->actMailExecute();
    EXPECT_EQ(Said(), message ? std::vector<std::string>{message} : std::vector<std::string>{});
  }
  // Checked after the loop, so one assertion covers all the failure codes, the silent ones
  // included.
  EXPECT_TRUE(Client.Lists.empty());
}

TEST_F(FrameOutput, SendWithoutPageFilesFindsNoAttachment) {
  ShowThreePages();
  for (const std::string& f : Frame->PageFiles) fs::remove(f);
  // The command "true" does nothing and succeeds, so the failure expected below comes from the
  // missing attachment and not from the mail program.
  mail::TCommandMailer program("true");
  mail::TScopedMailer scoped(program);
  Frame->actMailExecute();
  EXPECT_EQ(Said(), std::vector<std::string>{"E-Mail Failed: Attachment Not Found."});
  // With no page to merge, no merged file may be left behind either.
  EXPECT_FALSE(fs::exists(Root / "D0001234.tif"));
}

// ---- Report Missing Image

TEST_F(FrameOutput, ReportMissingImageSendsItsRequest) {
  tools::TService service;
  service.SetHandler("SendEMail", [](const tools::TServiceRequest&) {
    tools::TServiceAnswer a;
    // A minimal SOAP answer. The result 200 is what makes the form log its event; any other number
    // would bring up a message instead.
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
  Client.Settings.SetText(
      "EnableMissingImage=TRUE\r\nMissingImageAddress=images@county.example\r\n"
      "CvlMailService=" +
      service.BaseURL("/cvlmail/cvlmail.dll/soap/ICvlMail") + "\r\n");
  // The settings changed after the frame was set up, so the button's state has to be worked out
  // again.
  Frame->UpdateActions();
  QToolButton* button = Frame->ToolBar->Button("btnMissingImg");
  ASSERT_TRUE(button->isEnabled());  // no page shown
  std::string caption, memo;
  Ui.AnswerModal("frmRequestImage", [&](QDialog& d) {
    auto& form = dynamic_cast<TfrmRequestImage&>(d);
    // Showing the form runs showEvent, which sets the title for the request kind; the caption is
    // therefore read after it.
    form.show();
    caption = ui::FromQString(form.windowTitle());
    memo = ui::FromQString(form.memInformation().toPlainText());
    form.edtMailAddress().setText("me@title.example");
    // setText raises no focus event, so the test runs the address check itself. A Send button left
    // disabled would ignore click().
    form.edtMailAddressEnter();
    form.btnSend().click();
    // Send has already closed the form through accept, so its result is passed on as the modal
    // answer.
    return d.result() == QDialog::Accepted ? int(ui::mrOK) : int(ui::mrCancel);
  });
  button->click();
  EXPECT_EQ(caption, "Report Missing Image");
  EXPECT_EQ(memo, "Reporting the following ImageID missing: \n1234");
  std::vector<tools::TServiceRequest> mails;
  // Keeps the mail calls alone, so other requests to the service would not disturb the count.
  for (const auto& r : service.Requests())
    if (r.Action == "SendEMail") mails.push_back(r);
  ASSERT_EQ(mails.size(), 1u);
  // The title ends in the frame's county, and the recipient is the MissingImageAddress setting
  // given above.
  EXPECT_NE(mails[0].Body.find("Missing Image Reported for Velmor"), std::string::npos);
  EXPECT_NE(mails[0].Body.find("images@county.example"), std::string::npos);
  ASSERT_EQ(Client.Lists.size(), 1u);
  // The code comes from the form's missing-image case, which shows that the frame passed the right
  // request kind.
  EXPECT_EQ(Client.Lists[0][0].Action, "MISSIMG");
  service.Stop();
}

}  // namespace
}  // namespace corvinel::testing
