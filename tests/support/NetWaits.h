#pragma once
// Shorter network waits for the life of a test: a silent server costs a second, not half a
// minute. Restores the waits it found.
#include <chrono>

#include "platform/net/Http.h"

namespace corvinel::testing {

class TShortNetWaits {
 public:
  explicit TShortNetWaits(std::chrono::milliseconds stall = std::chrono::milliseconds(1000))
      : saved_(net::DefaultTimeouts()) {
    net::SetDefaultTimeouts({std::chrono::milliseconds(2000), stall});
  }
  ~TShortNetWaits() { net::SetDefaultTimeouts(saved_); }
  TShortNetWaits(const TShortNetWaits&) = delete;
  TShortNetWaits& operator=(const TShortNetWaits&) = delete;

 private:
  net::THttpTimeouts saved_;
};

}  // namespace corvinel::testing
