// Feeds arbitrary text to FromXMLString of an index record and of an index list. Parse errors
// are corvinel::Exception; anything else escaping, a crash, or a leak is a finding. Whatever
// was read must write out and settle: after one more write and read the text is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/DataObject.h"
#include "core/Index.h"
#include "platform/rtl/Exception.h"

namespace {

template <class T>
void CheckStable(const T& first) {
  T second;
  second.FromXMLString(first.ToXMLString());
  const std::string text2 = second.ToXMLString();
  T third;
  third.FromXMLString(text2);
  if (third.ToXMLString() != text2) std::abort();
}

template <class T>
void Exercise(std::string_view text) {
  T value;
  try {
    value.FromXMLString(text);
  } catch (const corvinel::Exception&) {
    return;  // not well-formed: the parser's message
  }
  CheckStable(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Exercise<corvinel::TIndex>(text);
  Exercise<corvinel::TIndexes>(text);
  return 0;
}
