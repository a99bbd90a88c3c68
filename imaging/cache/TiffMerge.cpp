#include "imaging/cache/TiffMerge.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/ui/UiServices.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;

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

enum class TInput : uint8_t { NotOpened, Unreadable, Read };

// An input that cannot be opened is told apart from one that opens but cannot be read (a
// folder, an I/O error).
TInput ReadInput(const std::string& name, std::string& bytes) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TInput::NotOpened;
  ::close(fd);
  return rtl::ReadWholeFile(name, bytes) ? TInput::Read : TInput::Unreadable;
}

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
  // Nothing of an earlier merge stays, and nothing is written until an input was read: the
  // output is whole or absent, never empty (the mail then finds no attachment).
  std::error_code ignored;
  fs::remove(OutputFile, ignored);
  std::optional<rtl::TAtomicFile> out;
  try {
    uint64_t W = 0;
    std::optional<std::string> pending;
    for (const std::string& name : Files) {
      std::string bytes;
      const TInput input = ReadInput(name, bytes);
      if (input == TInput::NotOpened) continue;
      if (input == TInput::Unreadable || bytes.empty()) {
        ui::Ui().ShowMessage("Error reading.");
        continue;
      }
      if (W + bytes.size() >= (uint64_t(1) << 32)) break;  // 32-bit offsets
      if (pending) {
        if (auto field = NextIfdField(*pending); field && NextIfdField(bytes))
          Put32(*pending, *field, uint32_t(W + Get32(bytes, 4)));
        if (!out) out.emplace(OutputFile, rtl::TSync::Cache);
        out->Write(*pending);
      }
      if (W > 0) Rebase(bytes, uint32_t(W));
      W += bytes.size();
      pending = std::move(bytes);
    }
    if (!pending) return;
    if (auto field = NextIfdField(*pending)) Put32(*pending, *field, 0);
    if (!out) out.emplace(OutputFile, rtl::TSync::Cache);
    out->Write(*pending);
    out->Commit();
  } catch (const Exception&) {
    // An output that cannot be written is not reported: the mail finds no attachment.
  }
}

}  // namespace corvinel
