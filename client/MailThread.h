#pragma once
// A results mail travels on a thread of its own with a private client, so that the user
// interface does not wait for the mail service. SendMail starts one thread per mail and returns
// at once; a failure is shown once in an error box on the user-interface thread.
//
// The threads are kept in a process-wide list so that none outlives what it uses:
// WaitForMailThreads joins them (all, or those one client started), and the list joins every
// thread still running when the library is unloaded.
#include <memory>
#include <string>

namespace corvinel {

class TMailResults;
class TSearchManagerClient;

class TClientMailThread {
 public:
  TClientMailThread();  // suspended: nothing runs until SendMail starts it
  ~TClientMailThread();
  TClientMailThread(const TClientMailThread&) = delete;
  TClientMailThread& operator=(const TClientMailThread&) = delete;

  // Copies the request (the record copy), so the caller may free or change its own at once.
  void SetMailRequest(const TMailResults& Request);
  // Copies the compression switch, LinkURI, HomeURI, County, UserID and UserName (and the UI
  // services the source asks); nothing else, so the MAIL URL carries no order or company.
  void CopyConnection(const TSearchManagerClient& Source);
  // On the mail thread: MAIL to the link address, the answer read back into MailResults, its
  // search set's events stamped and logged. A failure of the general kind is shown by ShowError
  // on the user-interface thread; any other failure ends the thread silently.
  void Execute();
  void ShowError();

  std::string ErrorMessage;
  std::unique_ptr<TMailResults> MailResults;
  std::unique_ptr<TSearchManagerClient> Client;
};

// Starts Thread on a thread of its own; Origin is the client that sent the mail.
void StartMailThread(std::unique_ptr<TClientMailThread> Thread, const TSearchManagerClient* Origin);

// Waits until the mail threads that Origin started have ended (all mail threads when Origin is
// null). A mail thread never waits for itself.
void WaitForMailThreads(const TSearchManagerClient* Origin = nullptr);

}  // namespace corvinel
