/*
 * Maps the "DataRequest" XML element to typed accessors and calls the collector's SOAP method
 * getData through a proxy. The accessors hold no values themselves; they work directly on the XML
 * node. CreateDataCollectorProxy combines the caller's choices with the defaults and gives the
 * proxy its remote interface object; getData then packs the record, sends it and turns the answer
 * into a new one.
 */
#include "services/DataCollector.h"

#include "platform/net/Soap.h"

namespace corvinel {

namespace {

constexpr char kDataCollectorHost[] = "http://localhost:8081";
constexpr char kDataCollectorPath[] = "/VelmorDataCollector_EXE.VelmorDataCollector";
// The strings in IVelmorDataCollectorInterface begin with this same text but spell it out, so a
// change here has to be repeated there.
constexpr char kTypeNs[] = "urn:unVelmorDataCollectorIntf";

// Private inheritance keeps the SOAP base out of callers' reach; they get the proxy as an
// IVelmorDataCollector.
class TDataCollectorProxy : public IVelmorDataCollector, private net::TSoapProxy {
 public:
  explicit TDataCollectorProxy(std::shared_ptr<net::THTTPRIO> rio)
      : net::TSoapProxy(std::move(rio), IVelmorDataCollectorInterface()) {}

  std::unique_ptr<TVelmorDataExchange> getData(const TVelmorDataExchange& Request) override {
    net::TSoapParts in;
    in.Add("Request", Request);
    return Invoke("getData", in).ReturnAs<std::unique_ptr<TVelmorDataExchange>>();
  }
};

}  // namespace

// ---- The "DataRequest" document ----

void TXMLDataRequest::AfterConstruction() {
  RegisterChildNode<TXMLSRequestParameter>("sRequestParameter");
  // Names the child elements that count as items, which Add, Insert and Get_sRequestParameter work
  // on. The base call comes last so that it runs with both settings in place.
  SetItemTag("sRequestParameter");
  xml::TXMLNodeCollection::AfterConstruction();
}

std::u16string TXMLDataRequest::Get_sRequestType() { return Attribute("sRequestType"); }
std::int32_t TXMLDataRequest::Get_iCountyFIPS() { return AttributeAsInteger("iCountyFIPS"); }
// An integer carries no leading zeros: state code 06 is held as 6.
std::int32_t TXMLDataRequest::Get_iStateFIPS() { return AttributeAsInteger("iStateFIPS"); }
std::shared_ptr<TXMLSRequestParameter> TXMLDataRequest::Get_sRequestParameter(int index) {
  return ItemAs<TXMLSRequestParameter>(index);
}
void TXMLDataRequest::Set_sRequestType(std::u16string_view value) {
  SetAttribute("sRequestType", value);
}
void TXMLDataRequest::Set_iCountyFIPS(std::int32_t value) { SetAttribute("iCountyFIPS", value); }
void TXMLDataRequest::Set_iStateFIPS(std::int32_t value) { SetAttribute("iStateFIPS", value); }
std::shared_ptr<TXMLSRequestParameter> TXMLDataRequest::Add() {
  return AddItemAs<TXMLSRequestParameter>();
}
std::shared_ptr<TXMLSRequestParameter> TXMLDataRequest::Insert(int index) {
  return InsertItemAs<TXMLSRequestParameter>(index);
}

std::u16string TXMLSRequestParameter::Get_sName() { return Attribute("sName"); }
void TXMLSRequestParameter::Set_sName(std::u16string_view value) { SetAttribute("sName", value); }

std::shared_ptr<IXMLDataRequest> NewDataRequest() {
  return xml::TXMLDocument::New()->GetDocBinding<TXMLDataRequest>("DataRequest");
}

// ---- The service ----

const net::TClassInfo& TVelmorDataExchange::SoapClass() {
  // Built once, on the first call. Each string is paired with its field by a member pointer, so
  // renaming a C++ field does not change the name given to the SOAP layer.
  static const net::TClassInfo info =
      net::TClassInfo::Of<TVelmorDataExchange>("TVelmorDataExchange", kTypeNs)
          .Member("sRequestId", &TVelmorDataExchange::sRequestId)
          .Member("sRequestData", &TVelmorDataExchange::sRequestData)
          .Member("iRequestResult", &TVelmorDataExchange::iRequestResult)
          .Member("sRequestResultMessage", &TVelmorDataExchange::sRequestResultMessage)
          .Member("sResultData", &TVelmorDataExchange::sResultData)
          .Member("sServiceVersion", &TVelmorDataExchange::sServiceVersion);
  return info;
}

const net::TInterfaceInfo& IVelmorDataCollectorInterface() {
  static const net::TInterfaceInfo info{
      "IVelmorDataCollector",
      "urn:unVelmorDataCollectorIntf-IVelmorDataCollector",
      {"getData"},
      "urn:unVelmorDataCollectorIntf-IVelmorDataCollector#getData"};
  return info;
}

std::string DataCollectorDefaultAddress() {
  // The std::string wrapper is needed because two char arrays cannot be added. No separator is
  // inserted, so each later part has to start with its own slash.
  return std::string(kDataCollectorHost) + kDataCollectorPath + "/soap/IVelmorDataCollector";
}

std::string DataCollectorDefaultWSDLAddress() {
  return std::string(kDataCollectorHost) + kDataCollectorPath + "/wsdl/IVelmorDataCollector";
}

std::shared_ptr<IVelmorDataCollector> CreateDataCollectorProxy(
    bool UseWSDL, const std::string& Addr, std::shared_ptr<net::THTTPRIO> HTTPRIO) {
  static const net::TServiceDefaults defaults{
      DataCollectorDefaultAddress(), DataCollectorDefaultWSDLAddress(),
      "IVelmorDataCollectorservice", "IVelmorDataCollectorPort"};
  // HTTPRIO is moved away here and must not be used after this call.
  return std::make_shared<TDataCollectorProxy>(
      net::PrepareRIO(UseWSDL, Addr, std::move(HTTPRIO), defaults));
}

}  // namespace corvinel
