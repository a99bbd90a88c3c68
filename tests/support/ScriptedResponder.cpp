/*
 * Plays the user for code that shows prompts: a test queues answers by object name, and a prompt
 * takes one, gets its result from it and is recorded. Prompt methods build a message with Asked,
 * pass it to Take, fill in the result and call Record; a prompt that fails is recorded too. Lock
 * guards the answers, the record, the counters and the queued work, and is released before a form
 * action or queued work runs. With QueueUiWork set, work from other threads waits until RunQueued
 * is called.
 */
#include "tests/support/ScriptedResponder.h"

#include <utility>

#include "platform/rtl/Exception.h"
#include "platform/ui/UiThreadCall.h"

namespace corvinel::testing {
namespace {

using ui::TUiMessage;

// Queued user-interface work that no test runs is dropped after this long.
constexpr std::chrono::seconds kUiWorkTimeout{30};

const char* KindName(TUiMessage::TKind Kind) {
  switch (Kind) {
    case TUiMessage::TKind::Message: return "message box";
    case TUiMessage::TKind::Input: return "input box";
    case TUiMessage::TKind::Modal: return "dialog";
    case TUiMessage::TKind::Date: return "date prompt";
  }
  return "question";
}

TUiMessage Asked(TUiMessage::TKind Kind, const std::string& ObjectName, const std::string& Caption,
                 const std::string& Text) {
  TUiMessage message;
  message.Kind = Kind;
  message.ObjectName = ObjectName;
  message.Caption = Caption;
  message.Text = Text;
  message.Thread = std::this_thread::get_id();
  return message;
}

}  // namespace

// The constructing thread counts as the user-interface thread in RunOnUiThread.
TScriptedResponder::TScriptedResponder() : UiThread(std::this_thread::get_id()) {}
TScriptedResponder::~TScriptedResponder() = default;

void TScriptedResponder::Answer(const std::string& ObjectName, int Result,
                                const std::string& Text) {
  std::lock_guard lock(Lock);
  // An entry serves one prompt, so two answers for the same name serve its next two prompts in
  // order.
  Answers.push_back({ObjectName, Result, Text, {}, false});
}

void TScriptedResponder::AnswerForm(const std::string& ObjectName, TFormAction Action) {
  std::lock_guard lock(Lock);
  // mrNone only holds the place: ShowModal replaces it with what the action returns.
  Answers.push_back({ObjectName, ui::mrNone, {}, std::move(Action), false});
}

void TScriptedResponder::Fail(const std::string& ObjectName, const std::string& Message) {
  std::lock_guard lock(Lock);
  // Text carries the message of the exception that Take throws.
  Answers.push_back({ObjectName, ui::mrNone, Message, {}, true});
}

std::vector<TUiMessage> TScriptedResponder::Messages() const {
  std::lock_guard lock(Lock);
  return Recorded;
}

std::vector<std::string> TScriptedResponder::Texts() const {
  std::lock_guard lock(Lock);
  std::vector<std::string> texts;
  for (const TUiMessage& message : Recorded) texts.push_back(message.Text);
  return texts;
}

std::size_t TScriptedResponder::MessageCount() const {
  std::lock_guard lock(Lock);
  return Recorded.size();
}

std::size_t TScriptedResponder::Pending() const {
  std::lock_guard lock(Lock);
  return Answers.size();
}

// Drops answers and records only; the busy and beep counters and the queued work stay.
void TScriptedResponder::Clear() {
  std::lock_guard lock(Lock);
  Answers.clear();
  Recorded.clear();
}

int TScriptedResponder::BusyDepth() const {
  std::lock_guard lock(Lock);
  return Depth;
}

int TScriptedResponder::BusyCount() const {
  std::lock_guard lock(Lock);
  return Busy;
}

int TScriptedResponder::BeepCount() const {
  std::lock_guard lock(Lock);
  return Beeps;
}

void TScriptedResponder::Record(const TUiMessage& Message) {
  std::lock_guard lock(Lock);
  Recorded.push_back(Message);
}

// The prompt's own name is searched through the whole queue before "any": with "any" queued first
// and "Foo" second, a prompt named "Foo" takes the second entry.
TScriptedResponder::TAnswer TScriptedResponder::Take(TUiMessage& Message) {
  std::unique_lock lock(Lock);
  auto found = Answers.end();
  for (const std::string& name : {Message.ObjectName, std::string("any")}) {
    for (auto it = Answers.begin(); it != Answers.end() && found == Answers.end(); ++it)
      if (it->ObjectName == name) found = it;
    if (found != Answers.end()) break;
  }
  if (found == Answers.end()) {
    // Recorded here because the throw skips the caller's Record; pushed directly because Record
    // would take Lock again.
    Recorded.push_back(Message);
    throw Exception("ScriptedResponder: no answer scripted for the " +
                    std::string(KindName(Message.Kind)) + " \"" + Message.ObjectName + "\" (" +
                    Message.Caption + "): " + Message.Text);
  }
  // Moved out before the erase destroys the entry; a failing answer is used up as well.
  TAnswer answer = std::move(*found);
  Answers.erase(found);
  if (answer.Fails) {
    Recorded.push_back(Message);
    throw Exception(answer.Text);
  }
  return answer;
}

int TScriptedResponder::MessageDlg(const std::string& Text, ui::TMsgDlgType Type,
                                   ui::TMsgDlgButtons Buttons, const std::string& ObjectName,
                                   const std::string& Caption) {
  TUiMessage message =
      Asked(TUiMessage::TKind::Message, ObjectName.empty() ? ui::kMessageBoxName : ObjectName,
            Caption.empty() ? ui::MsgDlgCaption(Type) : Caption, Text);
  message.Type = Type;
  message.Buttons = Buttons;
  if (AutoOK && ui::OkOnly(Buttons)) {
    // Nothing to decide: such a box never takes a scripted answer meant for a question.
    message.Result = ui::mrOK;
    Record(message);
    return ui::mrOK;
  }
  TAnswer answer = Take(message);
  message.Result = answer.Result;
  Record(message);
  return answer.Result;
}

// Value changes only on mrOK. With Value "A" and an answer of text "B" but another result, the
// caller keeps "A" and gets false, while the record shows "A" as the value offered.
bool TScriptedResponder::AskText(TUiMessage& Message, std::string& Value) {
  Message.Buttons = ui::mbOKCancel;
  Message.Value = Value;
  TAnswer answer = Take(Message);
  Message.Result = answer.Result;
  if (answer.Result == ui::mrOK) {
    Message.Answer = answer.Text;
    Value = answer.Text;
  }
  Record(Message);
  return answer.Result == ui::mrOK;
}

bool TScriptedResponder::InputQuery(const std::string& Caption, const std::string& Prompt,
                                    std::string& Value, const std::string& ObjectName) {
  TUiMessage message = Asked(TUiMessage::TKind::Input,
                             ObjectName.empty() ? ui::kInputBoxName : ObjectName, Caption, Prompt);
  return AskText(message, Value);
}

bool TScriptedResponder::PromptDate(const std::string& Caption, const std::string& GroupCaption,
                                    std::string& Date) {
  TUiMessage message = Asked(TUiMessage::TKind::Date, ui::kDateFormName, Caption, GroupCaption);
  return AskText(message, Date);
}

int TScriptedResponder::ShowModal(ui::IModalForm& Form) {
  TUiMessage message = Asked(TUiMessage::TKind::Modal, Form.Name(), Form.Caption(), {});
  message.Buttons = 0;
  TAnswer answer = Take(message);
  int result = answer.Result;
  try {
    // Runs without Lock, so the action may raise prompts of its own; those are recorded before
    // this one.
    if (answer.Form) result = answer.Form(Form);
  } catch (...) {
    // Keeps the prompt in the record, without a result, when the action throws.
    Record(message);
    throw;
  }
  Form.SetResult(result);
  message.Result = result;
  Record(message);
  return result;
}

// Depth falls again in EndBusy but Busy does not: two nested begins and their ends leave Depth 0
// and Busy 2.
void TScriptedResponder::BeginBusy() {
  std::lock_guard lock(Lock);
  ++Depth;
  ++Busy;
}

void TScriptedResponder::EndBusy() {
  std::lock_guard lock(Lock);
  // An end without a begin leaves the depth at 0, not below.
  if (Depth > 0) --Depth;
}

void TScriptedResponder::Beep() {
  std::lock_guard lock(Lock);
  ++Beeps;
}

void TScriptedResponder::RunOnUiThread(const std::function<void()>& Action) {
  // On the user-interface thread the work runs at once, since queueing it there would make the
  // thread wait for itself.
  if (!QueueUiWork || std::this_thread::get_id() == UiThread) {
    Action();
    return;
  }
  // Shared by the queue and the waiting caller, so the call outlives whichever lets go first.
  auto call = std::make_shared<ui::TUiThreadCall>(Action);
  {
    std::lock_guard lock(Lock);
    Work.push_back(call);
  }
  WorkQueued.notify_all();
  call->Wait(kUiWorkTimeout);
}

bool TScriptedResponder::RunQueued(std::chrono::milliseconds Wait) {
  std::shared_ptr<ui::TUiThreadCall> call;
  {
    std::unique_lock lock(Lock);
    // The condition is checked before waiting, so work queued earlier is found even though its
    // notification has passed.
    if (!WorkQueued.wait_for(lock, Wait, [&] { return !Work.empty(); })) return false;
    call = std::move(Work.front());
    Work.pop_front();
  }
  // Runs one call, outside Lock, so that the work can use this responder without deadlock.
  call->Run();
  return true;
}

}  // namespace corvinel::testing
