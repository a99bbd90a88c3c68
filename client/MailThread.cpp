// SendMail and the mail thread.
#include "client/MailThread.h"

#include <atomic>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "client/Connection.h"
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/UiServices.h"

namespace corvinel {
namespace {

// Set while the library unloads: a thread that fails then has no user interface to show the
// error on, and the unloading thread is the one waiting for it.
std::atomic<bool> gUnloading{false};

struct TRunningMail {
  const TSearchManagerClient* origin = nullptr;
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

class TMailThreadList {
 public:
  ~TMailThreadList() {
    gUnloading = true;
    Wait(nullptr);
  }

  void Start(std::unique_ptr<TClientMailThread> mail, const TSearchManagerClient* origin) {
    ReapFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    TRunningMail entry;
    entry.origin = origin;
    entry.done = done;
    try {
      // The thread owns its request and client and frees them when its work ends.
      entry.thread = std::thread([mail = std::move(mail), done]() mutable {
        mail->Execute();
        mail.reset();
        done->store(true);
      });
    } catch (const std::system_error& e) {
      throw Exception(std::string("The mail could not be started: ") + e.what());
    }
    std::lock_guard lock(mutex_);
    running_.push_back(std::move(entry));
  }

  void Wait(const TSearchManagerClient* origin) {
    std::list<TRunningMail> mine;
    {
      std::lock_guard lock(mutex_);
      const std::thread::id self = std::this_thread::get_id();
      for (auto it = running_.begin(); it != running_.end();) {
        auto next = std::next(it);
        if ((origin == nullptr || it->origin == origin) && it->thread.get_id() != self)
          mine.splice(mine.end(), running_, it);
        it = next;
      }
    }
    for (TRunningMail& m : mine) m.thread.join();
  }

 private:
  void ReapFinished() {
    std::list<TRunningMail> finished;
    {
      std::lock_guard lock(mutex_);
      for (auto it = running_.begin(); it != running_.end();) {
        auto next = std::next(it);
        if (it->done->load()) finished.splice(finished.end(), running_, it);
        it = next;
      }
    }
    for (TRunningMail& m : finished) m.thread.join();  // already past its work
  }

  std::mutex mutex_;
  std::list<TRunningMail> running_;
};

TMailThreadList& MailThreads() {
  static TMailThreadList list;
  return list;
}

}  // namespace

TClientMailThread::TClientMailThread()
    : MailResults(std::make_unique<TMailResults>(nullptr)),
      Client(std::make_unique<TSearchManagerClient>()) {}

// The request goes first, then the client.
TClientMailThread::~TClientMailThread() {
  MailResults.reset();
  Client.reset();
}

void TClientMailThread::SetMailRequest(const TMailResults& Request) {
  MailResults->Assign(Request);
}

void TClientMailThread::CopyConnection(const TSearchManagerClient& Source) {
  TConnection::MailCopyOf(Source).ApplyTo(*Client);
}

void TClientMailThread::Execute() {
  try {
    std::string answer;
    Client->SendRequest(acMail, MailResults->ToXMLString(), answer, true);
    MailResults->FromXMLString(answer);
    Client->StampAndLogEvents(MailResults->SearchSet().Events());
  } catch (const Exception& e) {
    ErrorMessage = e.Message();
    if (gUnloading) return;
    try {
      Client->UiServices().RunOnUiThread([this] { ShowError(); });
    } catch (...) {
      // The error box itself failed: nothing is left to tell.
    }
  } catch (...) {
    // Failures of any other kind end the mail without a message.
  }
}

void TClientMailThread::ShowError() { Client->UiServices().ShowError(ErrorMessage); }

void StartMailThread(std::unique_ptr<TClientMailThread> Thread,
                     const TSearchManagerClient* Origin) {
  MailThreads().Start(std::move(Thread), Origin);
}

void WaitForMailThreads(const TSearchManagerClient* Origin) { MailThreads().Wait(Origin); }

void TSearchManagerClient::SendMail(const TMailResults& MailResults) {
  auto thread = std::make_unique<TClientMailThread>();
  thread->SetMailRequest(MailResults);
  thread->CopyConnection(*this);
  StartMailThread(std::move(thread), this);
}

}  // namespace corvinel
