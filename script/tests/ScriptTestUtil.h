#pragma once
// Helpers of the script tests: readable values in failure output, and one call that compiles
// and runs a script text, reporting its value or its error.
#include <ostream>
#include <string>
#include <string_view>

#include "script/Script.h"

namespace corvinel {

inline void PrintTo(const Variant& v, std::ostream* os) { *os << v.Describe(); }

}  // namespace corvinel

namespace corvinel::testing {

struct Outcome {
  enum Stage { Ok, CompileError, RunError } stage = Ok;
  Variant value;
  std::string error;
  int line = 0;  // LineIndex after a compile error
};

// Clear, Compile, Prepare, Execute("") as a rule does; `beforePrepare` registers host functions.
template <class Setup>
Outcome RunScript(TScript& script, std::string_view text, Setup&& beforePrepare) {
  Outcome out;
  script.Clear();
  try {
    script.Compile(text);
  } catch (const Exception& e) {
    out.stage = Outcome::CompileError;
    out.error = e.what();
    out.line = script.LineIndex();
    return out;
  }
  beforePrepare(script);
  try {
    script.Prepare();
    script.Execute("", out.value);
  } catch (const Exception& e) {
    out.stage = Outcome::RunError;
    out.error = e.what();
  }
  return out;
}

inline Outcome RunScript(TScript& script, std::string_view text) {
  return RunScript(script, text, [](TScript&) {});
}

}  // namespace corvinel::testing
