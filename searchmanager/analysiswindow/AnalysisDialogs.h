#pragma once
// The small forms of the analysis window: the picker of manual exceptions, the exception and
// requirement editor, the party-name editor, the buyers or others editor and the progress note
// of the lien search. All edit the analysis objects directly.
#include <functional>
#include <string>

#include <QDialog>

#include "analysis/Analysis.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace corvinel {

// "Add Exception".
class TfrmManuals : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmManuals(QWidget* Parent);
  // The templates chosen, in list order; empty unless closed with OK.
  TExceptRefs Execute(TAnalysis& Analysis);
  QListWidget& lstManuals() const { return *lstManuals_; }
  QPushButton& btnAdd() const { return *btnAdd_; }

 private:
  QListWidget* lstManuals_;
  QPushButton* btnAdd_;
};

// "Exceptions": the check list of a record's (or a list's) items with the text of the selected one.
class TfrmExceptions : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmExceptions(QWidget* Parent);

  TAnalysis* Analysis = nullptr;
  TAnalysisIndex* Index = nullptr;
  TExceptRefs Items;
  bool Modified = false;

  // True when anything was changed.
  bool Execute(const TExceptRefs& Items);

  QListWidget& lstExceptions() const { return *lstExceptions_; }
  QPlainTextEdit& memReq() const { return *memReq_; }
  QRadioButton& chkApplyReq() const { return *chkApplyReq_; }
  QRadioButton& chkApplyExcept() const { return *chkApplyExcept_; }
  QPushButton& btnAdd() const { return *btnAdd_; }
  QWidget& panApply() const { return *panApply_; }
  TExcept* ItemOf(int Row) const;
  void AddManuals();
  void FindSpecialEntry();  // F3

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void AddRow(TExcept* Item);
  void ShowRow();
  void ApplyClicked(bool Exception);
  QListWidget* lstExceptions_;
  QPlainTextEdit* memReq_;
  QWidget* panApply_;
  QRadioButton* chkApplyReq_;
  QRadioButton* chkApplyExcept_;
  QPushButton* btnAdd_;
  bool showing_ = false;
};

// "Edit Names": non-modal; frees itself on close and then calls OnDone.
class TfrmEditNames : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmEditNames(QWidget* Parent);

  TAnalysisIndex* Index = nullptr;
  bool Accepted = false;
  std::function<void(bool Accepted)> OnDone;

  void Execute(TAnalysisIndex& Index, std::function<void(bool)> OnDone);

  QPlainTextEdit& memGrantors() const { return *memGrantors_; }
  QPlainTextEdit& memGrantees() const { return *memGrantees_; }
  QPushButton& btnOK() const { return *btnOK_; }
  QPushButton& btnCancel() const { return *btnCancel_; }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  QPlainTextEdit* memGrantors_;
  QPlainTextEdit* memGrantees_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
  bool done_ = false;
};

// "Buyer(s)" (and "Other(s)"): names one per line; Text joins them by "; ".
class TfrmBuyers : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmBuyers(QWidget* Parent, const std::string& Caption = "Buyer(s)");
  std::string Text;
  void Execute();
  QPlainTextEdit& memBuyers() const { return *memBuyers_; }
  QPushButton& btnOK() const { return *btnOK_; }

 private:
  QPlainTextEdit* memBuyers_;
  QPushButton* btnOK_;
};

// "Please Wait...": a note shown while something runs.
class TfrmMessage : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmMessage(QWidget* Parent = nullptr);
  void ShowText(const std::string& Text, const std::string& Caption);
  QLabel& lblMessage() const { return *lblMessage_; }

 private:
  QLabel* lblMessage_;
};

// Upper-cases every character typed into a memo.
void TypeInUpperCase(QPlainTextEdit& Memo);

}  // namespace corvinel
