// Client side: SOAPAction rules, the HTTP remote interface object, WSDL look-up, proxies.
#include <libxml/tree.h>

#include "platform/net/Soap.h"
#include "platform/net/SoapXml.h"
#include "platform/text/Text.h"
#include "platform/xml/Dom.h"

namespace corvinel::net {

namespace {
constexpr char kWsdlNs[] = "http://schemas.xmlsoap.org/wsdl/";
constexpr char kWsdlSoapNs[] = "http://schemas.xmlsoap.org/wsdl/soap/";
constexpr char kOperationPlaceholder[] = "%operationName%";
}  // namespace

// ---- Interfaces ----

int TInterfaceInfo::IndexOf(std::string_view operation) const {
  // Names are compared exactly and the first match wins. The position found is also the
  // operation's index in a "|" list of actions.
  for (size_t i = 0; i < Operations.size(); ++i)
    if (Operations[i] == operation) return static_cast<int>(i);
  return -1;
}

// SoapAction has three forms: empty gives namespace#operation, a leading '|' gives a list indexed
// by operation, and other text is a template. An unknown operation throws before the form is
// looked at, so an empty result from a list means it has too few items.
std::string TInterfaceInfo::SoapActionOf(std::string_view operation) const {
  const int index = IndexOf(operation);
  if (index < 0)
    throw Exception("Interface " + Name + " has no operation " + std::string(operation));
  if (SoapAction.empty()) return Namespace + "#" + std::string(operation);
  if (SoapAction[0] == '|') {
    // "|a||b": split at each separator, dropping empty items; item i is operation i's action.
    std::vector<std::string> actions;
    size_t start = 0;
    // With "|a||b" (length 5) the items start at 1 and 4, so operation 0 gets "a" and operation 1
    // gets "b". The last pass has no separator left, takes end as 5 and sets start to 6, which
    // ends the loop.
    while (start <= SoapAction.size()) {
      size_t end = SoapAction.find('|', start);
      if (end == std::string::npos) end = SoapAction.size();
      if (end > start) actions.push_back(SoapAction.substr(start, end - start));
      start = end + 1;
    }
    return static_cast<size_t>(index) < actions.size() ? actions[static_cast<size_t>(index)]
                                                       : std::string();
  }
  std::string action = SoapAction;
  // The search resumes behind the inserted name, so a name that itself holds the placeholder is
  // not expanded again and the loop ends. sizeof counts the terminating zero, hence the - 1: 15
  // characters are replaced.
  for (size_t p = action.find(kOperationPlaceholder); p != std::string::npos;
       p = action.find(kOperationPlaceholder, p + operation.size()))
    action.replace(p, sizeof kOperationPlaceholder - 1, operation);
  return action;
}

// ---- The HTTP remote interface object ----

THTTPRIO::THTTPRIO()
    : ConnectTimeout(DefaultTimeouts().Connect), StallTimeout(DefaultTimeouts().Stall) {}

// Built anew for each request, so a changed timeout or size limit applies from the next one on.
// Post and LoadWSDL both take their client from here.
net::THttpClient THTTPRIO::Client() const {
  net::THttpClient client;
  client.ConnectTimeout = ConnectTimeout;
  client.StallTimeout = StallTimeout;
  client.Timeout = Timeout;
  client.MaxAnswerSize = MaxAnswerSize;
  return client;
}
THTTPRIO::~THTTPRIO() = default;

net::THttpResponse THTTPRIO::Post(const TSoapHttpRequest& request) {
  // A Sender replaces the HTTP client altogether, so the timeouts and the answer limit set in
  // Client() play no part. LoadWSDL does not consult it and fetches over HTTP in either case.
  if (Sender) return Sender(request);
  net::THttpClient client = Client();
  return client.Post(request.URL, request.Envelope,
                     {{"Content-Type", "text/xml; charset=\"utf-8\""},
                      {"SOAPAction", "\"" + request.SoapAction + "\""}});
}

// Loads once per object, and callers on other threads wait at the mutex for the first load. A
// failure throws before wsdlLoaded_ is set, so the next call tries again. Once it is set,
// WSDLLocation, Service and Port are no longer read here.
void THTTPRIO::LoadWSDL() {
  std::lock_guard lock(wsdlMutex_);
  if (wsdlLoaded_) return;
  if (WSDLLocation.empty()) throw Exception("No WSDL location set for the SOAP proxy");
  net::THttpClient client = Client();
  net::THttpResponse r = client.Get(WSDLLocation);
  const std::string where = " (WSDL " + WSDLLocation + ")";
  if (r.StatusCode < 200 || r.StatusCode >= 300) throw ESoapHttpError(r.StatusCode, r.StatusText);
  std::unique_ptr<xml::TDocument> doc;
  try {
    doc = xml::TDocument::Parse(r.Body);
  } catch (const Exception& e) {
    throw Exception(std::string("The WSDL is not well-formed XML: ") + e.what() + where);
  }
  // root and the node pointers taken from it below point into doc, which therefore has to live
  // until the last of them has been used.
  const xmlNode* root = doc->Root().raw();
  if (!detail::Is(root, kWsdlNs, "definitions"))
    throw Exception("The document is no WSDL service description" + where);

  const xmlNode* port = nullptr;
  // Both loops stop at the first matching port. A service with the right name but without the port
  // does not end the search, so a later service of the same name is still tried.
  for (const xmlNode* s = detail::FirstChildElement(root); s && !port; s = detail::NextElement(s)) {
    std::string name;
    if (!detail::Is(s, kWsdlNs, "service") || !detail::GetAttribute(s, "name", name) ||
        name != Service)
      continue;
    for (const xmlNode* p = detail::FirstChildElement(s); p && !port; p = detail::NextElement(p))
      if (detail::Is(p, kWsdlNs, "port") && detail::GetAttribute(p, "name", name) && name == Port)
        port = p;
  }
  if (port == nullptr)
    throw Exception("The WSDL has no port \"" + Port + "\" of service \"" + Service + "\"" + where);
  std::string location;
  // The lookup is by the SOAP binding namespace, so a port that carries just an address of another
  // binding, such as plain HTTP, counts as having none.
  const xmlNode* address = detail::FindChild(port, kWsdlSoapNs, "address");
  if (address == nullptr || !detail::GetAttribute(address, "location", location) ||
      location.empty())
    throw Exception("The WSDL names no SOAP address for port \"" + Port + "\"" + where);

  // The actions come from the port's binding.
  std::map<std::string, std::string, std::less<>> actions;
  std::string bindingRef;
  // The attribute is a qualified name such as "tns:OrderSoap", of which the local part is compared
  // with the bindings in this document. A missing attribute or binding is no error: the actions
  // stay empty and TSoapProxy::SoapAction falls back to the interface's rule.
  if (detail::GetAttribute(port, "binding", bindingRef)) {
    const std::string bindingName = detail::ResolveQName(port, bindingRef).Name;
    for (const xmlNode* b = detail::FirstChildElement(root); b; b = detail::NextElement(b)) {
      std::string name;
      if (!detail::Is(b, kWsdlNs, "binding") || !detail::GetAttribute(b, "name", name) ||
          name != bindingName)
        continue;
      for (const xmlNode* op = detail::FirstChildElement(b); op; op = detail::NextElement(op)) {
        std::string opName, action;
        const xmlNode* soapOp = detail::FindChild(op, kWsdlSoapNs, "operation");
        // Operations without a SOAP action are left out. For overloaded operations of one name,
        // emplace keeps the first action.
        if (detail::Is(op, kWsdlNs, "operation") && detail::GetAttribute(op, "name", opName) &&
            soapOp && detail::GetAttribute(soapOp, "soapAction", action))
          actions.emplace(opName, action);
      }
      break;
    }
  }
  // Stored after the last check that can throw, so a failed load leaves no endpoint without its
  // actions.
  wsdlEndpoint_ = location;
  wsdlActions_ = std::move(actions);
  wsdlLoaded_ = true;
}

std::string THTTPRIO::WSDLEndpoint() {
  LoadWSDL();
  return wsdlEndpoint_;
}

// Empty stands both for an operation the binding does not list and for one listed with an empty
// action; the caller treats them alike.
std::string THTTPRIO::WSDLSoapAction(std::string_view operation) {
  LoadWSDL();
  auto it = wsdlActions_.find(operation);
  return it == wsdlActions_.end() ? std::string() : it->second;
}

std::shared_ptr<THTTPRIO> PrepareRIO(bool useWSDL, std::string address,
                                     std::shared_ptr<THTTPRIO> rio,
                                     const TServiceDefaults& defaults) {
  // A given address wins over the defaults. With useWSDL it is the location of the WSDL, not of
  // the service.
  if (address.empty()) address = useWSDL ? defaults.WSDLAddress : defaults.Address;
  // An object passed in is changed in place and returned, so its other holders see the new
  // settings too.
  if (!rio) rio = std::make_shared<THTTPRIO>();
  if (useWSDL) {
    rio->WSDLLocation = address;
    rio->Service = defaults.Service;
    rio->Port = defaults.Port;
    // TSoapProxy prefers a non-empty URL to the WSDL, so an old one left here would bypass the
    // WSDL.
    rio->URL.clear();
  } else {
    rio->URL = address;
  }
  return rio;
}

// ---- Proxies ----

TSoapProxy::TSoapProxy(std::shared_ptr<THTTPRIO> rio, const TInterfaceInfo& intf)
    : rio_(std::move(rio)), intf_(intf) {
  // The other methods use rio_ without a null check.
  if (!rio_) rio_ = std::make_shared<THTTPRIO>();
}

TSoapProxy::~TSoapProxy() = default;

// The first call in WSDL mode may fetch the document and so throw or block. With neither address
// set the result is empty, which Invoke turns into an exception.
std::string TSoapProxy::Endpoint() const {
  if (!rio_->URL.empty()) return rio_->URL;
  if (!rio_->WSDLLocation.empty()) return rio_->WSDLEndpoint();
  return {};
}

std::string TSoapProxy::SoapAction(std::string_view operation) const {
  std::string byRule = intf_.SoapActionOf(operation);  // throws for an unknown operation
  // The same precedence as in Endpoint(), so an explicit URL never triggers a WSDL load just for
  // the action.
  if (rio_->URL.empty() && !rio_->WSDLLocation.empty()) {
    std::string fromWsdl = rio_->WSDLSoapAction(operation);
    if (!fromWsdl.empty()) return fromWsdl;
  }
  return byRule;
}

namespace {

// The charset parameter of a Content-Type ("text/xml; charset=\"utf-8\"").
std::string CharsetOf(const std::string& contentType) {
  // The lower-case copy serves the search; the value is cut from the original and keeps its case.
  // In text/xml; Charset="ISO-8859-1"; x=1 the match is at 10, the value starts at 18, ends before
  // the next semicolon and loses its quotes.
  std::string lower = text::LowerCase(contentType);
  size_t p = lower.find("charset=");
  if (p == std::string::npos) return "utf-8";
  std::string value = contentType.substr(p + 8);
  value = value.substr(0, value.find(';'));
  value = text::Trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value.empty() ? "utf-8" : value;
}

}  // namespace

TSoapParts TSoapProxy::Invoke(std::string_view operation, const TSoapParts& parts) const {
  TSoapHttpRequest request;
  // Action and address come first: an unknown operation or a failed WSDL load throws before
  // anything is posted.
  request.SoapAction = SoapAction(operation);
  request.URL = Endpoint();
  if (request.URL.empty()) throw Exception("No address set for the SOAP service " + intf_.Name);
  request.Envelope = WriteRequestEnvelope(TQName{intf_.Namespace, std::string(operation)}, parts);

  net::THttpResponse answer = rio_->Post(request);
  const bool success = answer.StatusCode >= 200 && answer.StatusCode < 300;
  if (!success && answer.Body.find_first_not_of(" \t\r\n") == std::string::npos)
    throw ESoapHttpError(answer.StatusCode, answer.StatusText);
  TSoapMessage message;
  try {
    // An answer taken over HTTP under the answer limit may hold values past the parser's own.
    const bool bounded = rio_->MaxAnswerSize > 0 && !rio_->Sender;
    // An answer from a Sender never passed through the client that enforces MaxAnswerSize, so
    // bounded is false for it.
    message = ReadEnvelope(answer.Body, CharsetOf(answer.ContentType), bounded);
  } catch (const ESoapFault&) {
    // Faults usually arrive with status 500. Rethrowing them here keeps the handler below from
    // replacing them with a bare HTTP error.
    throw;
  } catch (const Exception&) {
    // An error page instead of an envelope: the status says more than the parser.
    if (!success) throw ESoapHttpError(answer.StatusCode, answer.StatusText);
    throw;
  }
  // A readable envelope without a fault does not make up for a failure status.
  if (!success) throw ESoapHttpError(answer.StatusCode, answer.StatusText);
  // Parts is a member of a local, which return would copy without the explicit move.
  return std::move(message.Parts);
}

}  // namespace corvinel::net
