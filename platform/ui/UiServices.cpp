#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <utility>

#include "client/UiServices.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/DateForm.h"
#include "platform/ui/QtText.h"

namespace corvinel::ui {
namespace {

std::mutex gTitleLock;
std::string gTitle;
std::atomic<IUi*> gUi{nullptr};
std::atomic<int> gRunTimeoutMs{10000};

QtUi& BuiltInUi() {
  static QtUi instance;
  return instance;
}

// The buttons in the order a message box shows them.
constexpr TMsgDlgBtn kButtonOrder[] = {mbYes,   mbNo,     mbOK,    mbCancel,
                                       mbAbort, mbRetry,  mbIgnore, mbAll,
                                       mbNoToAll, mbYesToAll, mbHelp};

bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

const char* KindName(TUiMessage::TKind Kind) {
  switch (Kind) {
    case TUiMessage::TKind::Message: return "message box";
    case TUiMessage::TKind::Input: return "input box";
    case TUiMessage::TKind::Modal: return "dialog";
    case TUiMessage::TKind::Date: return "date prompt";
  }
  return "question";
}

}  // namespace

// ---- captions ----

std::string ApplicationTitle() {
  std::lock_guard lock(gTitleLock);
  return gTitle;
}

void SetApplicationTitle(const std::string& Title) {
  std::lock_guard lock(gTitleLock);
  gTitle = Title;
}

std::string MsgDlgCaption(TMsgDlgType Type) {
  switch (Type) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    case TMsgDlgType::mtCustom: break;
  }
  return ApplicationTitle();
}

std::string MsgDlgButtonCaption(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes: return "&Yes";
    case mbNo: return "&No";
    case mbOK: return "OK";
    case mbCancel: return "Cancel";
    case mbAbort: return "&Abort";
    case mbRetry: return "&Retry";
    case mbIgnore: return "&Ignore";
    case mbAll: return "&All";
    case mbNoToAll: return "N&o to All";
    case mbYesToAll: return "Yes to &All";
    case mbHelp: return "&Help";
  }
  return {};
}

int MsgDlgButtonResult(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOK;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
  }
  return mrNone;
}

// ---- short forms ----

void IUi::ShowMessage(const std::string& Text, const std::string& ObjectName) {
  MessageDlg(Text, TMsgDlgType::mtCustom, mbOK, ObjectName, ApplicationTitle());
}

int IUi::MessageBox(const std::string& Text, const std::string& Caption, TMsgDlgButtons Buttons,
                    TMsgDlgType Type, const std::string& ObjectName) {
  return MessageDlg(Text, Type, Buttons, ObjectName, Caption);
}

std::string IUi::InputBox(const std::string& Caption, const std::string& Prompt,
                          const std::string& Default, const std::string& ObjectName) {
  std::string value = Default;
  return InputQuery(Caption, Prompt, value, ObjectName) ? value : Default;
}

IUi& Ui() {
  IUi* installed = gUi.load();
  return installed ? *installed : BuiltInUi();
}

void SetUi(IUi* Services) { gUi.store(Services); }

TBusyCursor::TBusyCursor() : Owner(&Ui()) { Owner->BeginBusy(); }
TBusyCursor::~TBusyCursor() { Owner->EndBusy(); }

TScopedUi::TScopedUi(IUi& Services) : Previous(gUi.load()) { SetUi(&Services); }
TScopedUi::~TScopedUi() { SetUi(Previous); }

// ---- QtUi ----

int QtUi::MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                     const std::string& ObjectName, const std::string& Caption) {
  QMessageBox box(QApplication::activeWindow());
  box.setObjectName(ToQString(ObjectName.empty() ? kMessageBoxName : ObjectName));
  box.setWindowTitle(ToQString(Caption.empty() ? MsgDlgCaption(Type) : Caption));
  box.setText(ToQString(Text));
  box.setTextFormat(Qt::PlainText);
  switch (Type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
  }
  if ((Buttons & ~mbHelp) == 0) Buttons |= mbOK;  // a box always has a way out
  std::vector<std::pair<QAbstractButton*, int>> results;
  for (TMsgDlgBtn button : kButtonOrder) {
    if (!(Buttons & button) || button == mbHelp) continue;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    if (button == mbNo || button == mbNoToAll) role = QMessageBox::NoRole;
    if (button == mbCancel || button == mbAbort) role = QMessageBox::RejectRole;
    if (button == mbYes || button == mbYesToAll) role = QMessageBox::YesRole;
    QPushButton* push = box.addButton(ToQString(MsgDlgButtonCaption(button)), role);
    results.emplace_back(push, MsgDlgButtonResult(button));
    if (button == mbOK || (button == mbYes && !(Buttons & mbOK))) box.setDefaultButton(push);
    if (button == mbCancel) box.setEscapeButton(push);
  }
  box.exec();
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button) return result;
  return mrCancel;
}

bool QtUi::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                      const std::string& ObjectName) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setObjectName(ToQString(ObjectName.empty() ? kInputBoxName : ObjectName));
  dialog.setWindowTitle(ToQString(Caption));
  dialog.setLabelText(ToQString(Prompt));
  dialog.setTextValue(ToQString(Value));
  if (dialog.exec() != QDialog::Accepted) return false;
  Value = FromQString(dialog.textValue());
  return true;
}

int QtUi::ShowModal(QDialog& Dialog) {
  int result = Dialog.exec();
  return result == QDialog::Rejected ? mrCancel : result;
}

bool QtUi::PromptDate(const std::string& Caption, const std::string& GroupCaption,
                      std::string& Date) {
  TfrmInputDate form(QApplication::activeWindow());
  form.Prepare(Caption, GroupCaption, Date);
  if (ShowModal(form) != mrOK) return false;
  Date = form.DateText();
  return true;
}

void QtUi::BeginBusy() {
  if (OnUiThread()) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUi::EndBusy() {
  if (OnUiThread()) QApplication::restoreOverrideCursor();
}

// ---- ScriptedUi ----

void ScriptedUi::Answer(const std::string& ObjectName, int Result, const std::string& Text) {
  std::lock_guard lock(Lock);
  Answers.push_back({ObjectName, Result, Text, {}});
}

void ScriptedUi::AnswerModal(const std::string& ObjectName, TModalAction Action) {
  std::lock_guard lock(Lock);
  Answers.push_back({ObjectName, mrNone, {}, std::move(Action)});
}

std::vector<TUiMessage> ScriptedUi::Messages() const {
  std::lock_guard lock(Lock);
  return Recorded;
}

std::vector<std::string> ScriptedUi::Texts() const {
  std::lock_guard lock(Lock);
  std::vector<std::string> texts;
  for (const TUiMessage& message : Recorded) texts.push_back(message.Text);
  return texts;
}

std::size_t ScriptedUi::MessageCount() const {
  std::lock_guard lock(Lock);
  return Recorded.size();
}

std::size_t ScriptedUi::Pending() const {
  std::lock_guard lock(Lock);
  return Answers.size();
}

void ScriptedUi::Clear() {
  std::lock_guard lock(Lock);
  Answers.clear();
  Recorded.clear();
}

int ScriptedUi::BusyDepth() const {
  std::lock_guard lock(Lock);
  return Depth;
}

int ScriptedUi::BusyCount() const {
  std::lock_guard lock(Lock);
  return Busy;
}

ScriptedUi::TAnswer ScriptedUi::Take(TUiMessage& Message) {
  std::lock_guard lock(Lock);
  auto found = Answers.end();
  for (auto it = Answers.begin(); it != Answers.end(); ++it) {
    if (it->ObjectName == Message.ObjectName) {
      found = it;
      break;
    }
  }
  if (found == Answers.end()) {
    for (auto it = Answers.begin(); it != Answers.end(); ++it) {
      if (it->ObjectName == "any") {
        found = it;
        break;
      }
    }
  }
  if (found == Answers.end()) {
    Recorded.push_back(Message);
    throw Exception("ScriptedUi: no answer scripted for the " +
                    std::string(KindName(Message.Kind)) + " \"" + Message.ObjectName +
                    "\" (" + Message.Caption + "): " + Message.Text);
  }
  TAnswer answer = std::move(*found);
  Answers.erase(found);
  return answer;
}

int ScriptedUi::MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                           const std::string& ObjectName, const std::string& Caption) {
  TUiMessage message;
  message.Kind = TUiMessage::TKind::Message;
  message.ObjectName = ObjectName.empty() ? kMessageBoxName : ObjectName;
  message.Caption = Caption.empty() ? MsgDlgCaption(Type) : Caption;
  message.Text = Text;
  message.Type = Type;
  message.Buttons = Buttons;
  if (AutoOK && (Buttons & ~mbHelp) == mbOK) {
    // Nothing to decide: such a box never takes a scripted answer meant for a question.
    message.Result = mrOK;
    std::lock_guard lock(Lock);
    Recorded.push_back(message);
    return mrOK;
  }
  TAnswer answer = Take(message);
  message.Result = answer.Result;
  std::lock_guard lock(Lock);
  Recorded.push_back(message);
  return answer.Result;
}

bool ScriptedUi::AskText(TUiMessage& message, std::string& Value) {
  message.Buttons = mbOKCancel;
  message.Value = Value;
  TAnswer answer = Take(message);
  message.Result = answer.Result;
  if (answer.Result == mrOK) {
    message.Answer = answer.Text;
    Value = answer.Text;
  }
  std::lock_guard lock(Lock);
  Recorded.push_back(message);
  return answer.Result == mrOK;
}

bool ScriptedUi::InputQuery(const std::string& Caption, const std::string& Prompt,
                            std::string& Value, const std::string& ObjectName) {
  TUiMessage message;
  message.Kind = TUiMessage::TKind::Input;
  message.ObjectName = ObjectName.empty() ? kInputBoxName : ObjectName;
  message.Caption = Caption;
  message.Text = Prompt;
  return AskText(message, Value);
}

int ScriptedUi::ShowModal(QDialog& Dialog) {
  TUiMessage message;
  message.Kind = TUiMessage::TKind::Modal;
  message.ObjectName = FromQString(Dialog.objectName());
  message.Caption = FromQString(Dialog.windowTitle());
  message.Buttons = 0;
  TAnswer answer = Take(message);
  int result = answer.Result;
  try {
    if (answer.Modal) result = answer.Modal(Dialog);
  } catch (...) {
    std::lock_guard lock(Lock);
    Recorded.push_back(message);
    throw;
  }
  Dialog.setResult(result);
  message.Result = result;
  std::lock_guard lock(Lock);
  Recorded.push_back(message);
  return result;
}

bool ScriptedUi::PromptDate(const std::string& Caption, const std::string& GroupCaption,
                            std::string& Date) {
  TUiMessage message;
  message.Kind = TUiMessage::TKind::Date;
  message.ObjectName = kDateFormName;
  message.Caption = Caption;
  message.Text = GroupCaption;
  return AskText(message, Date);
}

void ScriptedUi::BeginBusy() {
  std::lock_guard lock(Lock);
  ++Depth;
  ++Busy;
}

void ScriptedUi::EndBusy() {
  std::lock_guard lock(Lock);
  if (Depth > 0) --Depth;
}

// ---- the client's UI services ----

namespace {

class TQtUiServices final : public corvinel::IUiServices {
 public:
  bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                  std::string& Date) override {
    return Ui().PromptDate(Caption, GroupCaption, Date);
  }
  void ShowMessage(const std::string& Text) override { Ui().ShowMessage(Text); }
  void ShowInformation(const std::string& Text) override {
    Ui().MessageDlg(Text, TMsgDlgType::mtInformation, mbOK);
  }
  void ShowError(const std::string& Text) override {
    Ui().MessageDlg(Text, TMsgDlgType::mtError, mbOK);
  }

  void RunOnUiThread(const std::function<void()>& Action) override {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
      Action();
      return;
    }
    enum class TState { Waiting, Running, Done, Dropped };
    struct TCall {
      std::mutex Lock;
      std::condition_variable Changed;
      TState State = TState::Waiting;
      std::exception_ptr Error;
    };
    auto call = std::make_shared<TCall>();
    std::function<void()> action = Action;
    bool posted = QMetaObject::invokeMethod(
        app,
        [call, action] {
          {
            std::lock_guard lock(call->Lock);
            if (call->State != TState::Waiting) return;  // the caller gave up
            call->State = TState::Running;
          }
          try {
            action();
          } catch (...) {
            call->Error = std::current_exception();
          }
          {
            std::lock_guard lock(call->Lock);
            call->State = TState::Done;
          }
          call->Changed.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) return;
    std::unique_lock lock(call->Lock);
    auto started = [&] { return call->State != TState::Waiting; };
    if (!call->Changed.wait_for(lock, std::chrono::milliseconds(gRunTimeoutMs.load()), started)) {
      call->State = TState::Dropped;
      return;
    }
    call->Changed.wait(lock, [&] { return call->State == TState::Done; });
    if (call->Error) std::rethrow_exception(call->Error);
  }
};

TQtUiServices& Services() {
  static TQtUiServices instance;
  return instance;
}

}  // namespace

corvinel::IUiServices& UiServices() { return Services(); }

void InstallUiServices() { corvinel::SetDefaultUiServices(&Services()); }

void SetRunOnUiThreadTimeout(int Milliseconds) { gRunTimeoutMs.store(Milliseconds); }

}  // namespace corvinel::ui
