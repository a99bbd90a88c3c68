// The frame output's Save As, Send (the pages merged into one TIFF and handed to the mail
// program) and Report Missing Image.
#include <QFileDialog>
#include <filesystem>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "imaging/cache/TiffMerge.h"
#include "imaging/frame/ImageFrame.h"
#include "imaging/frame/ImageFrameParts.h"
#include "imaging/output/ImageFrameOutput.h"
#include "imaging/output/RequestImageForm.h"
#include "platform/mail/Mail.h"
#include "platform/rtl/DateTime.h"
#include "platform/system/System.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"

#include <QPlainTextEdit>

namespace corvinel {

namespace fs = std::filesystem;
using detail::IsFile;
using detail::Trimmed;

namespace {

// The messages of the mail result codes; empty for a code that shows nothing.
std::string MailFailure(int Code) {
  // The code is the index, so the order must not change and a new message has to go at its own
  // code. The null entries hold the places of codes 0 and 7, which show nothing.
  static const char* const kMessages[] = {
      nullptr,
      "E-Mail Failed: User Abort.",
      "E-Mail Failed: General Failure.",
      "E-Mail Failed: Login Failure.",
      "E-Mail Failed: Disk Full.",
      "E-Mail Failed: Insufficient Memory.",
      "E-Mail Failed: Access Denied.",
      nullptr,
      "E-Mail Failed: Too Many Sessions.",
      "E-Mail Failed: Too Many Files.",
      "E-Mail Failed: Too Many Recipients",
      "E-Mail Failed: Attachment Not Found.",
      "E-Mail Failed: Attachment Open Failure.",
      "E-Mail Failed: Attachment Write Failure.",
      "E-Mail Failed: Unknown Recipient.",
      "E-Mail Failed: Bad Recipient Type.",
      "E-Mail Failed: No Message.",
      "E-Mail Failed: Invalid Message.",
      "E-Mail Failed: Text Too Large.",
      "E-Mail Failed: Invalid Session.",
      "E-Mail Failed: Type Not Supported.",
      "E-Mail Failed: Ambiguous Recipient.",
      "E-Mail Failed: Message In Use.",
      "E-Mail Failed: Network Failure.",
      "E-Mail Failed: Invalid Edit Fields.",
      "E-Mail Failed: Invalid Recipients.",
      "E-Mail Failed: Not Supported.",
  };
  // The range is tested before the table is read. The last index is 26, so a code of 27 or -1
  // gives an empty text, like a null entry.
  if (Code < 0 || Code >= int(std::size(kMessages)) || !kMessages[Code]) return {};
  return kMessages[Code];
}

}  // namespace

// Copies the file of the current page as it is; the extension chosen in the dialog does not
// convert anything, and the other pages are left out.
void TImageFrameOutput::actSaveAsExecute() {
  TfraImage& frame = Frame();
  QFileDialog dialog(&frame, "Save As");
  dialog.setObjectName("SaveDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({"Tiff files (*.tif)", "All Files (*.*)"});
  dialog.setDefaultSuffix("tif");
  if (ui::ShowModal(dialog) != ui::mrOK || dialog.selectedFiles().isEmpty()) return;
  const std::string target = ui::FromQString(dialog.selectedFiles().front());
  // Taken after the dialog has closed, so the logged time covers the copy and not the user's
  // choice of a name.
  const double start = rtl::Now();
  const int32_t current = frame.CurrentPage;
  // A page index outside the list gives an empty path instead of a read past the end.
  const std::string source =
      current >= 0 && current < int32_t(frame.PageFiles.size()) ? frame.PageFiles[current] : "";
  std::error_code error;
  if (!IsFile(source)) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  } else {
    // The overload with an error code reports a failure through error instead of throwing, so a
    // failed copy and a missing source share the message below.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  }
  // A copy that failed is told and not counted as saved.
  if (error) {
    ui::Ui().ShowMessage("The page could not be saved as " + target + ": " + error.message());
    return;
  }
  LogImageEvent("PRINT", "Save from Image Window.", frame.CurrentPage, start, rtl::Now());
}

// Picks a name and a folder, merges the pages into one TIFF there, hands that to the mail program
// and logs the mailing if it reports success.
void TImageFrameOutput::actMailExecute() {
  TfraImage& frame = Frame();
  const std::vector<std::string>& PageFiles = frame.PageFiles;
  MailFileName = Trimmed(MailFileName);
  // The name comes from MailFileName if that is set, then from the first page's file, then from
  // the image ID. A first page "a1.001" gives "a1.tif"; with no page and ID 77 it is "D77.tif".
  std::string name;
  if (!MailFileName.empty()) name = MailFileName + ".tif";
  else if (!PageFiles.empty() && !Trimmed(PageFiles.front()).empty())
    name = fs::path(Trimmed(PageFiles.front())).filename().replace_extension(".tif").string();
  else name = "D" + std::to_string(frame.ImageID) + ".tif";
  // The county's cache folder; a document not fetched through the cache keeps it beside its
  // first page.
  fs::path folder = frame.CacheFolder();
  if (folder.empty() && !PageFiles.empty() && !Trimmed(PageFiles.front()).empty())
    folder = fs::path(Trimmed(PageFiles.front())).parent_path();
  // The last resort, when there is neither a cache folder nor a first page with a parent folder.
  if (folder.empty()) folder = sys::TempFolder();
  const std::string merged = (folder / name).string();
  {
    TMergeTiff merge;
    merge.OutputFile = merged;
    // Entries without a file on disk are left out, so one missing page does not keep the rest from
    // being merged.
    for (const std::string& entry : PageFiles)
      if (IsFile(entry)) merge.Files.push_back(entry);
    if (!merge.Files.empty()) merge.Merge();
  }
  ui::TBusyCursor busy;
  // Started after the merge, so the logged time covers the mail program alone.
  const double start = rtl::Now();
  // No subject, an empty body, no recipients: the user addresses the message in the mail
  // program.
  mail::TMailMessage message;
  message.Attachments = {{merged, name}};
  const int result = mail::Mailer().SendMail(message);
  if (result != mail::SUCCESS_SUCCESS) {
    // A code without a message ends quietly, and neither kind of failure is logged as a mailing.
    const std::string text = MailFailure(result);
    if (!text.empty()) ui::Ui().ShowMessage(text);
    return;
  }
  LogImageEvent("EMAIL", "Mail from Image Window.", frame.CurrentPage, start, rtl::Now(),
                int(PageFiles.size()));
}

// Fills the request form twice over: the memo gets readable lines for the user, and the form's own
// fields get the same document data as separate values.
void TImageFrameOutput::btnMissingImgClick() {
  TfraImage& frame = Frame();
  TSearchManagerClient* Client = frame.Client;
  TfrmRequestImage form(&frame);
  form.RequestKind = 2;
  form.Client = Client;
  QPlainTextEdit& memo = form.memInformation();
  memo.appendPlainText("Reporting the following ImageID missing: ");
  memo.appendPlainText(QString::number(frame.ImageID));
  // Holds pointers to the frame's strings and not copies, which is enough because the list is used
  // up in the loop that follows.
  const std::pair<const char*, const std::string*> lines[] = {{"Book Type: ", &frame.BookType()},
                                                              {"Book #: ", &frame.BookNo()},
                                                              {"Page #: ", &frame.PageNo()},
                                                              {"Document #: ", &frame.DocumentNo()},
                                                              {"Filed Date: ", &frame.FiledDate()}};
  // A value that is not known is left out with its label, so the memo has no empty entries.
  for (const auto& [label, value] : lines)
    if (!value->empty()) memo.appendPlainText(ui::ToQString(label + *value));
  // Without a client the form still opens with the document's data, but the county, the addresses
  // and the user name keep the form's defaults.
  if (Client) {
    form.County = Client->County;
    form.CompanyName = Client->Order->OrderInfo().Company();
    form.MailServiceURL = Client->GetSettings().Values("CvlMailService");
    form.SendTo = Client->GetSettings().Values("MissingImageAddress");
    form.UserName = Client->Order->UserInfo().UserName();
  }
  form.ImageId = std::to_string(frame.ImageID);
  form.FiledDate = frame.FiledDate();
  form.BookType = frame.BookType();
  form.BookNo = frame.BookNo();
  form.PageNo = frame.PageNo();
  form.DocumentNo = frame.DocumentNo();
  form.ImagePath = frame.ImagePath();
  // The form lives on the stack, so it has to be shown modally; it is destroyed when this method
  // returns.
  ui::ShowModal(form);
}

}  // namespace corvinel
