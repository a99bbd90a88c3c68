#pragma once
// The small progress window with a Cancel button shown while a page is recognised.
#include <QDialog>
#include <string>

class QProgressBar;
class QPushButton;

namespace corvinel {

class TfrmProgCancel : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmProgCancel(QWidget* parent = nullptr);

  QProgressBar* gagProgress;
  QPushButton* btnCancel;
  bool Cancelled = false;

  // Shown without being modal, centred on the screen.
  void ShowProgress(const std::string& Caption);
  // The gauge shows Percent (held within 0 to 100); pending window messages are processed so
  // that the window repaints and Cancel works. Returns Cancelled.
  bool SetProgress(int Percent);
  void btnCancelClick();
};

}  // namespace corvinel
