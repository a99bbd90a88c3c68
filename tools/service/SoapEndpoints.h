#pragma once
// The SOAP services that the system reaches besides the search-manager service, as the service
// program plays them: where each is served, its WSDL, fixture answers and built-in answers.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/service/Service.h"

namespace corvinel::net {
struct TInterfaceInfo;
struct TSoapMessage;
}  // namespace corvinel::net

namespace corvinel::tools {

struct TSoapEndpoint {
  const net::TInterfaceInfo* Interface;
  std::string Path;         // the SOAP endpoint (POST), under any prefix
  std::string WSDLPath;     // its service description (GET), under any prefix
  std::string WSDLService;  // wsdl:service and wsdl:port names
  std::string WSDLPort;
  std::string KeyPart;  // the request part whose text picks a keyed fixture ("" for none)
};

const std::vector<TSoapEndpoint>& SoapEndpoints();

// The WSDL of an endpoint served at `endpointURL`.
std::string EndpointWSDL(const TSoapEndpoint& endpoint, const std::string& endpointURL);

// Status 500 with a fault envelope (code such as "SOAP-ENV:Server").
TServiceAnswer SoapFaultAnswer(const std::string& faultCode, const std::string& faultString);

// The answer to a request the endpoint understood (`message` is its envelope): the fixture
// DIR/OPERATION.KEY.xml or DIR/OPERATION.xml when there is one, else the built-in answer. An
// operation the endpoint does not have answers a client fault.
TServiceAnswer SoapAnswer(const TSoapEndpoint& endpoint, const net::TSoapMessage& message,
                          const std::filesystem::path& fixtures);

// The charset of a Content-Type header ("utf-8" when it names none).
std::string ContentCharset(std::string_view contentType);

}  // namespace corvinel::tools
