/*
 * Describes the exchange record and the interface to the SOAP runtime and routes a request by its
 * provider type. Each description is built on the first call and shared by reference afterwards.
 */
#include "services/lookup/LookUpIntf.h"

#include "platform/net/Soap.h"
#include "services/lookup/LookUpWorker.h"

namespace corvinel::lookup {

namespace {
constexpr int kNotHandled = 404;
constexpr int kDataTraceProvider = 1;
}  // namespace

const net::TEnumInfo& TResponseTypeInfo() {
  static const net::TEnumInfo info{
      {TLookUpWireNames::TypeNamespace, TLookUpWireNames::ResponseType},
      {"rrError", "rrDataTraceList", "rrDataTraceLegal"}};
  return info;
}

const net::TClassInfo& TVelmorLookUpExchange::SoapClass() {
  using X = TVelmorLookUpExchange;
  // The WSDL lists its elements from these members, so one added here is published too. There the
  // first letter of the wire name picks the type: a leading "i" becomes xs:int, anything else
  // xs:string, with iResponseType as the exception.
  static const net::TClassInfo info =
      net::TClassInfo::Of<X>(TLookUpWireNames::ExchangeType, TLookUpWireNames::TypeNamespace)
          .Member("sRequestId", &X::sRequestId)
          .Member("iProviderType", &X::iProviderType)
          .Member("sProviderData", &X::sProviderData)
          .Member("sRequestData", &X::sRequestData)
          .Member("iRequestResult", &X::iRequestResult)
          .Member("sRequestResultMessage", &X::sRequestResultMessage)
          .Member("iRecordCount", &X::iRecordCount)
          .Member("sResultData", &X::sResultData)
          .Member("iResponseType", &X::iResponseType, TResponseTypeInfo())
          .Property<X, std::string>("sServiceVersion", &X::sServiceVersion, &X::SetsServiceVersion);
  return info;
}

const net::TInterfaceInfo& IVelmorLookUpInterface() {
  static const net::TInterfaceInfo info{
      "IVelmorLookUp",
      std::string("urn:") + "unVelmorLookUpIntf" + "-IVelmorLookUp",
      {"echoVelmorLookUpExchange"},
      ""};
  return info;
}

TVelmorLookUpExchange& TVelmorLookUp::echoVelmorLookUpExchange(TVelmorLookUpExchange& Value) {
  // Set before the branch, so a provider type that is not handled also answers with -1.
  Value.iRecordCount = -1;
  if (Value.iProviderType == kDataTraceProvider) RunDataTraceLookUp(Value);
  else Value.iRequestResult = kNotHandled;
  return Value;
}

}  // namespace corvinel::lookup
