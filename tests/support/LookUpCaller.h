#pragma once
// A caller of the title-plant lookup service through our SOAP layer, for tests and benchmarks.
#include <memory>
#include <string>

#include "platform/net/Soap.h"
#include "services/lookup/LookUpIntf.h"

namespace corvinel::testing {

class TLookUpCaller : private net::TSoapProxy {
 public:
  explicit TLookUpCaller(const std::string& url)
      : net::TSoapProxy(Rio(url), lookup::IVelmorLookUpInterface()) {}
  std::unique_ptr<lookup::TVelmorLookUpExchange> Echo(
      const lookup::TVelmorLookUpExchange& value) const {
    net::TSoapParts in;
    in.Add("Value", value);
    return Invoke("echoVelmorLookUpExchange", in)
        .ReturnAs<std::unique_ptr<lookup::TVelmorLookUpExchange>>();
  }

 private:
  static std::shared_ptr<net::THTTPRIO> Rio(const std::string& url) {
    auto rio = std::make_shared<net::THTTPRIO>();
    rio->URL = url;
    return rio;
  }
};

}  // namespace corvinel::testing
