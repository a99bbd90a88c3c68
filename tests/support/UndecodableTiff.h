#pragma once
// A whole TIFF file whose pixels no reader can decode: the compression of its first directory
// set to an unknown scheme. For the tests of pages that arrive or lie in the cache damaged.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvinel::testing {

inline uint16_t TiffGet16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// B is a little-endian ("II") TIFF file.
inline std::string Undecodable(std::string b) {
  EXPECT_EQ(b.substr(0, 2), "II");
  const size_t ifd = TiffGet16(b, 4) | size_t(TiffGet16(b, 6)) << 16;
  for (size_t i = 0, n = TiffGet16(b, ifd); i < n; ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    if (TiffGet16(b, entry) == 259) {
      b[entry + 8] = char(0xB7);  // 34999
      b[entry + 9] = char(0x88);
      return b;
    }
  }
  ADD_FAILURE() << "no compression tag";
  return b;
}

}  // namespace corvinel::testing
