// The comparison of a run with the previous one, both read from arbitrary stored texts (the
// input's two halves around its first NUL byte, or its halves): never a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/Analysis.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\0');
  const size_t skip = cut == std::string_view::npos ? 0 : 1;
  if (cut == std::string_view::npos) cut = size / 2;
  corvinel::TAnalysis analysis;
  try {
    analysis.LoadFromText(input.substr(0, cut));
    analysis.PriorAnalysis = std::string(input.substr(cut + skip));
    analysis.Changed->Compare(analysis);
  } catch (const corvinel::Exception&) {
  }
  return 0;
}
