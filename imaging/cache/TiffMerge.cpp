#include "imaging/cache/TiffMerge.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/ui/UiServices.h"

namespace corvinel {
namespace {

uint16_t Get16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
uint32_t Get32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) |
         (uint32_t(uint8_t(b[at + 2])) << 16) | (uint32_t(uint8_t(b[at + 3])) << 24);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
bool Fits(const std::string& b, uint64_t at, uint64_t size) { return at + size <= b.size(); }

// Sizes of the field types the merge knows (BYTE, ASCII, SHORT, LONG, RATIONAL); 0 for others.
uint32_t TypeSize(uint16_t type) {
  switch (type) {
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    default: return 0;
  }
}

constexpr uint16_t kStripOffsets = 273;

// The offset of the first IFD's next-IFD field, when the first IFD lies inside the bytes.
std::optional<size_t> NextIfdField(const std::string& b) {
  if (b.size() < 8 || b[0] != 'I' || b[1] != 'I') return std::nullopt;
  const uint32_t ifd = Get32(b, 4);
  if (!Fits(b, ifd, 2)) return std::nullopt;
  const uint64_t field = uint64_t(ifd) + 2 + 12ull * Get16(b, ifd);
  if (!Fits(b, field, 4)) return std::nullopt;
  return size_t(field);
}

// Moves the first IFD's offsets by W: every out-of-line value's offset, and the strip offsets
// (in line or out of line). Entries of unknown types, or values outside the bytes, stay.
void Rebase(std::string& b, uint32_t W) {
  if (!NextIfdField(b)) return;
  const uint32_t ifd = Get32(b, 4);
  const uint16_t count = Get16(b, ifd);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = size_t(ifd) + 2 + 12 * i;
    const uint16_t tag = Get16(b, entry);
    const uint16_t type = Get16(b, entry + 2);
    const uint32_t n = Get32(b, entry + 4);
    const uint32_t size = TypeSize(type);
    if (size == 0) continue;
    const uint64_t bytes = uint64_t(size) * n;
    if (bytes > 4) {
      const uint32_t at = Get32(b, entry + 8);
      if (!Fits(b, at, bytes)) continue;
      if (tag == kStripOffsets && type == 4)
        for (uint32_t k = 0; k < n; ++k) Put32(b, at + 4 * k, Get32(b, at + 4 * k) + W);
      Put32(b, entry + 8, at + W);
    } else if (tag == kStripOffsets && type == 4) {
      Put32(b, entry + 8, Get32(b, entry + 8) + W);
    }
  }
}

}  // namespace

void TMergeTiff::Merge() {
  std::ofstream out(OutputFile, std::ios::binary | std::ios::trunc);
  if (!out) return;  // the mail then finds no attachment
  uint64_t W = 0;
  std::optional<std::string> pending;
  for (const std::string& name : Files) {
    std::ifstream in(name, std::ios::binary);
    if (!in) continue;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.empty()) {
      ui::Ui().ShowMessage("Error reading.");
      continue;
    }
    if (W + bytes.size() >= (uint64_t(1) << 32)) break;  // 32-bit offsets
    if (pending) {
      if (auto field = NextIfdField(*pending); field && NextIfdField(bytes))
        Put32(*pending, *field, uint32_t(W + Get32(bytes, 4)));
      out.write(pending->data(), std::streamsize(pending->size()));
    }
    if (W > 0) Rebase(bytes, uint32_t(W));
    W += bytes.size();
    pending = std::move(bytes);
  }
  if (pending) {
    if (auto field = NextIfdField(*pending)) Put32(*pending, *field, 0);
    out.write(pending->data(), std::streamsize(pending->size()));
  }
}

}  // namespace corvinel
