#include "platform/ui/UiServices.h"

#include "platform/ui/UiThreadCall.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace corvinel::ui {
namespace {

std::mutex gTitleLock;
std::string gTitle;
std::atomic<IUi*> gUi{nullptr};

std::mutex gFormsLock;
// Callers must hold gFormsLock. The function-local static is built on first use, so a registration
// made during static initialisation elsewhere finds a live map.
std::map<std::string, TFormRunner>& Forms() {
  static std::map<std::string, TFormRunner> forms;
  return forms;
}

THeadlessUi& Headless() {
  static THeadlessUi instance;
  return instance;
}

}  // namespace

// ---- captions ----

std::string ApplicationTitle() {
  // The lock covers the copy into the return value, so a concurrent SetApplicationTitle cannot
  // change the string halfway.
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
    // Help decides nothing, so it maps to mrNone rather than to an answer.
    case mbHelp: return mrNone;
  }
  return mrNone;
}

// Masks Help out before comparing: mbOK | mbHelp is 4 | 1024, which leaves 4 and gives true;
// mbOKCancel is 12 and gives false, as does an empty set.
bool OkOnly(TMsgDlgButtons Buttons) { return (Buttons & ~mbHelp) == mbOK; }

// ---- forms by name ----

void RegisterForm(const std::string& Name, TFormRunner Runner) {
  std::lock_guard lock(gFormsLock);
  if (Runner) Forms()[Name] = std::move(Runner);
  else Forms().erase(Name);
}

int IUi::ShowForm(const std::string& Name, TFormFields& Fields) {
  TFormRunner runner;
  {
    std::lock_guard lock(gFormsLock);
    auto found = Forms().find(Name);
    if (found == Forms().end()) return mrCancel;
    runner = found->second;  // a copy: the form may run for long, and register others
  }
  // Runs with gFormsLock released; a runner that called RegisterForm or ShowForm under this
  // non-recursive mutex would deadlock.
  return runner(*this, Fields);
}

bool IUi::PromptDate(const std::string& Caption, const std::string& GroupCaption,
                     std::string& Date) {
  // The form works on copies, so Date keeps its preset unless the result is mrOK.
  TFormFields fields{{"Caption", Caption}, {"GroupCaption", GroupCaption}, {"Date", Date}};
  if (ShowForm(kDateFormName, fields) != mrOK) return false;
  Date = fields["Date"];
  return true;
}

// ---- short forms ----

void IUi::ShowMessage(const std::string& Text, const std::string& ObjectName) {
  MessageDlg(Text, TMsgDlgType::mtCustom, mbOK, ObjectName, ApplicationTitle());
}

void IUi::ShowInformation(const std::string& Text) {
  MessageDlg(Text, TMsgDlgType::mtInformation, mbOK);
}

void IUi::ShowError(const std::string& Text) { MessageDlg(Text, TMsgDlgType::mtError, mbOK); }

void IUi::ShowText(const std::string& Caption, const std::string& Text) {
  MessageDlg(Text, TMsgDlgType::mtCustom, mbOK, kTextWindowName, Caption);
}

int IUi::MessageBox(const std::string& Text, const std::string& Caption, TMsgDlgButtons Buttons,
                    TMsgDlgType Type, const std::string& ObjectName) {
  return MessageDlg(Text, Type, Buttons, ObjectName, Caption);
}

std::string IUi::InputBox(const std::string& Caption, const std::string& Prompt,
                          const std::string& Default, const std::string& ObjectName) {
  std::string value = Default;
  // Returns Default itself on cancel, whatever InputQuery may have left in value.
  return InputQuery(Caption, Prompt, value, ObjectName) ? value : Default;
}

// ---- the headless answers ----

int THeadlessUi::MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons, const std::string&,
                            const std::string&) {
  return mrCancel;
}

bool THeadlessUi::InputQuery(const std::string&, const std::string&, std::string&,
                             const std::string&) {
  return false;
}

int THeadlessUi::ShowModal(IModalForm&) { return mrCancel; }

// Overridden so that no registered form runner is even called.
bool THeadlessUi::PromptDate(const std::string&, const std::string&, std::string&) { return false; }

// ---- the process-wide instance ----

IUi& Ui() {
  // Loaded once, so the null test and the dereference see the same pointer even if SetUi runs in
  // between.
  IUi* installed = gUi.load();
  return installed ? *installed : Headless();
}

void SetUi(IUi* Services) { gUi.store(Services); }

// Keeps the instance that began the busy state, so EndBusy reaches the same one after a SetUi in
// between.
TBusyCursor::TBusyCursor() : Owner(&Ui()) { Owner->BeginBusy(); }
TBusyCursor::~TBusyCursor() { Owner->EndBusy(); }

// Saves the raw pointer, not Ui(), so null comes back as null. Nested scopes must end in reverse
// order.
TScopedUi::TScopedUi(IUi& Services) : Previous(gUi.load()) { SetUi(&Services); }
TScopedUi::~TScopedUi() { SetUi(Previous); }

// ---- work handed to the user-interface thread ----

void TUiThreadCall::Run() {
  {
    std::lock_guard lock(Lock_);
    // Claiming the action and giving up on it both happen under Lock_, so exactly one wins.
    if (State_ != TState::Waiting) return;  // the caller gave up
    State_ = TState::Running;
  }
  try {
    Action_();
  } catch (...) {
    // Stored before State_ becomes Done under the lock, so a waiter that sees Done also sees the
    // error.
    Error_ = std::current_exception();
  }
  {
    std::lock_guard lock(Lock_);
    State_ = TState::Done;
  }
  Changed_.notify_all();
}

void TUiThreadCall::Wait(std::chrono::milliseconds StartTimeout) {
  std::unique_lock lock(Lock_);
  // The timeout limits only the start. With 100 ms, an action begun at 90 ms and lasting 5 s is
  // found Running when the time is up, and the wait below then has no limit.
  if (!Changed_.wait_for(lock, StartTimeout, [&] { return State_ != TState::Waiting; })) {
    State_ = TState::Dropped;
    return;
  }
  Changed_.wait(lock, [&] { return State_ == TState::Done; });
  if (Error_) std::rethrow_exception(Error_);
}

// ---- the guard of every user action ----

void ShowException(const std::exception& E) {
  Ui().MessageBox(E.what(), ApplicationTitle(), mbOK, TMsgDlgType::mtError);
}

void ShowCurrentException() noexcept {
  try {
    try {
      // Rethrows the exception being handled to learn its type; with none in flight this would
      // terminate the process.
      throw;
    } catch (const std::exception& e) {
      ShowException(e);
    } catch (...) {
      Ui().MessageBox("An unexpected error ended the action.", ApplicationTitle(), mbOK,
                      TMsgDlgType::mtError);
    }
  } catch (...) {
    // The box itself failed (no screen left): the action still ends here.
  }
}

}  // namespace corvinel::ui
