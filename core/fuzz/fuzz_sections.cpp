// Feeds arbitrary text to ParseSectionsText, and arbitrary bytes as a bit map to
// FormatSectionsText. Whatever was read must format to text that reads back to the same
// masks and formats again to the same text; a crash or an out-of-bounds access is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Sections.h"

namespace {

void CheckRoundTrip(const corvinel::TSectionMasks& masks) {
  const std::string text = corvinel::FormatSectionsText(masks);
  corvinel::TSectionMasks again;
  corvinel::ParseSectionsText(text, again);
  if (!(again == masks)) std::abort();
  if (corvinel::FormatSectionsText(again) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  corvinel::TSectionMasks parsed;
  corvinel::ParseSectionsText(text, parsed);
  CheckRoundTrip(parsed);

  corvinel::TSectionMasks raw;
  std::memcpy(&raw.Sections, data, std::min(size, sizeof raw.Sections));
  CheckRoundTrip(raw);
  return 0;
}
