// A compressed answer on arbitrary bytes: inflated within a limit or refused (past the limit,
// or no complete zlib stream with EDecompressError); what inflates compresses and inflates
// back to itself, and the unbounded road agrees with the bounded one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/Compression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  std::string out;
  bool inLimit = false;
  try {
    inLimit = corvinel::DecompressString(answer, 1 << 20, out);
  } catch (const corvinel::EDecompressError&) {
    return 0;
  }
  if (!inLimit) return 0;
  if (corvinel::DecompressString(answer) != out) std::abort();
  if (corvinel::DecompressString(corvinel::CompressString(out)) != out) std::abort();
  return 0;
}
