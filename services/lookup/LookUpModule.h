#pragma once
// The lookup service's web module: the SOAP dispatcher ("soap*"), the WSDL and HTML publisher
// ("wsdl*", and the default action "/"), the remote interface object through which the worker
// calls the title-plant data service, the transformation of list answers and the worker's
// data sets. A host hands it its HTTP requests; lookups share the one instance of the process
// (LookUpModule()) and its data sets, so the host lets one lookup run at a time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/Soap.h"
#include "services/lookup/ClientDataSet.h"

namespace corvinel::lookup {

// A lookup that runs out of its limits ends with this result code.
inline constexpr int kLookUpTimedOut = 504;
// The most lots one ascending lot range gives.
inline constexpr int kMaxLotRange = 10000;

// What one lookup may take of the data service: each call, all calls together, the number of
// answer parts, the size of one answer.
struct TLookUpLimits {
  std::chrono::milliseconds ConnectTimeout{15000};
  std::chrono::milliseconds CallTimeout{60000};
  std::chrono::milliseconds TotalTime{300000};
  int MaxParts = 1000;
  std::int64_t MaxAnswerSize = std::int64_t{64} << 20;
};

struct TWebRequest {
  std::string Method;    // "GET", "POST"
  std::string PathInfo;  // the path below the module, starting with "/"
  std::string Body;
  std::string SoapAction;   // the header as sent
  std::string ContentType;  // the header as sent
  std::string BaseURL;      // where the module is served, e.g. "http://127.0.0.1:8080"
  std::chrono::steady_clock::time_point Received{};
};

struct TWebResponse {
  int Status = 200;
  std::string ContentType;
  std::string Body;
};

class TwdmVelmorLookUp {
 public:
  TwdmVelmorLookUp();

  // "soap*": the SOAP dispatcher; "wsdl*": the WSDL of IVelmorLookUp ("/wsdl/IVelmorLookUp")
  // or the listing of the services; any other path: the default action, the listing.
  TWebResponse HandleRequest(const TWebRequest& request) const;
  std::string WSDL(const std::string& baseURL) const;
  std::string ServiceListing(const std::string& baseURL) const;

  net::TSoapDispatcher HTTPSoapDispatcherVelmorLookUp;
  std::shared_ptr<net::THTTPRIO> rioDataTrace;
  // The transformation of list answers: "DataTraceLookUpToDp.xtr" in the program's folder.
  std::filesystem::path XMLTransformDataTraceList;
  TClientDataSet dtsServerProperties;
  TClientDataSet dtsResultLegal;
  TLookUpLimits Limits;
  // The data-service addresses (AD) a lookup may call, as callers send them; empty: any.
  std::vector<std::string> AllowedAddresses;
};

// The process-wide module, made on first use and kept.
TwdmVelmorLookUp& LookUpModule();

// Applies the transformation file to a list answer; its output is the data packet.
std::string TransformDataTraceList(const TwdmVelmorLookUp& module, std::u16string_view answer);

}  // namespace corvinel::lookup
