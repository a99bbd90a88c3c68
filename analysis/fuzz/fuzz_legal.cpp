// The legal-description parser on arbitrary text (two legals: the input's halves): every text
// gives its numbers, and the match of two legals stays between 0 and 100.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/ParseLegal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  corvinel::TLegalParser parser;
  parser.Parse(input.substr(0, size / 2));
  const int32_t match = parser.MatchPercent(input.substr(size / 2));
  if (match < 0 || match > 100) std::abort();
  return 0;
}
