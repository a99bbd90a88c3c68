/*
 * Turns calls on the data service's interface into SOAP requests and their answers into cResponse
 * records. A call packs its arguments by name, sends them through the shared remote interface
 * object and, except for UGDone, reads the return value as a record. The class description below
 * ties the record's fields to their names in the XML. A lookup submits first, then downloads with
 * the id from that answer, passing back the retrieve id of each part to get the next.
 */
#include "services/lookup/UGService.h"

#include "platform/net/Soap.h"

namespace corvinel::lookup {

namespace {

constexpr char kServiceNs[] = "urn:cugsoapinterface-service";
constexpr char kResponseNs[] = "urn:xml-soap-cresponse";

class TUGServiceProxy : public cUGSoapInterfacePortType, private net::TSoapProxy {
 public:
  explicit TUGServiceProxy(std::shared_ptr<net::THTTPRIO> rio)
      : net::TSoapProxy(std::move(rio), cUGSoapInterfacePortTypeInterface()) {}

  void UGDone(const std::string& strUID) override {
    net::TSoapParts in;
    in.Add("strUID", strUID);
    // The return value is dropped, so UGDone reports a failure solely by what Invoke throws.
    Invoke("UGDone", in);
  }
  std::unique_ptr<cResponse> UGDownload(const std::string& strUID,
                                        const std::string& strPrevRetrieveID) override {
    net::TSoapParts in;
    // The lookup worker sends an empty strPrevRetrieveID for the first part, then the mRetrieveID
    // of the part before.
    in.Add("strUID", strUID).Add("strPrevRetrieveID", strPrevRetrieveID);
    return Invoke("UGDownload", in).ReturnAs<std::unique_ptr<cResponse>>();
  }
  std::unique_ptr<cResponse> UGPolling(const std::string& strUID) override {
    net::TSoapParts in;
    in.Add("strUID", strUID);
    return Invoke("UGPolling", in).ReturnAs<std::unique_ptr<cResponse>>();
  }
  std::unique_ptr<cResponse> UGSubmit(const std::u16string& strUserID,
                                      const std::u16string& strPassword,
                                      const std::u16string& strRequest) override {
    net::TSoapParts in;
    in.Add("strUserID", strUserID).Add("strPassword", strPassword).Add("strRequest", strRequest);
    return Invoke("UGSubmit", in).ReturnAs<std::unique_ptr<cResponse>>();
  }
};

}  // namespace

std::string cResponse::GetmUID() const {
  std::string out;
  // Stays set to the end of the text, so the id gets at most one byte 255: bytes 41 E9 42 E8 (hex)
  // give 41 FF 42.
  bool high = false;
  for (char c : mUID) {
    // Without the cast, bytes above 127 would be negative where char is signed and pass this test
    // unchanged.
    if (static_cast<unsigned char>(c) <= 127) {
      out += c;
    } else if (!high) {
      out += static_cast<char>(255);
      high = true;
    }
  }
  return out;
}

const net::TClassInfo& cResponse::SoapClass() {
  // Built once, on first use. Reading mUID through this description gives the reduced id, while
  // setting it stores the bytes as received.
  static const net::TClassInfo info =
      net::TClassInfo::Of<cResponse>("cResponse", kResponseNs)
          .Member("mStatusCode", &cResponse::mStatusCode)
          .Member("mStatusText", &cResponse::mStatusText)
          .Member("mRetrieveID", &cResponse::mRetrieveID)
          .Property<cResponse, std::string>(
              "mUID", &cResponse::GetmUID,
              [](cResponse& r, std::string value) { r.mUID = std::move(value); })
          .Member("mData", &cResponse::mData)
          .Member("mApplicationMessages", &cResponse::mApplicationMessages)
          .Member("mFilename", &cResponse::mFilename)
          .Member("mReportType", &cResponse::mReportType);
  return info;
}

const net::TInterfaceInfo& cUGSoapInterfacePortTypeInterface() {
  static const net::TInterfaceInfo info{"cUGSoapInterfacePortType",
                                        kServiceNs,
                                        {"UGDone", "UGDownload", "UGPolling", "UGSubmit"},
                                        kServiceNs};
  return info;
}

std::shared_ptr<cUGSoapInterfacePortType> CreateUGServiceProxy(
    bool UseWSDL, const std::string& Addr, std::shared_ptr<net::THTTPRIO> HTTPRIO) {
  static const net::TServiceDefaults defaults{"", "", "cUGSoapInterface_Service",
                                              "cUGSoapInterfacePort"};
  // The lookup worker sets time-outs on its remote interface object before each call, after the
  // proxy is made, so the proxy has to share that object, not copy it.
  return std::make_shared<TUGServiceProxy>(
      net::PrepareRIO(UseWSDL, Addr, std::move(HTTPRIO), defaults));
}

}  // namespace corvinel::lookup
