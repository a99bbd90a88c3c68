#pragma once
// The read (decode) of a downloaded page before it enters the page cache, made as the display
// reads the page, on the fetch's thread or aside on a thread of its own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace corvinel {

// Reads downloaded pages on a thread of its own, each started as soon as the client has the
// page file whole, so that it runs while the client sends the page's usage event. The thread
// runs at idle priority, so that it never holds up the exchanges with the service: it reads on
// processor time nothing else wants. When the result is wanted, the fetch waits for the read
// while it moves on; a read not begun yet or standing still (every processor busy) is left (it
// stops at its next line) and made again on the fetch's own thread. One thread serves the whole
// fetch and sleeps between pages (a thread made per page costs more than the read). A read
// shares nothing with the fetch: it opens the file itself and keeps nothing.
class TPageReads {
 public:
  // Without Aside (or a thread to be had) every page is read by Pages, on the caller's thread.
  explicit TPageReads(bool Aside);
  ~TPageReads();
  TPageReads(const TPageReads&) = delete;
  TPageReads& operator=(const TPageReads&) = delete;

  // Starts the read of File aside. Nothing starts while a read left earlier has not stopped
  // yet: Pages reads the page then.
  void Start(const std::string& File) noexcept;
  // File's first page decoded as the display reads it: its file's TIFF page count, or the
  // display's failure (Exception). The started read's outcome, or the read made now when none
  // was started or the one started stood still.
  int32_t Pages(const std::filesystem::path& File);
  // Forgets a started read, so that its file may go.
  void Drop() noexcept;
  // A started read is done and its outcome not taken yet.
  bool Done();

 private:
  enum TState : uint8_t { kIdle, kQueued, kReading, kDone };
  void Leave();
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  TState state_ = kIdle;
  bool stop_ = false;
  std::atomic<bool> left_{false};      // the read under way is no longer wanted
  std::atomic<uint32_t> lines_{0};     // the lines it has read
  std::filesystem::path file_;
  int32_t pages_ = 0;
  std::exception_ptr error_;
  std::thread thread_;  // last: starts when the rest is made
};

}  // namespace corvinel
