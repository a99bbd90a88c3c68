#pragma once
// The data collector: the "DataRequest" document that asks it for a report, its exchange
// record and remote interface, and the proxy factory.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/SoapTypes.h"
#include "platform/xml/DataBinding.h"

namespace corvinel::net {
class THTTPRIO;
struct TInterfaceInfo;
}  // namespace corvinel::net

namespace corvinel {

// ---- The "DataRequest" document ----

class TXMLSRequestParameter;

// The root element: attributes sRequestType, iCountyFIPS, iStateFIPS, and one
// "sRequestParameter" item per parameter, in the order added.
class TXMLDataRequest : public xml::TXMLNodeCollection {
 public:
  void AfterConstruction() override;

  std::u16string Get_sRequestType();
  // Throws EConvertError when the attribute holds no number.
  std::int32_t Get_iCountyFIPS();
  std::int32_t Get_iStateFIPS();
  std::shared_ptr<TXMLSRequestParameter> Get_sRequestParameter(int index);
  void Set_sRequestType(std::u16string_view value);
  void Set_iCountyFIPS(std::int32_t value);
  void Set_iStateFIPS(std::int32_t value);
  std::shared_ptr<TXMLSRequestParameter> Add();
  std::shared_ptr<TXMLSRequestParameter> Insert(int index);
};

// One named parameter; its value is the element's text (SetNodeValue), which the caller
// form-encodes first.
class TXMLSRequestParameter : public xml::TXMLNode {
 public:
  std::u16string Get_sName();
  void Set_sName(std::u16string_view value);
};

using IXMLDataRequest = TXMLDataRequest;
using IXMLSRequestParameter = TXMLSRequestParameter;

// A new document, XML version "1.0", with its root "DataRequest" bound. Any handle keeps the
// document alive.
std::shared_ptr<IXMLDataRequest> NewDataRequest();

// ---- The service ----

// Request and answer of getData; iRequestResult 200 means sResultData holds the report,
// anything else that sRequestResultMessage says why not.
class TVelmorDataExchange : public net::TRemotable {
 public:
  std::u16string sRequestId;
  std::u16string sRequestData;
  std::int32_t iRequestResult = 0;
  std::u16string sRequestResultMessage;
  std::u16string sResultData;
  std::u16string sServiceVersion;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// Failures of a call: net::ETransportError, net::ESoapFault, net::ESoapHttpError, or
// Exception for an answer that is no SOAP envelope (platform/net/Soap.h).
class IVelmorDataCollector {
 public:
  virtual ~IVelmorDataCollector() = default;
  // The request is not changed; the answer is a new record (none when the answer holds none).
  virtual std::unique_ptr<TVelmorDataExchange> getData(const TVelmorDataExchange& Request) = 0;
};

const net::TInterfaceInfo& IVelmorDataCollectorInterface();

// The default addresses: a collector on the local machine, port 8081.
std::string DataCollectorDefaultAddress();
std::string DataCollectorDefaultWSDLAddress();

// A proxy of the collector: an empty address takes the default (the WSDL one with UseWSDL, then
// service "IVelmorDataCollectorservice", port "IVelmorDataCollectorPort"); without a remote
// interface object a new one is made. Contacts nothing.
std::shared_ptr<IVelmorDataCollector> CreateDataCollectorProxy(
    bool UseWSDL, const std::string& Addr, std::shared_ptr<net::THTTPRIO> HTTPRIO = nullptr);

}  // namespace corvinel
