// Feeds arbitrary text to the streamed reader (the plain reader first, libxml2 from the start
// when it gives up) and to the tree's reader: both give the same elements and attributes, or
// refuse the text with the same message. Any difference aborts: a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Stream.h"
#include "platform/xml/tests/StreamEvents.h"

using namespace corvinel::xml;
using namespace corvinel::xml::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string streamed;
  try {
    streamed = StreamEvents(text);
  } catch (const corvinel::Exception& e) {
    streamed = std::string("refused: ") + e.what();
  }
  std::string tree;
  try {
    tree = TreeEvents(text);
  } catch (const corvinel::Exception& e) {
    tree = std::string("refused: ") + e.what();
  }
  if (streamed != tree) std::abort();
  return 0;
}
