#include "imaging/PageReads.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/image/TiffFile.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

// A read that has done no line for this long is taken to stand still (a 2550 x 3300 G4 page
// reads about a thousand lines in it).
constexpr std::chrono::microseconds kStandingStill{250};

struct TReadStopped {};

// Decodes page 0 of File and gives its TIFF page count; throws Exception as the display's read
// would. A bilevel page goes a line at a time through one line of memory: nothing is kept.
// Watched from another thread (Left, Lines not null), the read counts its lines in Lines and
// stops with TReadStopped at its next line once Left is set.
int32_t ReadFirstPage(const fs::path& File, const std::atomic<bool>* Left = nullptr,
                      std::atomic<uint32_t>* Lines = nullptr) {
  image::TTiffPageReader reader(File, 0);
  if (reader.Bilevel()) {
    std::vector<uint8_t> line;
    reader.ReadLines([&](uint32_t y) {
      if (Left) {
        if (Left->load(std::memory_order_relaxed)) throw TReadStopped();
        Lines->store(y + 1, std::memory_order_relaxed);
      }
      if (line.empty()) line.resize((size_t(reader.Info().Width) + 7) / 8);
      return line.data();
    });
  } else {
    reader.Read();
  }
  return reader.PageCount();
}

}  // namespace

TPageReads::TPageReads(bool Aside) {
  if (!Aside) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
  }
}

TPageReads::~TPageReads() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    left_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TPageReads::Start(const std::string& File) noexcept {
  {
    const std::lock_guard lock(mutex_);
    if (!thread_.joinable() || state_ != kIdle) return;
    file_ = File;
    state_ = kQueued;
  }
  changed_.notify_all();
}

int32_t TPageReads::Pages(const fs::path& File) {
  {
    std::unique_lock lock(mutex_);
    // A read not begun while the usage event went out will not begin soon either.
    for (uint32_t seen = UINT32_MAX; state_ == kReading;) {
      const uint32_t lines = lines_.load(std::memory_order_relaxed);
      if (lines == seen) break;
      seen = lines;
      changed_.wait_for(lock, kStandingStill);
    }
    if (state_ == kDone) {
      state_ = kIdle;
      if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
      return pages_;
    }
    Leave();
  }
  return ReadFirstPage(File);
}

void TPageReads::Drop() noexcept {
  const std::lock_guard lock(mutex_);
  if (state_ == kDone) {
    state_ = kIdle;
    error_ = nullptr;
  }
  Leave();
}

bool TPageReads::Done() {
  const std::lock_guard lock(mutex_);
  return state_ == kDone;
}

// A read queued or under way is left; mutex_ held.
void TPageReads::Leave() {
  if (state_ == kQueued || state_ == kReading) left_ = true;
}

void TPageReads::Run() {
#ifdef SCHED_IDLE
  const sched_param idle{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);  // best effort
#endif
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stop_ || state_ == kQueued; });
    if (stop_) return;
    state_ = kReading;
    lines_ = 0;
    const fs::path file = file_;
    lock.unlock();
    int32_t pages = 0;
    std::exception_ptr error;
    try {
      if (!left_) pages = ReadFirstPage(file, &left_, &lines_);
    } catch (const TReadStopped&) {
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (left_) {
      state_ = kIdle;
      left_ = false;
    } else {
      pages_ = pages;
      error_ = error;
      state_ = kDone;
      changed_.notify_all();
    }
  }
}

}  // namespace corvinel
