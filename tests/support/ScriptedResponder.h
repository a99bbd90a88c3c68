#pragma once
// The scripted responder every test installs in place of the user (ui::TScopedUi). Answers come
// from a queue in the order they were scripted; a question takes the first answer scripted for
// its objectName, or else the first one scripted for "any". A question without an answer throws
// corvinel::Exception (a test never blocks on it). A box whose only button is OK needs no answer
// while AutoOK is on (the default): it is recorded and gives mrOK. Every question is recorded,
// answered or not. Thread-safe. No Qt: tests/support/ScriptedGuiResponder.h adds the answering
// of dialogs by filling their fields.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/UiServices.h"

namespace corvinel::ui {
class TUiThreadCall;
}

namespace corvinel::testing {

class TScriptedResponder : public ui::IUi {
 public:
  // How a modal form is answered: the action may fill the form; it returns the modal result.
  using TFormAction = std::function<int(ui::IModalForm&)>;

  // The thread that makes the responder stands for the user-interface thread.
  TScriptedResponder();
  ~TScriptedResponder() override;

  // Scripts one answer; Text is the typed text of an input box or date prompt.
  void Answer(const std::string& ObjectName, int Result, const std::string& Text = {});
  void AnswerForm(const std::string& ObjectName, TFormAction Action);
  // The next question of that name fails with Message, as a box that cannot be shown would.
  void Fail(const std::string& ObjectName, const std::string& Message);

  std::atomic<bool> AutoOK{true};
  // On: RunOnUiThread from another thread waits until the test's thread runs the work with
  // RunQueued (or gives up after a while: then the work never runs). Off: it runs at once.
  std::atomic<bool> QueueUiWork{false};
  // Runs one queued piece of work on the calling thread; false when none came within Wait.
  bool RunQueued(std::chrono::milliseconds Wait);

  std::vector<ui::TUiMessage> Messages() const;
  // Texts of the recorded messages, in order.
  std::vector<std::string> Texts() const;
  std::size_t MessageCount() const;
  // Answers scripted but not used yet.
  std::size_t Pending() const;
  void Clear();  // drops the messages and the pending answers

  int BusyDepth() const;  // current nesting of BeginBusy
  int BusyCount() const;  // BeginBusy calls so far
  int BeepCount() const;

  int MessageDlg(const std::string& Text, ui::TMsgDlgType Type, ui::TMsgDlgButtons Buttons,
                 const std::string& ObjectName = ui::kMessageBoxName,
                 const std::string& Caption = {}) override;
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                  const std::string& ObjectName = ui::kInputBoxName) override;
  int ShowModal(ui::IModalForm& Form) override;
  bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                  std::string& Date) override;
  void BeginBusy() override;
  void EndBusy() override;
  void Beep() override;
  void RunOnUiThread(const std::function<void()>& Action) override;

 private:
  struct TAnswer {
    std::string ObjectName;
    int Result = ui::mrNone;
    std::string Text;
    TFormAction Form;
    bool Fails = false;  // Text is the failure's message
  };
  // Takes the answer for Message's name (or "any"); when there is none, or it fails, records
  // Message and throws.
  TAnswer Take(ui::TUiMessage& Message);
  void Record(const ui::TUiMessage& Message);
  // An input box or date prompt: Value takes the typed text when answered mrOK.
  bool AskText(ui::TUiMessage& Message, std::string& Value);

  const std::thread::id UiThread;
  mutable std::mutex Lock;
  std::deque<TAnswer> Answers;
  std::vector<ui::TUiMessage> Recorded;
  int Depth = 0;
  int Busy = 0;
  int Beeps = 0;
  std::condition_variable WorkQueued;
  std::deque<std::shared_ptr<ui::TUiThreadCall>> Work;
};

}  // namespace corvinel::testing
