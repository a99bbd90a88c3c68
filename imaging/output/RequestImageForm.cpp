/*
 * Builds a scan or missing-image request from the fields the caller sets and the form's two text
 * boxes, sends it through the mail service and logs a usage event once the service answers 200.
 * The constructor fills the address box from an INI file, before the caller has set a field, so
 * whatever depends on the fields waits for showEvent. Send runs BuildEMailRequest first, which
 * also sets the RequestCode that LogRequestSent puts into the event. Accept, reject and a closed
 * window end in done, which writes the address out before the dialog closes.
 */
#include "imaging/output/RequestImageForm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <filesystem>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/form/FormControl.h"
#include "platform/rtl/DateTime.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"
#include "services/MailService.h"

namespace corvinel {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

// The argument type picks the direction: UTF-16 text comes back narrow, narrow text comes back as
// UTF-16. Both directions share the name, so check the operand before changing a call.
std::string Wide(std::u16string_view s) { return text::WideToAnsi(s); }
std::u16string Wide(const std::string& s) { return text::AnsiToWide(s); }

// Text cut to its first 254 characters, as the event fields hold them.
std::string Cut254(const std::string& s) { return s.substr(0, 254); }

}  // namespace

TfrmRequestImage::TfrmRequestImage(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"frmRequestImage", "Scan on Demand", 250, 254, 11});
  setWindowFlag(Qt::Tool);
  setSizeGripEnabled(true);

  auto* Label1 = MakeLabel(this, "Label1", "Email Address for Reply:");
  edtMailAddress_ = new QLineEdit(this);
  edtMailAddress_->setObjectName("edtMailAddress");
  // The filter lets eventFilter see the box gain focus without subclassing QLineEdit.
  edtMailAddress_->installEventFilter(this);
  // Filled by the caller and shown for reading; its text does not go into the mail, which
  // BuildEMailRequest composes from the fields.
  memInformation_ = new QPlainTextEdit(this);
  memInformation_->setObjectName("memInformation");
  memInformation_->setReadOnly(true);

  // The prompt and its box share one panel so that showEvent can hide both with a single call.
  pnlDate_ = new QWidget(this);
  pnlDate_->setObjectName("pnlDate");
  auto* Label2 = MakeLabel(pnlDate_, "Label2", "Please provide the document's filed date:");
  Label2->setStyleSheet("color: red;");
  Label2->setWordWrap(true);
  edtFiledDate_ = new QLineEdit(pnlDate_);
  edtFiledDate_->setObjectName("edtFiledDate");
  edtFiledDate_->setPlaceholderText("M/d/yyyy");
  auto* date = new QVBoxLayout(pnlDate_);
  date->setContentsMargins(0, 0, 0, 0);
  date->addWidget(Label2);
  date->addWidget(edtFiledDate_);

  btnSend_ = new QPushButton(" Send", this);
  btnSend_->setObjectName("btnSend");
  // Disabled until showEvent or a focus change has checked the address.
  btnSend_->setEnabled(false);
  btnCancel_ = new QPushButton("Cancel", this);
  btnCancel_->setObjectName("btnCancel");
  // Push buttons in a QDialog are auto-default, so without this Enter could press Cancel.
  btnCancel_->setAutoDefault(false);
  ui::Connect(btnSend_, &QPushButton::clicked, this, [this] { btnSendClick(); });
  ui::Connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSend_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(Label1);
  layout->addWidget(edtMailAddress_);
  layout->addWidget(memInformation_, 1);
  layout->addWidget(pnlDate_);
  layout->addLayout(buttons);

  // Must follow the creation of the address box, which it fills.
  LoadNotifyAddress();
}

// The address box still exists here, because QWidget deletes its children after this body has run.
// An exception must not leave a destructor, as that would end the program.
TfrmRequestImage::~TfrmRequestImage() {
  try {
    SaveNotifyAddress();
  } catch (const std::exception&) {
    // A folder that cannot be written loses only the remembered address.
  }
}

std::string TfrmRequestImage::IniFileName() const {
  const std::filesystem::path folder =
      InstallFolder.empty() ? sys::MakerFolder() : sys::MapWindowsPath(InstallFolder);
  return (folder / "CvlMail.ini").string();
}

void TfrmRequestImage::LoadNotifyAddress() {
  sys::TIniFile ini(IniFileName());
  edtMailAddress_->setText(ui::ToQString(ini.ReadString("MAIN", "To", "")));
}

// Writes the address as it stands, even when it is empty or the form was cancelled. The folder is
// created first; create_directories accepts one that exists and throws when it cannot make one, so
// both callers catch.
void TfrmRequestImage::SaveNotifyAddress() {
  const std::filesystem::path file = IniFileName();
  std::filesystem::create_directories(file.parent_path());
  sys::TIniFile ini(file);
  ini.WriteString("MAIN", "To", ui::FromQString(edtMailAddress_->text()));
}

// Title and date panel depend on fields set after construction, so they are settled here. The
// address is checked too, so a remembered one enables Send before the box has had focus.
void TfrmRequestImage::showEvent(QShowEvent* Event) {
  setWindowTitle(RequestKind >= 2 ? "Report Missing Image" : "Scan on Demand");
  pnlDate_->setVisible(FiledDate.empty());
  edtMailAddressEnter();
  QDialog::showEvent(Event);
}

// A failed save is told to the user but must not stop the base call, without which the dialog
// would stay open.
void TfrmRequestImage::done(int Result) {
  try {
    SaveNotifyAddress();
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
  QDialog::done(Result);
}

// The event is passed on after the check, because the line edit still needs it to take focus.
bool TfrmRequestImage::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edtMailAddress_ && Event->type() == QEvent::FocusIn) edtMailAddressEnter();
  return QDialog::eventFilter(Watched, Event);
}

// For example, "a@b" gives index 1 and enables Send; "@b" gives 0 and text without "@" gives -1,
// and both disable it.
void TfrmRequestImage::edtMailAddressEnter() {
  // The first "@" at the second character or later (indexOf counts from 0).
  btnSend_->setEnabled(edtMailAddress_->text().indexOf('@') >= 1);
}

std::shared_ptr<TXMLEMailRequest> TfrmRequestImage::BuildEMailRequest() {
  std::shared_ptr<TXMLEMailRequest> request = NewEMailRequest();
  request->Set_sSendTo(Wide(SendTo));
  std::string title;
  // Title and code are chosen together so that mail and usage event agree: kind 1 for county
  // Velmor gives "Document Scan and Index Requested for Velmor" and "SODDOC".
  switch (RequestKind) {
    case 0:
      title = "Document Scan Requested for " + County;
      RequestCode = "SODIMG";
      break;
    case 1:
      title = "Document Scan and Index Requested for " + County;
      RequestCode = "SODDOC";
      break;
    default:
      title = "Missing Image Reported for " + County;
      RequestCode = "MISSIMG";
      break;
  }
  request->Set_sTitle(Wide(title));

  std::vector<std::string> lines;
  const std::string company = CompanyName.empty() ? "" : " Company: " + CompanyName + " ";
  lines.push_back("Corvinel User: " + UserName + company +
                  " would like access to the following document: ");
  lines.emplace_back();
  // Pointers to the fields keep label and value paired without copying the strings. An empty field
  // leaves out its whole line.
  const std::pair<const char*, const std::string*> values[] = {{"ImageID: ", &ImageId},
                                                               {"Book Type: ", &BookType},
                                                               {"Book #: ", &BookNo},
                                                               {"Page #: ", &PageNo},
                                                               {"Document #: ", &DocumentNo}};
  for (const auto& [label, value] : values)
    if (!value->empty()) lines.push_back(label + *value);
  // The caller's FiledDate wins over the typed one. The typed text goes in as it stands, since the
  // M/d/yyyy placeholder is a hint and not a check.
  const std::string typed = ui::FromQString(edtFiledDate_->text());
  if (!FiledDate.empty()) lines.push_back("Filed Date: " + FiledDate);
  else if (!typed.empty()) lines.push_back("Filed Date: " + typed);
  else lines.emplace_back("Filed Date not provided");
  if (!ImagePath.empty()) lines.push_back("Image Path: " + ImagePath);
  lines.push_back("For county: " + County);
  lines.emplace_back();
  const std::string address = ui::FromQString(edtMailAddress_->text());
  if (!address.empty()) {
    lines.emplace_back(
        "The user requests that you notify them at the following address when the process is "
        "complete:");
    lines.push_back("mailto:" + address);
  }
  std::string message;
  // Each line, the last included, ends in CR LF, so the empty entries become blank lines between
  // the paragraphs.
  for (const std::string& line : lines) message += line + "\r\n";
  request->Set_sMessage(Wide(message));
  return request;
}

void TfrmRequestImage::btnSendClick() {
  // Taken before the request is built, so the logged duration covers building as well as sending.
  const rtl::TDateTime start = rtl::Now();
  std::shared_ptr<TXMLEMailRequest> request = BuildEMailRequest();
  const std::string title = Wide(request->Get_sTitle());
  TCvlMailEx mail;
  mail.sRequestId = Wide("EmailApp" + rtl::DateTimeToStr(rtl::Now()));
  mail.sRequestData = request->XML();

  // The examiner must know when the request did not go out: a request believed sent is never
  // looked at again.
  std::unique_ptr<TCvlMailEx> answer;
  // Each outcome ends in accept, so the form closes with OK even after a failure; the message box
  // is what tells the user apart from success.
  try {
    answer = GetICvlMail(false, MailServiceURL)->SendEMail(mail);
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(std::string("The request could not be sent: ") + e.what());
    accept();
    return;
  }
  const rtl::TDateTime finish = rtl::Now();
  // Three cases: a null answer, a result other than 200, and 200, which alone is logged. The null
  // test must come first because the others dereference the answer.
  if (!answer) {
    ui::Ui().ShowMessage("The request could not be sent: the mail service gave no answer.");
  } else if (answer->iRequestResult != 200) {
    // A result of 500 with the message "Busy" reads "500 Busy"; without a message the number
    // stands alone.
    std::string reason = std::to_string(answer->iRequestResult);
    if (!answer->sRequestResultMessage.empty()) reason += " " + Wide(answer->sRequestResultMessage);
    ui::Ui().ShowMessage("The mail service did not accept the request: " + reason);
  } else {
    // The mail has already been accepted here, so a logging failure is shown by itself and not
    // reported as a failed request.
    try {
      // The difference of two TDateTime values is in days, and a day has 86400000 milliseconds:
      // 1.5 seconds gives 1500 after rounding.
      LogRequestSent(title, rtl::DateTimeToStr(start), rtl::DateTimeToStr(finish),
                     std::llround((finish - start) * 86400000.0));
    } catch (const std::exception& e) {
      ui::Ui().ShowMessage(e.what());
    }
  }
  accept();
}

void TfrmRequestImage::LogRequestSent(const std::string& Title, const std::string& StartTime,
                                      const std::string& FinishTime, int64_t Milliseconds) {
  // Without a client there is nowhere to log, and the request stays sent.
  if (!Client) return;
  TEvents events;
  TEvent* event = events.NewItem();
  // Holds the code BuildEMailRequest set, so that method has to run before this one.
  event->Action() = RequestCode;
  event->UserID() = Client->Order->UserInfo().UID();
  event->User() = Client->Order->UserInfo().UserName();
  event->County() = Client->County;
  event->OrderID() = Client->Order->OrderInfo().OrderID();
  event->Description() = Cut254(Title);
  event->sStartTime() = StartTime;
  event->sFinishTime() = FinishTime;
  event->TotSecs() = std::to_string(Milliseconds);
  std::string extra;
  const std::pair<const char*, const std::string*> parts[] = {
      {"ImageID: ", &ImageId}, {"BookType: ", &BookType}, {"Book#: ", &BookNo},
      {"Page#: ", &PageNo},    {"Doc#: ", &DocumentNo},   {"Filed Date: ", &FiledDate}};
  for (const auto& [label, value] : parts)
    if (!value->empty()) extra += label + *value + " ";
  // The cut comes after joining, so an overlong text loses its last parts first. ImageId 1234 and
  // book 12 alone give "ImageID: 1234 Book#: 12 ".
  event->Extra() = Cut254(extra);
  Client->LogEvents(events);
}

}  // namespace corvinel
