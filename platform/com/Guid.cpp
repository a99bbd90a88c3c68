/*
 * Converts class and interface ids between their 128-bit form and the braced registry text.
 * Parsing checks the length and punctuation first, then reads each hex group at a fixed offset,
 * which is why the digit reader has no bounds check of its own. Formatting writes the same layout
 * back in upper case, so its output parses to an equal id.
 */
#include "platform/com/Guid.h"

#include "platform/com/Status.h"

namespace corvinel::com {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false when one is not a hex digit.
bool ReadHex(std::string_view text, std::size_t pos, int digits, std::uint32_t& value) {
  // The caller must ensure pos + digits lies within text and ask for at most 8 digits, the most
  // that 32 bits hold. "1F" gives 1, then 1 * 16 + 15 = 31.
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = HexDigit(text[pos + i]);
    if (d < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return true;
}

constexpr Guid Platform(std::uint32_t data1) {
  return Guid{data1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

}  // namespace

const Guid IID_IUnknown = Platform(0x00000000);
const Guid IID_IDispatch = Platform(0x00020400);
const Guid IID_IClassFactory = Platform(0x00000001);
const Guid CLSID_PSDispatch = Platform(0x00020420);

std::optional<Guid> Guid::TryParse(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-') {
    return std::nullopt;
  }
  Guid g;
  std::uint32_t v = 0;
  if (!ReadHex(text, 1, 8, v)) return std::nullopt;
  g.Data1 = v;
  if (!ReadHex(text, 10, 4, v)) return std::nullopt;
  g.Data2 = static_cast<std::uint16_t>(v);
  if (!ReadHex(text, 15, 4, v)) return std::nullopt;
  g.Data3 = static_cast<std::uint16_t>(v);
  // Offsets of the eight byte pairs; the step from 22 to 25 skips the dash at 24.
  static constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytePos[i], 2, v)) return std::nullopt;
    g.Data4[i] = static_cast<std::uint8_t>(v);
  }
  return g;
}

Guid Guid::Parse(std::string_view text) {
  if (auto g = TryParse(text)) return *g;
  throw EOleError(CO_E_CLASSSTRING, StatusText(CO_E_CLASSSTRING));
}

std::string Guid::ToString() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "{";
  auto put = [&](std::uint32_t v, int digits) {
    // Highest digit first, with leading zeros kept: four digits use shifts 12, 8, 4 and 0.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
  };
  put(Data1, 8);
  out += '-';
  put(Data2, 4);
  out += '-';
  put(Data3, 4);
  out += '-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2) out += '-';
    put(Data4[i], 2);
  }
  out += '}';
  return out;
}

}  // namespace corvinel::com
