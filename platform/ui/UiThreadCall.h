#pragma once
// An action handed from a worker thread to the user-interface thread. The caller waits until
// the action has started; should it not start within the time-out (the user-interface thread
// may be waiting for this very caller), the caller gives up and the action never runs. An
// action that started is always waited for; its exception reaches the caller.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace corvinel::ui {

class TUiThreadCall {
 public:
  explicit TUiThreadCall(std::function<void()> Action) : Action_(std::move(Action)) {}

  // On the user-interface thread: runs the action unless the caller gave up.
  void Run();
  // In the caller: waits as described above.
  void Wait(std::chrono::milliseconds StartTimeout);

 private:
  enum class TState { Waiting, Running, Done, Dropped };
  std::function<void()> Action_;
  std::mutex Lock_;
  std::condition_variable Changed_;
  TState State_ = TState::Waiting;
  std::exception_ptr Error_;
};

}  // namespace corvinel::ui
