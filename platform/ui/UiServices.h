#pragma once
// The user-interface services of the controls: message boxes with the system's captions and
// buttons, the input box, the modal runner, the busy cursor and the starter-date prompt.
// Every message box and modal dialog of the system goes through ui::Ui(): the GUI installs QtUi,
// tests install ScriptedUi, which answers by objectName and records every message.
//
// Modal results and message-box results share one set of codes (mrOK = IDOK and so on).
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QDialog;

namespace corvinel {
class IUiServices;
}

namespace corvinel::ui {

// Modal results (also the results of the message boxes).
enum TModalResult : int {
  mrNone = 0,
  mrOK = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

// The kind of a message box; it gives the caption ("Warning", "Error", "Information",
// "Confirm"; mtCustom takes the application title) and the icon.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message box, as a set of flags.
enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
  mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9,
  mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// The default objectName of each kind of question.
inline constexpr const char* kMessageBoxName = "MessageBox";
inline constexpr const char* kInputBoxName = "InputBox";
inline constexpr const char* kDateFormName = "frmInputDate";

// The title of the application: the caption of ShowMessage and of mtCustom boxes.
std::string ApplicationTitle();
void SetApplicationTitle(const std::string& Title);
// The caption a message box of this type shows ("Warning", "Error", "Information", "Confirm",
// the application title).
std::string MsgDlgCaption(TMsgDlgType Type);
// The caption of one button ("&Yes", "&No", "OK", "Cancel", ...); the modal result it gives.
std::string MsgDlgButtonCaption(TMsgDlgBtn Button);
int MsgDlgButtonResult(TMsgDlgBtn Button);

// What was asked of the user: one entry per message box, input box, modal dialog or date prompt.
struct TUiMessage {
  enum class TKind { Message, Input, Modal, Date };
  TKind Kind = TKind::Message;
  std::string ObjectName;
  std::string Caption;
  std::string Text;                 // message text, input prompt, or the date group caption
  TMsgDlgType Type = TMsgDlgType::mtCustom;
  TMsgDlgButtons Buttons = mbOK;
  std::string Value;                // preset of an input box or date prompt
  int Result = mrNone;              // the answer given
  std::string Answer;               // the text typed (input, date) when Result is mrOK
};

class IUi {
 public:
  virtual ~IUi() = default;

  // A message box; returns the modal result of the button pressed (mrCancel when closed).
  // Caption empty: the caption of the type (MsgDlgCaption).
  virtual int MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                         const std::string& ObjectName = kMessageBoxName,
                         const std::string& Caption = {}) = 0;
  // The input box: Value is the preset and, only on OK, the typed text. True on OK.
  virtual bool InputQuery(const std::string& Caption, const std::string& Prompt,
                          std::string& Value, const std::string& ObjectName = kInputBoxName) = 0;
  // Shows Dialog modally (its objectName names it) and returns its modal result (the code
  // the dialog passed to done(); Rejected counts as mrCancel).
  virtual int ShowModal(QDialog& Dialog) = 0;
  // The starter-date prompt ("Save as Starter" / "Starter Date"): Date is the preset and, only
  // on OK, the typed date. True on OK.
  virtual bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                          std::string& Date) = 0;
  // The hour-glass cursor; nested calls keep it until the outermost ends.
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;

  // Short forms.
  // A box with the application title and an OK button.
  void ShowMessage(const std::string& Text, const std::string& ObjectName = kMessageBoxName);
  // Application.MessageBox: the caller's caption and buttons.
  int MessageBox(const std::string& Text, const std::string& Caption, TMsgDlgButtons Buttons,
                 TMsgDlgType Type = TMsgDlgType::mtCustom,
                 const std::string& ObjectName = kMessageBoxName);
  // The text typed on OK, else Default.
  std::string InputBox(const std::string& Caption, const std::string& Prompt,
                       const std::string& Default, const std::string& ObjectName = kInputBoxName);
};

// The process-wide UI services; never null. Until SetUi, a QtUi.
IUi& Ui();
// Installs Services (not owned); null restores the built-in QtUi.
void SetUi(IUi* Services);

// Keeps the hour-glass cursor for its lifetime (also when an exception leaves the scope).
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  IUi* Owner;
};

// The Qt implementation: QMessageBox, QInputDialog, QDialog::exec, the override cursor and the
// starter-date form (TfrmInputDate).
class QtUi : public IUi {
 public:
  int MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                 const std::string& ObjectName = kMessageBoxName,
                 const std::string& Caption = {}) override;
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                  const std::string& ObjectName = kInputBoxName) override;
  int ShowModal(QDialog& Dialog) override;
  bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                  std::string& Date) override;
  void BeginBusy() override;
  void EndBusy() override;
};

// The test responder. Answers come from a queue in the order they were scripted; a question
// takes the first answer scripted for its objectName, or else the first one scripted for "any".
// A question without an answer throws corvinel::Exception (never blocks). A box whose only
// button is OK needs no answer while AutoOK is on (the default): it is recorded and gives mrOK.
// Every question is recorded, answered or not. Thread-safe.
class ScriptedUi : public IUi {
 public:
  // How a modal dialog is answered: the action may fill the dialog's fields; it returns the
  // modal result.
  using TModalAction = std::function<int(QDialog&)>;

  // Scripts one answer; Text is the typed text of an input box or date prompt.
  void Answer(const std::string& ObjectName, int Result, const std::string& Text = {});
  void AnswerModal(const std::string& ObjectName, TModalAction Action);

  bool AutoOK = true;

  std::vector<TUiMessage> Messages() const;
  // Texts of the recorded messages, in order.
  std::vector<std::string> Texts() const;
  std::size_t MessageCount() const;
  // Answers scripted but not used yet.
  std::size_t Pending() const;
  void Clear();  // drops the messages and the pending answers

  int BusyDepth() const;     // current nesting of BeginBusy
  int BusyCount() const;     // BeginBusy calls so far

  int MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                 const std::string& ObjectName = kMessageBoxName,
                 const std::string& Caption = {}) override;
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                  const std::string& ObjectName = kInputBoxName) override;
  int ShowModal(QDialog& Dialog) override;
  bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                  std::string& Date) override;
  void BeginBusy() override;
  void EndBusy() override;

 private:
  struct TAnswer {
    std::string ObjectName;
    int Result = mrNone;
    std::string Text;
    TModalAction Modal;
  };
  // Takes the answer for ObjectName (or "any"); records Message; throws when there is none.
  TAnswer Take(TUiMessage& Message);
  // An input box or date prompt: Value takes the typed text when answered mrOK.
  bool AskText(TUiMessage& Message, std::string& Value);

  mutable std::mutex Lock;
  std::deque<TAnswer> Answers;
  std::vector<TUiMessage> Recorded;
  int Depth = 0;
  int Busy = 0;
};

// Installs a ScriptedUi for the lifetime of the scope (tests); restores the previous one.
class TScopedUi {
 public:
  explicit TScopedUi(IUi& Services);
  ~TScopedUi();
  TScopedUi(const TScopedUi&) = delete;
  TScopedUi& operator=(const TScopedUi&) = delete;

 private:
  IUi* Previous;
};

// The client's UI services (client/UiServices.h) over ui::Ui(): PromptDate, ShowMessage
// (application title, OK), ShowInformation (mtInformation, OK), ShowError (mtError, OK).
// RunOnUiThread runs the action at once on the GUI thread (or without a QApplication); from any
// other thread it queues the action to the GUI thread and waits until it has run. Should the GUI
// thread not take it up within StartTimeoutMs (for example while it waits for this very thread),
// the action is dropped and never runs, so the caller may go on safely; an action already
// running is always waited for. Exceptions of the action reach the caller.
// The process-wide instance; InstallUiServices makes it the client's default.
corvinel::IUiServices& UiServices();
void InstallUiServices();
// How long a queued RunOnUiThread action may wait to start (default 10000 ms).
void SetRunOnUiThreadTimeout(int Milliseconds);

}  // namespace corvinel::ui
