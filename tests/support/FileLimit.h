#pragma once
// A disk that fills up, for one scope: no file of this process may grow past a number of bytes.
// A write past it fails with EFBIG ("File too large") instead of raising SIGXFSZ.
#include <sys/resource.h>

#include <csignal>

namespace corvinel::testing {

class TFileLimit {
 public:
  explicit TFileLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  TFileLimit(const TFileLimit&) = delete;
  TFileLimit& operator=(const TFileLimit&) = delete;

 private:
  void (*oldHandler_)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_{};
};

}  // namespace corvinel::testing
