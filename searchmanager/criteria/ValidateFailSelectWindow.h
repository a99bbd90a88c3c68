#pragma once
// "Validation Failure": why a legal description was not validated, and what the examiner does
// about it: go on with the land as typed, look at the validation data, send it to locates, or
// go back to the land.
#include <string>

#include <QDialog>

#include "searchmanager/criteria/PhoneBookSelectWindow.h"

class QPlainTextEdit;
class QPushButton;

namespace corvinel {

class TValidateFailSelect : public QDialog {
  Q_OBJECT

 public:
  explicit TValidateFailSelect(QWidget* parent = nullptr);

  // The button that closed the dialog: "OK", "VIEWINFO", "LOCATES" or "CANCEL"; empty when the
  // window was closed otherwise.
  std::string Act;

  void SetMessage(const std::u16string& Text);
  void btnOKClick(QObject* Sender);

  com::IDispatch& Dispatch() { return dispatch_; }

  QPlainTextEdit& memValidationMessage() const { return *memValidationMessage_; }
  QPushButton& btnOK() const { return *btnOK_; }
  QPushButton& Button1() const { return *Button1_; }
  QPushButton& btnViewInfo() const { return *btnViewInfo_; }
  QPushButton& btnLocates() const { return *btnLocates_; }

 protected:
  // Esc is the Cancel button; the window's close box leaves Act empty.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPlainTextEdit* memValidationMessage_;
  QPushButton* btnOK_;
  QPushButton* Button1_;
  QPushButton* btnViewInfo_;
  QPushButton* btnLocates_;
  TPhoneBookSelectDispatch dispatch_;
};

}  // namespace corvinel
