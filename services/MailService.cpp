/*
 * Binds the EMailRequest document to typed accessors and provides the SOAP client that carries its
 * text to the mail service. A caller fills the document from NewEMailRequest, puts its XML into a
 * TCvlMailEx and hands that to SendEMail on a proxy from GetICvlMail. The SoapClass, enum and
 * interface tables tell the SOAP layer how records, values and operations are named in the
 * messages. They are function-local statics, built on first use and shared by later calls.
 */
#include "services/MailService.h"

#include "platform/net/Soap.h"

namespace corvinel {

namespace {

constexpr char kTypeNs[] = "urn:unCvlMailIntf";

// The SOAP machinery is inherited privately, so callers reach the proxy only through ICvlMail.
class TCvlMailProxy : public ICvlMail, private net::TSoapProxy {
 public:
  explicit TCvlMailProxy(std::shared_ptr<net::THTTPRIO> rio)
      : net::TSoapProxy(std::move(rio), ICvlMailInterface()) {}

  std::unique_ptr<TDebugAction> echoDebug(const TDebugAction& Value) override {
    net::TSoapParts in;
    // The string is the argument's name in the message; renaming the C++ parameter changes nothing
    // there, renaming the string does.
    in.Add("Value", Value);
    return Invoke("echoDebug", in).ReturnAs<std::unique_ptr<TDebugAction>>();
  }

  std::unique_ptr<TCvlMailEx> SendEMail(const TCvlMailEx& Request) override {
    net::TSoapParts in;
    in.Add("Request", Request);
    return Invoke("SendEMail", in).ReturnAs<std::unique_ptr<TCvlMailEx>>();
  }
};

}  // namespace

// ---- The "EMailRequest" document ----

void TXMLEMailRequest::AfterConstruction() {
  // The item class and the collection use the same tag, so the two strings must stay equal for the
  // list to hand out TXMLAttacments nodes. The plain pointer kept here is valid only as long as
  // this node.
  RegisterChildNode<TXMLAttacments>("Attacments");
  attacments_ = CreateCollection<TXMLAttacmentsList>("Attacments").get();
  xml::TXMLNode::AfterConstruction();
}

std::u16string TXMLEMailRequest::Get_sSendTo() { return ChildValue("sSendTo"); }
std::u16string TXMLEMailRequest::Get_sSendCC() { return ChildValue("sSendCC"); }
std::u16string TXMLEMailRequest::Get_sSendBCC() { return ChildValue("sSendBCC"); }
std::u16string TXMLEMailRequest::Get_sTitle() { return ChildValue("sTitle"); }
std::u16string TXMLEMailRequest::Get_sMessage() { return ChildValue("sMessage"); }
// The handle points at the list but counts references to the document, so dropping it never
// deletes the list on its own.
std::shared_ptr<TXMLAttacmentsList> TXMLEMailRequest::Get_Attacments() {
  // The list lives inside this node, which the document owns: the handle holds the document.
  return std::shared_ptr<TXMLAttacmentsList>(OwnerDocument(), attacments_);
}
void TXMLEMailRequest::Set_sSendTo(std::u16string_view value) { SetChildValue("sSendTo", value); }
void TXMLEMailRequest::Set_sSendCC(std::u16string_view value) { SetChildValue("sSendCC", value); }
void TXMLEMailRequest::Set_sSendBCC(std::u16string_view value) { SetChildValue("sSendBCC", value); }
void TXMLEMailRequest::Set_sTitle(std::u16string_view value) { SetChildValue("sTitle", value); }
void TXMLEMailRequest::Set_sMessage(std::u16string_view value) { SetChildValue("sMessage", value); }

std::u16string TXMLAttacments::Get_sName() { return ChildValue("sName"); }
std::u16string TXMLAttacments::Get_sFile64() { return ChildValue("sFile64"); }
void TXMLAttacments::Set_sName(std::u16string_view value) { SetChildValue("sName", value); }
void TXMLAttacments::Set_sFile64(std::u16string_view value) { SetChildValue("sFile64", value); }

std::shared_ptr<TXMLAttacments> TXMLAttacmentsList::Add() { return AddItemAs<TXMLAttacments>(); }
std::shared_ptr<TXMLAttacments> TXMLAttacmentsList::Insert(int index) {
  return InsertItemAs<TXMLAttacments>(index);
}
std::shared_ptr<TXMLAttacments> TXMLAttacmentsList::Items(int index) {
  return ItemAs<TXMLAttacments>(index);
}

// The pointer to the document itself is a temporary here; the returned root is what keeps the
// document alive.
std::shared_ptr<IXMLEMailRequest> NewEMailRequest() {
  return xml::TXMLDocument::New()->GetDocBinding<TXMLEMailRequest>("EMailRequest");
}

// ---- The service ----

const net::TEnumInfo& TResponseTypeInfo() {
  // The table holds names without numbers, so they must stand in the order of the enumerators:
  // rrError is 0, rrOK is 1.
  static const net::TEnumInfo info{{kTypeNs, "TResponseType"}, {"rrError", "rrOK"}};
  return info;
}

const net::TEnumInfo& TDebugActionTypeInfo() {
  // Same rule as above: daReadLog has the value 2 and its name stands at index 2, so a new action
  // needs its name at the matching place.
  static const net::TEnumInfo info{
      {kTypeNs, "TDebugActionType"},
      {"daSetNormal", "daSetDebug", "daReadLog", "daClearLog", "daGetVersion"}};
  return info;
}

const net::TClassInfo& TDebugAction::SoapClass() {
  static const net::TClassInfo info =
      net::TClassInfo::Of<TDebugAction>("TDebugAction", kTypeNs)
          .Member("Action", &TDebugAction::Action, TDebugActionTypeInfo())
          .Member("sResult", &TDebugAction::sResult);
  return info;
}

const net::TClassInfo& TCvlMailEx::SoapClass() {
  // One table serves both request and answer. A field added to the record needs a Member line here
  // too, or the SOAP layer has no binding for it; an enum field also brings its name table.
  static const net::TClassInfo info =
      net::TClassInfo::Of<TCvlMailEx>("TCvlMailEx", kTypeNs)
          .Member("sRequestId", &TCvlMailEx::sRequestId)
          .Member("sRequestData", &TCvlMailEx::sRequestData)
          .Member("iRequestResult", &TCvlMailEx::iRequestResult)
          .Member("sRequestResultMessage", &TCvlMailEx::sRequestResultMessage)
          .Member("sResultData", &TCvlMailEx::sResultData)
          .Member("iResponseType", &TCvlMailEx::iResponseType, TResponseTypeInfo())
          .Member("sServiceVersion", &TCvlMailEx::sServiceVersion);
  return info;
}

const net::TInterfaceInfo& ICvlMailInterface() {
  // The placeholder in the action text stands for the called method, so SendEMail goes out with
  // "urn:unCvlMailIntf-ICvlMail#SendEMail".
  static const net::TInterfaceInfo info{"ICvlMail",
                                        "urn:unCvlMailIntf-ICvlMail",
                                        {"echoDebug", "SendEMail"},
                                        "urn:unCvlMailIntf-ICvlMail#%operationName%"};
  return info;
}

std::string CvlMailDefaultAddress() {
  // The host is turned into a std::string first because two character arrays cannot be joined with
  // "+".
  return std::string(kCvlMailHost) + "/cvlmail/cvlmail.dll/soap/ICvlMail";
}

std::string CvlMailDefaultWSDLAddress() {
  return std::string(kCvlMailHost) + "/cvlmail/cvlmail.dll/wsdl/ICvlMail";
}

std::shared_ptr<ICvlMail> GetICvlMail(bool useWSDL, const std::string& addr,
                                      std::shared_ptr<net::THTTPRIO> rio) {
  // The defaults are built once, at the first call; what differs from call to call comes in
  // through the arguments.
  static const net::TServiceDefaults defaults{CvlMailDefaultAddress(), CvlMailDefaultWSDLAddress(),
                                              "ICvlMailservice", "ICvlMailPort"};
  return std::make_shared<TCvlMailProxy>(net::PrepareRIO(useWSDL, addr, std::move(rio), defaults));
}

}  // namespace corvinel
