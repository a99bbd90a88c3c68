#pragma once
// UI services for tests: answers prompts from a queue and records every message shown.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/UiServices.h"

namespace corvinel::testing {

class ScriptedUi final : public IUiServices {
 public:
  struct Shown {
    std::string Kind;  // "prompt", "message", "information", "error"
    std::string Text;  // the message, or the prompt's captions and preset "caption|group|date"
  };

  // The next PromptDate answers OK with Date (an empty optional: Cancel).
  void QueueDate(std::optional<std::string> date) {
    std::lock_guard lock(mutex_);
    dates_.push_back(std::move(date));
  }

  bool PromptDate(const std::string& Caption, const std::string& GroupCaption,
                  std::string& Date) override {
    std::lock_guard lock(mutex_);
    shown_.push_back({"prompt", Caption + "|" + GroupCaption + "|" + Date});
    // An unscripted prompt is cancelled, as a user who closes the box would.
    if (dates_.empty()) return false;
    std::optional<std::string> answer = std::move(dates_.front());
    dates_.pop_front();
    if (!answer) return false;
    Date = *answer;
    return true;
  }
  void ShowMessage(const std::string& Text) override { Record("message", Text); }
  void ShowInformation(const std::string& Text) override { Record("information", Text); }
  void ShowError(const std::string& Text) override { Record("error", Text); }

  std::vector<Shown> Messages() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  size_t PendingAnswers() const {
    std::lock_guard lock(mutex_);
    return dates_.size();
  }

 private:
  void Record(const char* kind, const std::string& text) {
    std::lock_guard lock(mutex_);
    shown_.push_back({kind, text});
  }

  mutable std::mutex mutex_;
  std::deque<std::optional<std::string>> dates_;
  std::vector<Shown> shown_;
};

}  // namespace corvinel::testing
