#pragma once
// How the service programs run until they are told to stop: SIGINT and SIGTERM are blocked
// before the server threads start (they inherit the mask), so only Wait() receives them.
#include <csignal>
#include <pthread.h>

namespace corvinel::tools {

class TStopSignals {
 public:
  TStopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }
  void Wait() const {
    int received = 0;
    sigwait(&set_, &received);
  }

 private:
  sigset_t set_;
};

}  // namespace corvinel::tools
