#pragma once
// The results e-mail form: the examiner addresses a mail of one search's results; the client
// sends it on its mail thread. The reply address is kept between uses in the "Email" section of
// SMS.ini in the maker's folder under Program Files.
#include <QDialog>

#include <filesystem>
#include <string>

class QAction;
class QCheckBox;
class QLineEdit;
class QStatusBar;
class QTextEdit;
class QToolButton;

namespace corvinel {

class TMailResults;
class TSearchManagerClient;

class TfrmSMeMail : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSMeMail(QWidget* Parent = nullptr);  // reads the reply address
  ~TfrmSMeMail() override;                          // writes the reply address back

  // Asks for a reply address while there is none (a cancelled question ends the mail unsent),
  // then shows the form with Results' subject. True when the form closed with OK (after Send).
  bool Execute(TMailResults& Results, TSearchManagerClient& Client);

  // The Program Files folder (from the registry, else "C:\Program Files\") with "velmor\".
  static std::string GetProgramFilesPath();
  // Where the reply address is kept.
  static std::filesystem::path ReplyAddressFile();

  void btnSendClick();
  void SetFromAddress1Click();

  TSearchManagerClient* Client = nullptr;
  TMailResults* MailResults = nullptr;  // not owned
  std::string FromAddress;

  QLineEdit& edtTo() const { return *edtTo_; }
  QLineEdit& edtSubject() const { return *edtSubject_; }
  QToolButton& btnSend() const { return *btnSend_; }
  QCheckBox& chkImages() const { return *chkImages_; }
  QCheckBox& chkSelected() const { return *chkSelected_; }
  QTextEdit& memBody() const { return *memBody_; }
  QAction& SetFromAddress1() const { return *SetFromAddress1_; }

 private:
  // The input box for the reply address; false when cancelled.
  bool AskFromAddress(std::string& Address);

  QLineEdit* edtTo_;
  QLineEdit* edtSubject_;
  QToolButton* btnSend_;
  QCheckBox* chkImages_;
  QCheckBox* chkSelected_;
  QTextEdit* memBody_;
  QStatusBar* StatusBar1_;
  QAction* SetFromAddress1_;
};

}  // namespace corvinel
