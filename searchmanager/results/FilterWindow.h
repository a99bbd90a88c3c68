#pragma once
// "Filters": the check list of the document types of the results shown, from which the examiner
// ticks those the document-type filter lets through.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace corvinel {

class TResultFilter;

class TfrmFilter : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmFilter(QWidget* parent = nullptr);

  // Shows the filter's document types, ticked where their flag is set, modally; on OK each
  // flag takes its box (1 ticked, 0 not) and the result is true. Cancel changes nothing.
  bool Execute(TResultFilter& Filter);

  QListWidget& lstDocTypes() const { return *lstDocTypes_; }
  QPushButton& btnOK() const { return *btnOK_; }
  QPushButton& btnCancel() const { return *btnCancel_; }

 private:
  QListWidget* lstDocTypes_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
};

}  // namespace corvinel
