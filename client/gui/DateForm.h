#pragma once
// The starter-date prompt (TfrmInputDate): group box GroupBox1 around the masked edit mskDate
// ("99/99/9999", "_" for an empty position), butOK (default, enabled only while the field holds
// a valid date) and butCancel. ui::Ui().PromptDate shows it by name once RegisterClientForms
// ran; tests may drive it directly.
#include <QDialog>
#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace corvinel {

class TfrmInputDate : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInputDate(QWidget* Parent = nullptr);

  // Window caption := trimmed Caption unless empty; group caption := GroupCaption unless its
  // trimmed form is empty; the field := Date through the mask.
  void Prepare(const std::string& Caption, const std::string& GroupCaption,
               const std::string& Date);
  std::string DateText() const;  // the field's text

  QGroupBox* GroupBox1;
  QLineEdit* mskDate;
  QPushButton* butOK;
  QPushButton* butCancel;

 private:
  void mskDateChange();
};

// Registers the client's forms with the prompt interface (ui::RegisterForm): the starter-date
// prompt under ui::kDateFormName.
void RegisterClientForms();

}  // namespace corvinel
