// The settings Name=Value list as the service answers it, on arbitrary text over the built-in
// defaults: every name and value reads, and the list's text settles (written, read and written
// again it is the same).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/SearchManagerClient.h"
#include "platform/rtl/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static corvinel::TSearchManagerClient client;
  corvinel::rtl::TStringList list;
  client.SetDefaultSettings(list);
  list.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < list.Count(); ++i) {
    const std::string name = list.Names(i);
    list.ValueFromIndex(i);
    list.Values(name);
    list.IndexOfName(name);
  }
  const std::string text = list.Text();
  corvinel::rtl::TStringList again;
  again.SetText(text);
  if (again.Text() != text) std::abort();
  return 0;
}
