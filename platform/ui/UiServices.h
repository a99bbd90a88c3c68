#pragma once
// What the system asks the user: message boxes with the system's captions and buttons, the input
// box, the starter-date prompt, modal forms, the busy cursor, the beep, and work that must run on
// the user-interface thread. Every subsystem asks through ui::Ui(); this part has no Qt, so core,
// client and analysis link it without a GUI. The GUI installs TQtUi (platform/ui/QtUi.h); a host
// without screens keeps the headless default, which shows nothing and answers Cancel; tests
// install the scripted responder of tests/support, which answers by objectName.
//
// Modal results and message-box results share one set of codes (mrOK = IDOK and so on).
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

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
inline constexpr const char* kTextWindowName = "frmMessage";

// The title of the application: the caption of ShowMessage and of mtCustom boxes.
std::string ApplicationTitle();
void SetApplicationTitle(const std::string& Title);
// The caption a message box of this type shows ("Warning", "Error", "Information", "Confirm",
// the application title).
std::string MsgDlgCaption(TMsgDlgType Type);
// The caption of one button ("&Yes", "&No", "OK", "Cancel", ...); the modal result it gives.
std::string MsgDlgButtonCaption(TMsgDlgBtn Button);
int MsgDlgButtonResult(TMsgDlgBtn Button);
// True when a box with these buttons has nothing to decide (OK alone, Help aside).
bool OkOnly(TMsgDlgButtons Buttons);

// What was asked of the user: one entry per message box, input box, modal form or date prompt.
struct TUiMessage {
  enum class TKind { Message, Input, Modal, Date };
  TKind Kind = TKind::Message;
  std::string ObjectName;
  std::string Caption;
  std::string Text;  // message text, input prompt, or the date group caption
  TMsgDlgType Type = TMsgDlgType::mtCustom;
  TMsgDlgButtons Buttons = mbOK;
  std::string Value;       // preset of an input box or date prompt
  int Result = mrNone;     // the answer given
  std::string Answer;      // the text typed (input, date) when Result is mrOK
  std::thread::id Thread;  // the thread that asked
};

// A modal form as the prompt interface sees it. GUI code wraps its dialogs in one
// (ui::ShowModal(QDialog&) in platform/ui/QtUi.h); a responder answers it by its Name.
class IModalForm {
 public:
  virtual ~IModalForm() = default;
  virtual std::string Name() const = 0;  // the form's objectName
  virtual std::string Caption() const = 0;
  // Runs the form modally; the code it closed with (mrCancel when simply closed).
  virtual int Execute() = 0;
  // Gives the form a result without running it (the answer of a responder).
  virtual void SetResult(int Result) = 0;
};

// The fields a form shown by name is filled from and gives back (the date prompt: "Caption",
// "GroupCaption", "Date").
using TFormFields = std::map<std::string, std::string>;
class IUi;
// Shows one named form: fills it from Fields, runs it through Ui.ShowModal (so that a responder
// answers it), writes back what the user typed; returns the modal result.
using TFormRunner = std::function<int(IUi& Ui, TFormFields& Fields)>;
// The GUI target of the subsystem that owns a form registers it by its objectName; an empty
// runner removes it.
void RegisterForm(const std::string& Name, TFormRunner Runner);

class IUi {
 public:
  virtual ~IUi() = default;

  // A message box; returns the modal result of the button pressed (mrCancel when closed).
  // Caption empty: the caption of the type (MsgDlgCaption).
  virtual int MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                         const std::string& ObjectName = kMessageBoxName,
                         const std::string& Caption = {}) = 0;
  // The input box: Value is the preset and, only on OK, the typed text. True on OK.
  virtual bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                          const std::string& ObjectName = kInputBoxName) = 0;
  // Shows Form modally and returns its modal result.
  virtual int ShowModal(IModalForm& Form) = 0;
  // The starter-date prompt ("Save as Starter" / "Starter Date"): Date is the preset and, only
  // on OK, the typed date. True on OK. By default it shows the form registered as
  // kDateFormName (no such form: Cancel).
  virtual bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                          std::string& Date);
  // The hour-glass cursor; nested calls keep it until the outermost ends.
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  // The warning sound.
  virtual void Beep() {}
  // Runs Action on the user-interface thread and waits for it (the mail thread's error box).
  // By default, and on the user-interface thread, it runs at once. An implementation with a
  // real user-interface thread may drop an action that could not start in time (see TQtUi);
  // exceptions of the action reach the caller.
  virtual void RunOnUiThread(const std::function<void()>& Action) { Action(); }
  // Lets the user-interface thread paint and run its queued work while a long call on it
  // waits for something else (a scanner); the user's input waits until the call is done, so
  // nothing the call relies on goes away meanwhile. On any other thread, and by default, nothing.
  virtual void ProcessEvents() {}

  // Short forms.
  // A box with the application title and an OK button.
  void ShowMessage(const std::string& Text, const std::string& ObjectName = kMessageBoxName);
  // An information box with an OK button (the Ping answer).
  void ShowInformation(const std::string& Text);
  // An error box with an OK button (a failed mail request).
  void ShowError(const std::string& Text);
  // A longer text under its own caption, with an OK button.
  void ShowText(const std::string& Caption, const std::string& Text);
  // Application.MessageBox: the caller's caption and buttons.
  int MessageBox(const std::string& Text, const std::string& Caption, TMsgDlgButtons Buttons,
                 TMsgDlgType Type = TMsgDlgType::mtCustom,
                 const std::string& ObjectName = kMessageBoxName);
  // The text typed on OK, else Default.
  std::string InputBox(const std::string& Caption, const std::string& Prompt,
                       const std::string& Default, const std::string& ObjectName = kInputBoxName);
  // Shows the form registered under Name (RegisterForm) with Fields; mrCancel when there is none.
  int ShowForm(const std::string& Name, TFormFields& Fields);
};

// What a host without screens answers: shows nothing, cancels every question and form (without
// running it), runs user-interface work at once.
class THeadlessUi : public IUi {
 public:
  int MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                 const std::string& ObjectName = kMessageBoxName,
                 const std::string& Caption = {}) override;
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value,
                  const std::string& ObjectName = kInputBoxName) override;
  int ShowModal(IModalForm& Form) override;
  bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                  std::string& Date) override;
  void BeginBusy() override {}
  void EndBusy() override {}
};

// The process-wide UI services; never null. Until SetUi, the headless one.
IUi& Ui();
// Installs Services (not owned); null restores the headless one.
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

// Installs Services for the lifetime of the scope (tests); restores the previous one.
class TScopedUi {
 public:
  explicit TScopedUi(IUi& Services);
  ~TScopedUi();
  TScopedUi(const TScopedUi&) = delete;
  TScopedUi& operator=(const TScopedUi&) = delete;

 private:
  IUi* Previous;
};

// ---- the guard of every user action ----

// Shows an exception that left a user action: its message in a message box under the
// application title.
void ShowException(const std::exception& E);
// Shows the exception being handled (inside a catch block); never throws.
void ShowCurrentException() noexcept;

// Runs a user action (a menu item, a button, a tree, grid or list event, a timer): an exception
// that leaves it is shown and goes no further, so the window and its unsaved work live on.
template <class F>
void Guard(F&& Action) noexcept {
  try {
    std::forward<F>(Action)();
  } catch (...) {
    ShowCurrentException();
  }
}

namespace detail {
template <class F, class Tuple, std::size_t... I>
void CallDroppingLast(F& Fn, Tuple&& Args, std::index_sequence<I...>);

// Calls Fn with as many of the leading arguments as it takes, as a signal connection does.
template <class F, class... A>
void CallWithLeading(F& Fn, A&&... Args) {
  if constexpr (std::is_invocable_v<F&, A...>) {
    std::invoke(Fn, std::forward<A>(Args)...);
  } else {
    static_assert(sizeof...(A) > 0, "the handler takes none of the arguments given");
    if constexpr (sizeof...(A) > 0)
      CallDroppingLast(Fn, std::forward_as_tuple(std::forward<A>(Args)...),
                       std::make_index_sequence<sizeof...(A) - 1>{});
  }
}

template <class F, class Tuple, std::size_t... I>
void CallDroppingLast(F& Fn, Tuple&& Args, std::index_sequence<I...>) {
  CallWithLeading(Fn, std::get<I>(std::forward<Tuple>(Args))...);
}
}  // namespace detail

// Handler run under Guard, for signal connections and event callbacks. It takes as many of the
// leading arguments as it wants.
template <class F>
auto Guarded(F Handler) {
  return [handler = std::move(Handler)](auto&&... Args) {
    Guard([&] { detail::CallWithLeading(handler, std::forward<decltype(Args)>(Args)...); });
  };
}

}  // namespace corvinel::ui
