#pragma once
// The name preview of the criteria editor: a read-only, sorted list of the name variations a
// name search would use.
#include <string>
#include <vector>

#include <QDialog>

class QLabel;
class QListWidget;

namespace corvinel {

class TfrmNameVariations : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmNameVariations(QWidget* parent = nullptr);

  // Replaces the entries with Names (shown sorted) and shows the dialog modally until closed.
  void ShowNames(const std::vector<std::string>& Names);

  QListWidget& lstNames() const { return *lstNames_; }
  QLabel& lblCaption() const { return *lblCaption_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FitColumns();

  QLabel* lblCaption_;
  QListWidget* lstNames_;
};

}  // namespace corvinel
