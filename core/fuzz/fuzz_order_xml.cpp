// The order, search-set and layout XML on arbitrary text: read, write, read, write, read,
// write. Parse errors are corvinel::Exception; the second and third writes must be equal (the
// first may differ: a reader rule may change what it reads).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"

namespace {

template <class T>
void Exercise(std::string_view text) {
  T first;
  try {
    first.FromXMLString(text);
  } catch (const corvinel::Exception&) {
    return;
  }
  T second;
  second.FromXMLString(first.ToXMLString());
  const std::string text2 = second.ToXMLString();
  T third;
  third.FromXMLString(text2);
  if (third.ToXMLString() != text2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Exercise<corvinel::TOrder>(text);
  Exercise<corvinel::TSearchSet>(text);
  Exercise<corvinel::TLayout>(text);
  return 0;
}
