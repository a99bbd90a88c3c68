// The Host header a caller sends, as the lookup program takes it into the address it publishes:
// a header taken is a plain address (no markup, quotes or spaces), and the WSDL made with it
// names exactly that address.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/lookup/LookUpModule.h"
#include "tools/lookup/LookUpServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string host(reinterpret_cast<const char*>(data), size);
  if (!corvinel::tools::ValidHostHeader(host)) return 0;
  for (const char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(".-:[]", c)) std::abort();
  if (host.find('\0') != std::string::npos) std::abort();
  const std::string wsdl = corvinel::lookup::LookUpModule().WSDL("http://" + host);
  if (wsdl.find("<soap:address location=\"http://" + host + "/soap/IVelmorLookUp\"/>") ==
      std::string::npos)
    std::abort();
  return 0;
}
