/*
 * Builds the mail form in code, runs it modally and copies its controls into the caller's
 * TMailResults, which the client then sends. The reply address is read from the ini file on
 * construction, can change while the form lives, and is written back by the destructor. Execute
 * must come before btnSendClick, because it sets the MailResults and Client pointers that the send
 * dereferences. Both objects belong to the caller and must outlive their use here.
 */
#include "searchmanager/MailWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "platform/form/FormControl.h"
#include "platform/rtl/Exception.h"
#include "platform/system/System.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/analysiswindow/MemoText.h"

namespace corvinel {

namespace {

constexpr const char* kSection = "Email";
constexpr const char* kKey = "From";

// Adding inside to the layout makes the group box its parent, so the box deletes it and callers
// keep just a plain pointer.
QGroupBox* Group(QWidget* parent, const char* caption, QWidget* inside) {
  auto* group = new QGroupBox(caption, parent);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(6, 2, 6, 6);
  layout->addWidget(inside);
  return group;
}

}  // namespace

// An answer under ten characters, which includes the empty one left by a failed registry read,
// gives way to the default folder. That also keeps back() from being called on an empty string.
// "C:\Program Files" has 16 characters, so it is kept and gains its closing backslash before the
// subfolder is appended.
std::string TfrmSMeMail::GetProgramFilesPath() {
  std::string folder;
  try {
    sys::TRegistry registry(sys::TRootKey::LocalMachine);
    if (registry.OpenKeyReadOnly("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"))
      folder = registry.ReadString("ProgramFilesDir");
  } catch (const Exception&) {
    folder.clear();
  }
  if (folder.size() < 10) folder = "C:\\Program Files\\";
  if (folder.back() != '\\') folder += '\\';
  return folder + "velmor\\";
}

// The constructor and destructor both take the path from here, so the address is read from and
// saved to the same file.
std::filesystem::path TfrmSMeMail::ReplyAddressFile() {
  return sys::MapWindowsPath(GetProgramFilesPath() + "SMS.ini");
}

TfrmSMeMail::TfrmSMeMail(QWidget* Parent) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmSMeMail", "", 672, 321, 13});
  setWindowFlag(Qt::Tool);

  auto* menu = new QMenuBar(this);
  menu->setObjectName("MainMenu1");
  QMenu* options = menu->addMenu("Options");
  options->setObjectName("Options1");
  SetFromAddress1_ = options->addAction("Set From Address");
  SetFromAddress1_->setObjectName("SetFromAddress1");
  ui::Connect(SetFromAddress1_, &QAction::triggered, this, [this] { SetFromAddress1Click(); });

  edtTo_ = new QLineEdit(this);
  edtTo_->setObjectName("edtTo");
  edtSubject_ = new QLineEdit(this);
  edtSubject_->setObjectName("edtSubject");
  btnSend_ = new QToolButton(this);
  btnSend_->setObjectName("btnSend");
  btnSend_->setText("Send");
  btnSend_->setIcon(QIcon::fromTheme("mail-send", style()->standardIcon(QStyle::SP_ArrowRight)));
  btnSend_->setIconSize(QSize(32, 32));
  btnSend_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ui::Connect(btnSend_, &QToolButton::clicked, this, [this] { btnSendClick(); });

  chkImages_ = new QCheckBox("Include Images", this);
  chkImages_->setObjectName("chkImages");
  // Both boxes start ticked, so an untouched form sends the images but limits the mail to the
  // selected documents.
  chkImages_->setChecked(true);
  chkSelected_ = new QCheckBox("Selected Documents Only", this);
  chkSelected_->setObjectName("chkSelected");
  chkSelected_->setChecked(true);
  memBody_ = new QTextEdit(this);
  memBody_->setObjectName("memBody");
  // Pasted formatting is dropped, since the body is later read as plain text.
  memBody_->setAcceptRichText(false);
  StatusBar1_ = new QStatusBar(this);
  StatusBar1_->setObjectName("StatusBar1");
  StatusBar1_->setSizeGripEnabled(false);

  auto* fields = new QVBoxLayout;
  fields->addWidget(Group(this, "To:", edtTo_));
  fields->addWidget(Group(this, "Subject", edtSubject_));
  auto* top = new QHBoxLayout;
  top->addLayout(fields, 1);
  top->addWidget(btnSend_);
  btnSend_->setMinimumSize(72, 72);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(chkImages_);
  boxes->addWidget(chkSelected_);
  boxes->addStretch();
  auto* layout = new QVBoxLayout(this);
  // A QDialog has no menu bar of its own; the layout reserves the strip above its contents for it.
  layout->setMenuBar(menu);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->addLayout(top);
  layout->addLayout(boxes);
  layout->addWidget(memBody_, 1);
  layout->addWidget(StatusBar1_);

  // If this leaves the address empty, Execute asks for one before the form shows.
  FromAddress = sys::TIniFile(ReplyAddressFile()).ReadString(kSection, kKey, "");
}

// The address is saved however the form was closed. The handler matters because an exception
// leaving a destructor ends the program; a failed save therefore shows as a message.
TfrmSMeMail::~TfrmSMeMail() {
  try {
    const std::filesystem::path file = ReplyAddressFile();
    // The folder may not exist yet, and opening a file for writing does not create its parent
    // folders.
    std::filesystem::create_directories(file.parent_path());
    sys::TIniFile(file).WriteString(kSection, kKey, FromAddress);
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

bool TfrmSMeMail::AskFromAddress(std::string& Address) {
  // The question starts blank instead of offering the present address.
  Address.clear();
  return ui::Ui().InputQuery("From Address Setup", "Enter your Reply Email Address: ", Address);
}

bool TfrmSMeMail::Execute(TMailResults& Results, TSearchManagerClient& NewClient) {
  MailResults = &Results;
  Client = &NewClient;
  edtSubject_->setText(ui::ToQString(Results.Subject()));
  // The mail cannot go without a reply address; cancelling the question gives up the mail.
  while (FromAddress.empty()) {
    std::string answer;
    // Confirming a blank answer leaves FromAddress empty and asks again; cancelling is the way out
    // of the loop.
    if (!AskFromAddress(answer)) return false;
    FromAddress = answer;
  }
  setWindowTitle(ui::ToQString("From: " + FromAddress));
  edtTo_->setFocus();
  return ui::ShowModal(*this) == ui::mrOK;
}

void TfrmSMeMail::SetFromAddress1Click() {
  std::string answer;
  AskFromAddress(answer);
  FromAddress = answer;
}

void TfrmSMeMail::btnSendClick() {
  // A reference, so the edits land in the object the caller passed to Execute.
  TMailResults& mail = *MailResults;
  mail.FileName() = "";
  mail.From() = FromAddress;
  mail.MailTo() = ui::FromQString(edtTo_->text());
  // Flags travel as text: "-1" for ticked, "0" for not.
  mail.IncludeImages() = chkImages_->isChecked() ? "-1" : "0";
  mail.Body() = FromMemo(memBody_->toPlainText());  // CR LF lines, or the writer drops the breaks
  mail.Subject() = ui::FromQString(edtSubject_->text());
  mail.SelectedOnly() = chkSelected_->isChecked() ? "-1" : "0";
  try {
    // Declared inside the try block, so unwinding destroys it before the handler opens its message
    // box.
    ui::TBusyCursor busy;
    Client->SendMail(mail);
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
  accept();
}

}  // namespace corvinel
