#pragma once
// One UUID and its short text: the identifier of an exception type, kept with every finding
// made from the type so that findings of two runs can be matched. The text is only ever
// compared for equality, never read back into a UUID.
#include <array>
#include <cstdint>
#include <string>

namespace corvinel {

class TUUID {
 public:
  // 16 bytes in the memory layout of a Windows GUID: a 32-bit and two 16-bit little-endian
  // numbers, then 8 bytes.
  using TBytes = std::array<uint8_t, 16>;

  TUUID() { CreateNil(); }

  // The nil UUID. Always succeeds.
  bool CreateNil();
  // A new random (version 4) UUID. False only when no random source could be read; the
  // value is then still unique within the process.
  bool CreateNew();

  // 26 characters of 0-9 and A-V, five bits each, least significant bit of byte 0 first; the
  // last character holds the final three bits (0-7). The nil UUID gives 26 zeros.
  std::string ToText() const;

  const TBytes& Bytes() const { return bytes_; }
  void SetBytes(const TBytes& bytes) { bytes_ = bytes; }

 private:
  TBytes bytes_{};
};

}  // namespace corvinel
