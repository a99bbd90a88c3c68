#pragma once
// The client of the title-plant data service: its answer record, its remote interface and the
// proxy factory. The service takes a request under a user id and password, answers with the
// request's id, and hands the answer out part by part.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/SoapTypes.h"

namespace corvinel::net {
class THTTPRIO;
struct TInterfaceInfo;
}  // namespace corvinel::net

namespace corvinel::lookup {

// One answer of the service. mStatusCode: negative, the request failed; 1, the answer is
// complete; 0 or another positive value, more parts follow.
class cResponse : public net::TRemotable {
 public:
  std::int32_t mStatusCode = 0;
  std::u16string mStatusText;
  std::u16string mRetrieveID;  // the part just delivered; passed back for the next one
  std::string mUID;            // the request's id (8-bit); read it through GetmUID
  std::u16string mData;        // the delivered part, an XML document
  std::u16string mApplicationMessages;
  std::u16string mFilename;
  std::u16string mReportType;

  // mUID byte by byte: bytes up to 127 stay, the first one above 127 becomes the byte 255,
  // later ones above 127 are dropped. The field keeps what it holds.
  std::string GetmUID() const;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// Failures of a call: net::ETransportError, net::ESoapFault, net::ESoapHttpError, or Exception
// for an answer that is no SOAP envelope (platform/net/Soap.h). Each call returns a new record
// (none when the answer holds none).
class cUGSoapInterfacePortType {
 public:
  virtual ~cUGSoapInterfacePortType() = default;
  virtual void UGDone(const std::string& strUID) = 0;
  virtual std::unique_ptr<cResponse> UGDownload(const std::string& strUID,
                                                const std::string& strPrevRetrieveID) = 0;
  virtual std::unique_ptr<cResponse> UGPolling(const std::string& strUID) = 0;
  virtual std::unique_ptr<cResponse> UGSubmit(const std::u16string& strUserID,
                                              const std::u16string& strPassword,
                                              const std::u16string& strRequest) = 0;
};

// Namespace "urn:cugsoapinterface-service", which is also every operation's SOAP action.
const net::TInterfaceInfo& cUGSoapInterfacePortTypeInterface();

// A proxy of the service. There is no default address: an empty Addr stays empty, and a call
// through such a proxy fails before anything is sent. With UseWSDL the WSDL location is Addr,
// service "cUGSoapInterface_Service", port "cUGSoapInterfacePort". Without a remote interface
// object a new one is made. Contacts nothing.
std::shared_ptr<cUGSoapInterfacePortType> CreateUGServiceProxy(
    bool UseWSDL, const std::string& Addr, std::shared_ptr<net::THTTPRIO> HTTPRIO = nullptr);

}  // namespace corvinel::lookup
