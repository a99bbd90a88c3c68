#pragma once
#include <stdexcept>
#include <string>

namespace corvinel {

// The one general failure: carries the system's English message exactly.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A text that does not convert to a number or a date.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace corvinel
