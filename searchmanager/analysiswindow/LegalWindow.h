#pragma once
// "Legal": a legal description in an editable memo, either the order's legal to edit ("Order
// Legal") or a record's legal to copy part of ("Index Legal").
#include <string>

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace corvinel {

class TfrmLegal : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmLegal(QWidget* parent = nullptr);

  bool IndexLegal = false;  // set before ShowLegal

  // Shows Legal modally; true on OK (or Copy), Legal then holds the selection of an index legal
  // or the whole text without trailing line breaks. Cancel leaves Legal as it was.
  bool ShowLegal(std::string& Legal);

  QPlainTextEdit& memLegal() const { return *memLegal_; }
  QPushButton& btnOK() const { return *btnOK_; }
  QPushButton& btnCancel() const { return *btnCancel_; }

 private:
  QPlainTextEdit* memLegal_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
};

}  // namespace corvinel
