#pragma once
// Scan-on-demand and missing-image requests travel as e-mails that the mail service sends for
// the system: the "EMailRequest" document and the client of the service interface ICvlMail.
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

// ---- The "EMailRequest" document ----

class TXMLAttacments;
class TXMLAttacmentsList;

// One e-mail to send. Reading or writing a child element that is missing creates it as the
// last child, so the elements stand in the order they were first touched. The element name
// "Attacments" is spelt as the service expects it.
class TXMLEMailRequest : public xml::TXMLNode {
 public:
  void AfterConstruction() override;

  std::u16string Get_sSendTo();
  std::u16string Get_sSendCC();
  std::u16string Get_sSendBCC();
  std::u16string Get_sTitle();
  std::u16string Get_sMessage();
  // The "Attacments" children, repeated directly under the root.
  std::shared_ptr<TXMLAttacmentsList> Get_Attacments();
  void Set_sSendTo(std::u16string_view value);
  void Set_sSendCC(std::u16string_view value);
  void Set_sSendBCC(std::u16string_view value);
  void Set_sTitle(std::u16string_view value);
  void Set_sMessage(std::u16string_view value);  // lines ended by CR LF

 private:
  TXMLAttacmentsList* attacments_ = nullptr;  // owned by this node
};

class TXMLAttacments : public xml::TXMLNode {
 public:
  std::u16string Get_sName();
  std::u16string Get_sFile64();
  void Set_sName(std::u16string_view value);
  void Set_sFile64(std::u16string_view value);
};

class TXMLAttacmentsList : public xml::TXMLNodeCollection {
 public:
  std::shared_ptr<TXMLAttacments> Add();
  std::shared_ptr<TXMLAttacments> Insert(int index);
  std::shared_ptr<TXMLAttacments> Items(int index);
};

using IXMLEMailRequest = TXMLEMailRequest;
using IXMLAttacments = TXMLAttacments;
using IXMLAttacmentsList = TXMLAttacmentsList;

// A new document, XML version "1.0", no encoding set, with its root "EMailRequest" bound. The
// request text sent to the service is the root's XML() (no XML declaration).
std::shared_ptr<IXMLEMailRequest> NewEMailRequest();

// ---- The service ----

enum class TResponseType { rrError, rrOK };
enum class TDebugActionType { daSetNormal, daSetDebug, daReadLog, daClearLog, daGetVersion };
const net::TEnumInfo& TResponseTypeInfo();
const net::TEnumInfo& TDebugActionTypeInfo();

class TDebugAction : public net::TRemotable {
 public:
  TDebugActionType Action = TDebugActionType::daSetNormal;
  std::u16string sResult;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// Request and answer of SendEMail. The request carries sRequestId and sRequestData (the
// EMailRequest text); the answer's iRequestResult 200 means accepted.
class TCvlMailEx : public net::TRemotable {
 public:
  std::u16string sRequestId;
  std::u16string sRequestData;
  std::int32_t iRequestResult = 0;
  std::u16string sRequestResultMessage;
  std::u16string sResultData;
  TResponseType iResponseType = TResponseType::rrError;
  std::u16string sServiceVersion;

  static const net::TClassInfo& SoapClass();
  const net::TClassInfo& SoapType() const override { return SoapClass(); }
};

// Failures of a call: net::ETransportError, net::ESoapFault, net::ESoapHttpError, or
// Exception for an answer that is no SOAP envelope (platform/net/Soap.h).
class ICvlMail {
 public:
  virtual ~ICvlMail() = default;
  // The service's diagnostics; nothing in the system calls it.
  virtual std::unique_ptr<TDebugAction> echoDebug(const TDebugAction& Value) = 0;
  // The answer is a new record (none when the answer holds none).
  virtual std::unique_ptr<TCvlMailEx> SendEMail(const TCvlMailEx& Request) = 0;
};

const net::TInterfaceInfo& ICvlMailInterface();

// The mail host (fixed IPv4 address) and the default addresses on it.
inline constexpr char kCvlMailHost[] = "http://192.0.2.25";
std::string CvlMailDefaultAddress();      // kCvlMailHost + "/cvlmail/cvlmail.dll/soap/ICvlMail"
std::string CvlMailDefaultWSDLAddress();  // kCvlMailHost + "/cvlmail/cvlmail.dll/wsdl/ICvlMail"

// A proxy of the mail service: an empty address takes the default (the WSDL one with useWSDL,
// then service "ICvlMailservice", port "ICvlMailPort"); without a remote interface object a
// new one is made. Contacts nothing.
std::shared_ptr<ICvlMail> GetICvlMail(bool useWSDL = false, const std::string& addr = {},
                                      std::shared_ptr<net::THTTPRIO> rio = nullptr);

}  // namespace corvinel
