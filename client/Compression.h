#pragma once
// The service's compression: one zlib stream (RFC 1950) at the best level, window 15, memory
// level 8, default strategy. Bodies and answers are byte strings.
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"

namespace corvinel {

// The decompression's failure ("Error"): the answer was not one complete zlib stream. The
// answer's owner may still look at what came instead (an error page sent plain).
class EDecompressError : public Exception {
 public:
  EDecompressError() : Exception("Error") {}
};

std::string CompressString(std::string_view text);
// The inverse; the input must be exactly one complete zlib stream, else EDecompressError.
// The output grows as far as memory allows.
std::string DecompressString(std::string_view data);
// The same, bounded: false (out left empty) as soon as the output would pass maxSize bytes, so
// a small stream that inflates to gigabytes never takes more than maxSize of memory.
bool DecompressString(std::string_view data, size_t maxSize, std::string& out);

}  // namespace corvinel
