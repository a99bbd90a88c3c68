// Hostile SOAP messages: reading, typed conversion and dispatching may refuse them with
// corvinel::Exception, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/net/Soap.h"
#include "platform/net/tests/SampleTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    corvinel::net::TSoapMessage message = corvinel::net::ReadEnvelope(text);
    auto m = message.Parts.ReturnAs<std::unique_ptr<corvinel::testing::Matches>>();
    auto x = message.Parts.Get<std::unique_ptr<corvinel::testing::TExchange>>("Value");
    auto list = message.Parts.ReturnAs<std::unique_ptr<corvinel::testing::SdnMatch>>(
        corvinel::testing::kArrayOfSdnMatch);
    (void)m;
    (void)x;
    (void)list;
  } catch (const corvinel::Exception&) {
  }
  static const corvinel::net::TSoapDispatcher dispatcher = [] {
    corvinel::net::TSoapDispatcher d;
    const static corvinel::net::TInterfaceInfo intf{"Fuzz", corvinel::testing::kNs, {"Echo"}, ""};
    d.Add(intf, "Echo", [](const corvinel::net::TSoapRequest& req) { return req.Parts; });
    return d;
  }();
  dispatcher.Dispatch(text, "\"\"");  // answers a fault for anything it cannot read
  return 0;
}
