#pragma once
// SOAP 1.1 in RPC/encoded style over HTTP: envelopes, faults, client proxies and a dispatcher
// for services. Values and remotable types are in SoapValue.h and SoapTypes.h.
//
// A client of a service, in the shape every proxy factory of the system has:
//
//   const net::TInterfaceInfo kSearchWS{"SearchWS", kBase + "/", {"MultisearchRefined", ...},
//                                        "|" + kBase + "/services/Multisearch|..."};
//   const net::TServiceDefaults kSearchDefaults{kBase + "/services/Search",
//                                                kBase + "/services/Search?wsdl", "Search",
//                                                "SearchPort"};
//   std::shared_ptr<SearchWS> CreateSearchProxy(bool useWSDL, const std::string& addr,
//                                               std::shared_ptr<net::THTTPRIO> rio) {
//     return std::make_shared<TSearchWSProxy>(
//         net::PrepareRIO(useWSDL, addr, std::move(rio), kSearchDefaults));
//   }
//   // TSearchWSProxy : public SearchWS, private net::TSoapProxy, built with (rio, kSearchWS):
//   std::unique_ptr<Matches> TSearchWSProxy::Search(const std::u16string& firstName, ...) {
//     net::TSoapParts in;
//     in.Add("firstName", firstName).Add("scope", scope, kSearchScope);
//     return Invoke("Search", in).ReturnAs<std::unique_ptr<Matches>>();
//   }
//
// Failures of a call: ETransportError (platform/net/Http.h) when no answer arrived, ESoapFault
// when the service answered a fault, ESoapHttpError for another HTTP error status, Exception
// for an answer that is no SOAP envelope.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Http.h"
#include "platform/net/SoapTypes.h"
#include "platform/net/SoapValue.h"
#include "platform/rtl/Exception.h"

namespace corvinel::net {

// ---- Failures ----

// A SOAP fault. The message (what()) is the fault string. Texts are 8-bit (Windows-1252).
class ESoapFault : public Exception {
 public:
  ESoapFault(std::string faultCode, std::string faultString, std::string faultActor = {},
             std::string detail = {});
  const std::string& FaultCode() const { return faultCode_; }  // as sent: "SOAP-ENV:Server"
  const std::string& FaultString() const { return faultString_; }
  const std::string& FaultActor() const { return faultActor_; }
  const std::string& Detail() const { return detail_; }  // the XML inside <detail>

 private:
  std::string faultCode_, faultString_, faultActor_, detail_;
};

// An HTTP error status whose body is no SOAP fault. Message: "HTTP error 404: Not Found"
// (without ": reason" when the server sent none).
class ESoapHttpError : public Exception {
 public:
  ESoapHttpError(int statusCode, std::string statusText);
  int StatusCode() const { return statusCode_; }
  const std::string& StatusText() const { return statusText_; }

 private:
  int statusCode_;
  std::string statusText_;
};

// ---- Envelopes ----

// A message read from an envelope: the operation element (its namespace and local name; an
// answer's is the operation name + "Response") and its parts, multiRef hrefs resolved.
struct TSoapMessage {
  TQName Operation;
  TSoapParts Parts;
};

// Envelope texts are UTF-8 with an XML declaration, prefixes SOAP-ENV, SOAP-ENC, xsd, xsi,
// NS1... for the other namespaces, every value with its xsi:type, objects inline.
std::string WriteRequestEnvelope(const TQName& operation, const TSoapParts& parts);
// An answer: element operation.Name + "Response" in operation's namespace. With multiRefObjects
// every part that is a typed object goes out as a multi-reference element: the part is
// <name href="#1"/>, the object an element of its type with id="1" after the answer element.
std::string WriteResponseEnvelope(const TQName& operation, const TSoapParts& parts,
                                  bool multiRefObjects = false);
std::string WriteFaultEnvelope(const ESoapFault& fault);

// Reads an envelope. Throws ESoapFault when its body holds a fault, Exception when the text is
// no SOAP 1.1 envelope (with the reason), or its references are broken, circular or too deep.
// Text without an XML declaration is read as `charset` (the HTTP header's, default UTF-8).
// `sizeBounded`: the caller took the text under a size limit of its own, so a value may pass
// the parser's 10 MB limit (xml::TDocument::ParseBounded).
TSoapMessage ReadEnvelope(std::string_view text, std::string_view charset = "utf-8",
                          bool sizeBounded = false);

// ---- Interfaces ----

// What the invocation registry knows of an interface: the namespace of its operation elements,
// its operations in declaration order and its SOAPAction rule.
struct TInterfaceInfo {
  std::string Name;
  std::string Namespace;
  std::vector<std::string> Operations;
  // The SOAPAction rule:
  // - a list that starts with its separator ("|a|b|c"): operation i takes item i (runs of
  //   separators count as one, empty items are dropped); past the last item the action is "";
  // - a text holding "%operationName%": that placeholder replaced by the operation's name;
  // - empty: Namespace + "#" + the operation's name;
  // - any other text: the action of every operation.
  std::string SoapAction;

  int IndexOf(std::string_view operation) const;  // -1 when the interface has no such operation
  // Throws Exception for an operation the interface does not declare.
  std::string SoapActionOf(std::string_view operation) const;
};

// ---- The HTTP remote interface object ----

struct TSoapHttpRequest {
  std::string URL;
  std::string SoapAction;  // without the quotes
  std::string Envelope;
};

inline constexpr std::int64_t kSoapAnswerLimit = std::int64_t{16} << 20;

// Where and how the calls of a proxy go: the endpoint URL, or a WSDL location with the service
// and port whose address and actions it names; the HTTP time-outs; the HTTP client (TLS
// certificates are always verified). Proxies share it through a shared_ptr; a factory given
// none makes one.
class THTTPRIO {
 public:
  THTTPRIO();
  ~THTTPRIO();
  THTTPRIO(const THTTPRIO&) = delete;
  THTTPRIO& operator=(const THTTPRIO&) = delete;

  std::string URL;           // the endpoint, when set directly
  std::string WSDLLocation;  // when set (and URL empty), the endpoint comes from the WSDL
  std::string Service;       // the wsdl:service to take from it
  std::string Port;          // and its wsdl:port
  // As THttpClient's: the connection set-up, a wait without progress, the whole exchange
  // (0 = no such limit).
  std::chrono::milliseconds ConnectTimeout;
  std::chrono::milliseconds StallTimeout;
  std::chrono::milliseconds Timeout{0};
  // The largest answer (envelope or WSDL) taken, in bytes; a longer one fails with
  // net::EAnswerTooLarge as soon as it passes it. The services answer in some kilobytes, a long
  // list of matches in a few megabytes: 16 MB leaves room and keeps a lying server's answer,
  // with its parse, well under a few hundred MB.
  std::int64_t MaxAnswerSize = kSoapAnswerLimit;
  // Replaces HTTP when set (tests, other transports); gets the request, returns the answer.
  std::function<net::THttpResponse(const TSoapHttpRequest&)> Sender;

  // Posts one envelope: Content-Type text/xml; charset="utf-8" and SOAPAction "action".
  // Throws net::ETransportError when no answer arrived.
  net::THttpResponse Post(const TSoapHttpRequest& request);

  // The endpoint and an operation's action as the WSDL names them (read once, on first use);
  // throws Exception when the WSDL cannot be read or lacks the service or port. Action: "" when
  // the WSDL names none for the operation.
  std::string WSDLEndpoint();
  std::string WSDLSoapAction(std::string_view operation);

 private:
  // An HTTP client with this object's waits and answer limit.
  net::THttpClient Client() const;
  void LoadWSDL();
  std::mutex wsdlMutex_;
  bool wsdlLoaded_ = false;
  std::string wsdlEndpoint_;
  std::map<std::string, std::string, std::less<>> wsdlActions_;
};

// The addresses a service factory falls back on. An empty Address means "no default".
struct TServiceDefaults {
  std::string Address;      // the SOAP endpoint
  std::string WSDLAddress;  // the service description
  std::string Service;      // wsdl:service name
  std::string Port;         // wsdl:port name
};

// The one shape of the proxy factories (use WSDL, address, remote interface object):
// an empty address takes the default (the WSDL address with useWSDL); with useWSDL the WSDL
// location, service and port are set (and URL cleared), otherwise URL := the address. Uses the
// given object (never freed here) or makes a new one. Contacts nothing.
std::shared_ptr<THTTPRIO> PrepareRIO(bool useWSDL, std::string address,
                                     std::shared_ptr<THTTPRIO> rio,
                                     const TServiceDefaults& defaults);

// ---- Client proxies ----

// The base of a typed proxy: one interface reached through one remote interface object.
class TSoapProxy {
 public:
  TSoapProxy(std::shared_ptr<THTTPRIO> rio, const TInterfaceInfo& intf);
  virtual ~TSoapProxy();

  const std::shared_ptr<THTTPRIO>& RIO() const { return rio_; }
  const TInterfaceInfo& Interface() const { return intf_; }

  // One call: writes the request (operation element in the interface namespace, one element
  // per part), posts it to the endpoint with the operation's SOAPAction, reads the answer.
  // Faults, HTTP errors and bad answers throw (see the top of this file); an empty endpoint
  // throws Exception before anything is sent.
  TSoapParts Invoke(std::string_view operation, const TSoapParts& parts) const;

  // What a call of the operation uses: the endpoint (URL, or the WSDL's), and the action
  // (the WSDL's when it names one, else the interface's rule).
  std::string Endpoint() const;
  std::string SoapAction(std::string_view operation) const;

 private:
  std::shared_ptr<THTTPRIO> rio_;
  TInterfaceInfo intf_;
};

// ---- Services ----

// Answers SOAP requests for the operations of one or more interfaces. A handler gets the
// request's parts and returns the answer's parts (the return value first, named "return" by
// convention); an exception it throws becomes a fault (ESoapFault as it is, Exception and
// std::exception as a "SOAP-ENV:Server" fault with its message).
struct TSoapRequest {
  TQName Operation;
  std::string SoapAction;  // the header's value without quotes
  TSoapParts Parts;
};

class TSoapDispatcher {
 public:
  using THandler = std::function<TSoapParts(const TSoapRequest&)>;
  struct TResult {
    int Status = 200;  // 200, or 500 with a fault envelope
    std::string ContentType = "text/xml; charset=\"utf-8\"";
    std::string Body;
  };

  // Answers send their objects as multi-reference elements (see WriteResponseEnvelope).
  bool MultiRefObjects = false;

  // Handles `operation` of `intf` (matched by the operation element's name and namespace).
  void Add(const TInterfaceInfo& intf, std::string operation, THandler handler);
  // Never throws: a request that is no envelope or names no known operation answers a
  // "SOAP-ENV:Client" fault.
  TResult Dispatch(std::string_view body, std::string_view soapAction = {},
                   std::string_view charset = "utf-8") const;

 private:
  struct TEntry {
    TQName Operation;
    THandler Handler;
  };
  std::vector<TEntry> entries_;
};

}  // namespace corvinel::net
