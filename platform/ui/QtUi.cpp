/*
 * Answers the program's prompts with Qt widgets and carries work from other threads to the GUI
 * thread. Strings pass through ToQString on the way in and FromQString on the way out, so callers
 * see only std::string and modal result codes. InstallQtUi has to run before Ui() hands out this
 * implementation; the free ShowModal goes through Ui(), so whichever implementation is installed
 * decides how a dialog is answered. The dialog methods build their widgets directly, so they
 * belong on the GUI thread.
 */
#include "platform/ui/QtUi.h"

#include <QApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/QtText.h"
#include "platform/ui/UiThreadCall.h"

namespace corvinel::ui {
namespace {

// Atomic because the waiting thread reads it while another may be setting it.
std::atomic<int> gRunTimeoutMs{10000};

// The buttons in the order a message box shows them.
constexpr TMsgDlgBtn kButtonOrder[] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                       mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

// False without an application object too, so the cursor and beep calls then do nothing.
bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

int TQtUi::MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                      const std::string& ObjectName, const std::string& Caption) {
  QMessageBox box(QApplication::activeWindow());
  box.setObjectName(ToQString(ObjectName.empty() ? kMessageBoxName : ObjectName));
  box.setWindowTitle(ToQString(Caption.empty() ? MsgDlgCaption(Type) : Caption));
  box.setText(ToQString(Text));
  // Markup in a message is shown literally instead of being rendered.
  box.setTextFormat(Qt::PlainText);
  switch (Type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
  }
  if ((Buttons & ~mbHelp) == 0) Buttons |= mbOK;  // a box always has a way out
  // Pairs each button with its modal result, since the clicked button is looked up after exec()
  // rather than taken from its return value.
  std::vector<std::pair<QAbstractButton*, int>> results;
  for (TMsgDlgBtn button : kButtonOrder) {
    if (!(Buttons & button) || button == mbHelp) continue;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    if (button == mbNo || button == mbNoToAll) role = QMessageBox::NoRole;
    if (button == mbCancel || button == mbAbort) role = QMessageBox::RejectRole;
    if (button == mbYes || button == mbYesToAll) role = QMessageBox::YesRole;
    QPushButton* push = box.addButton(ToQString(MsgDlgButtonCaption(button)), role);
    results.emplace_back(push, MsgDlgButtonResult(button));
    // OK takes the default ahead of Yes: Yes and No alone make Yes the default, while Yes with OK
    // leaves it to OK.
    if (button == mbOK || (button == mbYes && !(Buttons & mbOK))) box.setDefaultButton(push);
    if (button == mbCancel) box.setEscapeButton(push);
  }
  box.exec();
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button) return result;
  // Reached when the box closes without one of its listed buttons counting as clicked.
  return mrCancel;
}

bool TQtUi::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                       const std::string& ObjectName) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setObjectName(ToQString(ObjectName.empty() ? kInputBoxName : ObjectName));
  dialog.setWindowTitle(ToQString(Caption));
  dialog.setLabelText(ToQString(Prompt));
  dialog.setTextValue(ToQString(Value));
  // On cancel the caller's Value stays untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  Value = FromQString(dialog.textValue());
  return true;
}

int TQtUi::ShowModal(IModalForm& Form) { return Form.Execute(); }

// Qt stacks override cursors, so each call needs its own EndBusy.
void TQtUi::BeginBusy() {
  if (OnUiThread()) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TQtUi::EndBusy() {
  if (OnUiThread()) QApplication::restoreOverrideCursor();
}

void TQtUi::Beep() {
  if (OnUiThread()) QApplication::beep();
}

void TQtUi::RunOnUiThread(const std::function<void()>& Action) {
  QCoreApplication* app = QCoreApplication::instance();
  // Queueing from the GUI thread itself would make it wait for an event only it can process.
  if (!app || QThread::currentThread() == app->thread()) {
    Action();
    return;
  }
  // Shared with the queued lambda, so the call object outlives a caller that stops waiting.
  auto call = std::make_shared<TUiThreadCall>(Action);
  if (!QMetaObject::invokeMethod(
          app, [call] { call->Run(); }, Qt::QueuedConnection))
    return;
  call->Wait(std::chrono::milliseconds(gRunTimeoutMs.load()));
}

void TQtUi::ProcessEvents() {
  QCoreApplication* app = QCoreApplication::instance();
  // Clicks and keys stay queued, so the user cannot re-enter a running handler; timers and queued
  // actions still run.
  if (app && QThread::currentThread() == app->thread())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TQtUi& QtUiInstance() {
  // Built on first use and kept until exit, so the pointer given to SetUi stays valid.
  static TQtUi instance;
  return instance;
}

void InstallQtUi() { SetUi(&QtUiInstance()); }

void SetRunOnUiThreadTimeout(int Milliseconds) { gRunTimeoutMs.store(Milliseconds); }

// ---- dialogs as modal forms ----

std::string TDialogForm::Name() const { return FromQString(Dialog_.objectName()); }

std::string TDialogForm::Caption() const { return FromQString(Dialog_.windowTitle()); }

int TDialogForm::Execute() {
  int result = Dialog_.exec();
  return result == QDialog::Rejected ? mrCancel : result;
}

// Stores the code without closing the dialog.
void TDialogForm::SetResult(int Result) { Dialog_.setResult(Result); }

int ShowModal(QDialog& Dialog) {
  // The wrapper only refers to Dialog and lives for this one call.
  TDialogForm form(Dialog);
  return Ui().ShowModal(form);
}

}  // namespace corvinel::ui
