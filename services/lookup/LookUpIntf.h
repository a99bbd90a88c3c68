#pragma once
// The title-plant lookup service: its exchange record, the kind of its result, the interface
// and the class that implements it. The exchange is both the request and the answer.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/SoapTypes.h"

namespace corvinel::net {
struct TInterfaceInfo;
}  // namespace corvinel::net

namespace corvinel::lookup {

// Where the service's names stand on the wire, in one place.
struct TLookUpWireNames {
  static constexpr char TypeNamespace[] = "urn:unVelmorLookUpIntf";
  static constexpr char ExchangeType[] = "TVelmorLookUpExchange";
  static constexpr char ResponseType[] = "TResponseType";
  // The WSDL's target namespace.
  static constexpr char WSDLNamespace[] = "http://tempuri.org/";
};

enum class TResponseType { rrError, rrDataTraceList, rrDataTraceLegal };
const net::TEnumInfo& TResponseTypeInfo();

class TVelmorLookUpExchange : public net::TRemotable {
 public:
  std::string sRequestId;          // returned unchanged
  std::int32_t iProviderType = 0;  // 1: the title-plant data service, the only one handled
  std::string sProviderData;       // data packet of the server properties
  std::string sRequestData;        // passed on to the provider unchanged
  std::int32_t iRequestResult = 0;
  std::string sRequestResultMessage;
  std::int32_t iRecordCount = 0;  // the service always answers -1
  std::string sResultData;
  TResponseType iResponseType = TResponseType::rrError;

  // Always "1.3"; writing it changes nothing.
  std::string sServiceVersion() const { return "1.3"; }
  void SetsServiceVersion(const std::string&) {}

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

class IVelmorLookUp {
 public:
  virtual ~IVelmorLookUp() = default;
  // Changes Value in place and returns it.
  virtual TVelmorLookUpExchange& echoVelmorLookUpExchange(TVelmorLookUpExchange& Value) = 0;
};

// Namespace "urn:unVelmorLookUpIntf-IVelmorLookUp"; action namespace + "#" + operation.
const net::TInterfaceInfo& IVelmorLookUpInterface();

class TVelmorLookUp : public IVelmorLookUp {
 public:
  // iRecordCount := -1; provider type 1 runs the title-plant lookup, any other sets
  // iRequestResult 404 and changes nothing else.
  TVelmorLookUpExchange& echoVelmorLookUpExchange(TVelmorLookUpExchange& Value) override;
};

}  // namespace corvinel::lookup
