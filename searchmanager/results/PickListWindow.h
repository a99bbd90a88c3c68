#pragma once
// The pick list: the values of one multi-valued grid cell, of which the examiner ticks those a
// follow-up search is to run for. The caller sets the window caption first.
#include <QDialog>

#include "platform/rtl/StringList.h"

class QListWidget;
class QPushButton;

namespace corvinel {

class TfrmPickList : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmPickList(QWidget* parent = nullptr);

  // Shows List's lines, none ticked, modally. On OK List keeps only the ticked lines in their
  // order and the result is true; Cancel leaves List as it was.
  bool Execute(rtl::TStringList& List);

  QListWidget& lstPickList() const { return *lstPickList_; }
  QPushButton& btnOK() const { return *btnOK_; }
  QPushButton& btnCancel() const { return *btnCancel_; }
  QPushButton& btnAll() const { return *btnAll_; }
  QPushButton& btnNone() const { return *btnNone_; }

 private:
  void TickAll(bool Ticked);
  void UpdateOK();

  QListWidget* lstPickList_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
  QPushButton* btnAll_;
  QPushButton* btnNone_;
};

}  // namespace corvinel
