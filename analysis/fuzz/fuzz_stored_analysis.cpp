// The stored analysis text (SADATALOAD) on arbitrary text: read or refused with a
// corvinel::Exception; what was read writes out and settles (the second and third writes are
// equal).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/Analysis.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using corvinel::TAnalysis;
  TAnalysis first;
  try {
    first.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const corvinel::Exception&) {
    return 0;
  }
  TAnalysis second;
  second.LoadFromText(first.SaveToText());
  const std::string text2 = second.SaveToText();
  TAnalysis third;
  third.LoadFromText(text2);
  if (third.SaveToText() != text2) std::abort();
  return 0;
}
