#include "analysis/Uuids.h"

#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace corvinel {

namespace {

// Last resort when the kernel gives no random bytes: a counter and the clock, mixed, so that
// two identifiers of one process still differ.
void FallbackBytes(TUUID::TBytes& bytes) {
  static std::atomic<uint64_t> counter{0};
  auto mix = [](uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
  };
  const uint64_t now =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const uint64_t a = mix(now ^ reinterpret_cast<uintptr_t>(&bytes));
  const uint64_t b = mix(a ^ counter.fetch_add(1));
  std::memcpy(bytes.data(), &a, 8);
  std::memcpy(bytes.data() + 8, &b, 8);
}

bool RandomBytes(TUUID::TBytes& bytes) {
  size_t filled = 0;
  for (int tries = 0; filled < bytes.size() && tries < 8; ++tries) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n > 0) filled += static_cast<size_t>(n);
  }
  return filled == bytes.size();
}

}  // namespace

bool TUUID::CreateNil() {
  bytes_.fill(0);
  return true;
}

bool TUUID::CreateNew() {
  CreateNil();
  const bool ok = RandomBytes(bytes_);
  if (!ok) FallbackBytes(bytes_);
  // Version 4 in the high nibble of the third number (little-endian: byte 7), variant 10xx.
  bytes_[7] = static_cast<uint8_t>((bytes_[7] & 0x0F) | 0x40);
  bytes_[8] = static_cast<uint8_t>((bytes_[8] & 0x3F) | 0x80);
  return ok;
}

std::string TUUID::ToText() const {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string text;
  text.reserve(26);
  int group = 0;
  for (int i = 0; i < 128; ++i) {
    if (bytes_[static_cast<size_t>(i / 8)] & (1u << (i % 8))) group += 1 << (i % 5);
    if (i % 5 == 4 || i == 127) {
      text += kDigits[group];
      group = 0;
    }
  }
  return text;
}

}  // namespace corvinel
