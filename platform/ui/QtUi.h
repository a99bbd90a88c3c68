#pragma once
// The Qt side of the prompt interface (platform/ui/UiServices.h): QMessageBox, QInputDialog,
// QDialog::exec, the override cursor and the GUI thread's event queue. GUI code shows its own
// dialogs with ui::ShowModal(Dialog), so that a responder installed by a test answers them.
#include <QDialog>
#include <functional>
#include <string>

#include "platform/ui/UiServices.h"

namespace corvinel::ui {

class TQtUi : public IUi {
 public:
  int MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                 const std::string& ObjectName = kMessageBoxName,
                 const std::string& Caption = {}) override;
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                  const std::string& ObjectName = kInputBoxName) override;
  int ShowModal(IModalForm& Form) override;
  void BeginBusy() override;
  void EndBusy() override;
  void Beep() override;
  // Runs the action at once on the GUI thread (or without a QApplication); from any other
  // thread it queues the action to the GUI thread and waits until it has run. Should the GUI
  // thread not take it up within the time-out (SetRunOnUiThreadTimeout; for example while it
  // waits for this very thread), the action is dropped and never runs, so the caller may go on
  // safely; an action already running is always waited for. Exceptions of the action reach the
  // caller.
  void RunOnUiThread(const std::function<void()>& Action) override;
  void ProcessEvents() override;
};

// The process's TQtUi; InstallQtUi makes it the installed one (ui::Ui()).
TQtUi& QtUiInstance();
void InstallQtUi();
// How long a queued RunOnUiThread action may wait to start (default 10000 ms).
void SetRunOnUiThreadTimeout(int Milliseconds);

// A dialog as a modal form: its objectName and window title; Execute runs exec().
class TDialogForm : public IModalForm {
 public:
  explicit TDialogForm(QDialog& Dialog) : Dialog_(Dialog) {}
  QDialog& Dialog() const { return Dialog_; }
  std::string Name() const override;
  std::string Caption() const override;
  int Execute() override;  // the code passed to done(); Rejected counts as mrCancel
  void SetResult(int Result) override;

 private:
  QDialog& Dialog_;
};

// Shows Dialog modally through ui::Ui() and returns its modal result.
int ShowModal(QDialog& Dialog);

}  // namespace corvinel::ui
