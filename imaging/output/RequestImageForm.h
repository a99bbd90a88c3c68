#pragma once
// The request form through which the examiner asks the county's imaging staff, by e-mail through
// the mail service, to scan a document (and index it) or to look into a missing image.
#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace corvinel {

class TSearchManagerClient;
class TXMLEMailRequest;

class TfrmRequestImage : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmRequestImage(QWidget* parent = nullptr);
  ~TfrmRequestImage() override;

  // ---- set by the caller before the form shows ----
  int32_t RequestKind = 0;  // 0 scan on demand, 1 scan and index, any other missing image
  TSearchManagerClient* Client = nullptr;  // not owned
  std::string MailServiceURL, SendTo, County, CompanyName, UserName, ImageId, BookType, BookNo,
      PageNo, DocumentNo, FiledDate, ImagePath, InstallFolder;
  // Set by the form when it builds the request: "SODIMG", "SODDOC" or "MISSIMG".
  std::string RequestCode;

  // The e-mail request of the fields and the boxes as they stand (sets RequestCode).
  std::shared_ptr<TXMLEMailRequest> BuildEMailRequest();

  // Send: builds the request, sends it, logs the usage event when the service accepts it
  // (200) and tells the user when it did not; the form then closes with OK.
  void btnSendClick();
  // Send is enabled exactly when the address has its first "@" at the second character or later.
  void edtMailAddressEnter();

  QLineEdit& edtMailAddress() const { return *edtMailAddress_; }
  QPlainTextEdit& memInformation() const { return *memInformation_; }
  QWidget& pnlDate() const { return *pnlDate_; }
  QLineEdit& edtFiledDate() const { return *edtFiledDate_; }
  QPushButton& btnSend() const { return *btnSend_; }
  QPushButton& btnCancel() const { return *btnCancel_; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::string IniFileName() const;
  void LoadNotifyAddress();
  void SaveNotifyAddress();
  void LogRequestSent(const std::string& Title, const std::string& StartTime,
                      const std::string& FinishTime, int64_t Milliseconds);

  QLineEdit* edtMailAddress_;
  QPlainTextEdit* memInformation_;
  QWidget* pnlDate_;
  QLineEdit* edtFiledDate_;
  QPushButton* btnSend_;
  QPushButton* btnCancel_;
};

}  // namespace corvinel
