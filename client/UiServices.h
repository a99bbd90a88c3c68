#pragma once
// What the service client (and the code beside it that has no screens) asks of the user. The GUI
// layer installs its Qt implementation; a host without screens keeps the default, which answers
// Cancel and shows nothing; tests install a scripted one.
#include <functional>
#include <string>

namespace corvinel {

class IUiServices {
 public:
  virtual ~IUiServices() = default;

  // The starter-date prompt ("Save as Starter" / "Starter Date"): Date comes in as the preset
  // and goes out as the typed date, only on OK. True when the user pressed OK.
  virtual bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                          std::string& Date) = 0;
  // A plain message box with an OK button (the search time-limit notice).
  virtual void ShowMessage(const std::string& Text) = 0;
  // An information message box with an OK button (the Ping answer).
  virtual void ShowInformation(const std::string& Text) = 0;
  // An error message box with an OK button (a failed mail request).
  virtual void ShowError(const std::string& Text) = 0;
  // Runs Action on the user-interface thread and waits for it (the mail thread's error box).
  // The default runs it on the calling thread.
  virtual void RunOnUiThread(const std::function<void()>& Action) { Action(); }
};

// The process-wide UI services; never null. The default shows nothing and cancels prompts.
IUiServices& DefaultUiServices();
// Installs Services as the process-wide UI services (not owned); null restores the default.
void SetDefaultUiServices(IUiServices* Services);

}  // namespace corvinel
