/*
 * Serves the lookup over HTTP from one module shared by the whole process. HandleRequest notes the
 * arrival time for its thread, then picks by path between the SOAP dispatcher, the WSDL and an
 * HTML listing. A SOAP call reaches Echo, which unpacks the exchange, runs the service on it and
 * sends the same object back. TransformDataTraceList stands beside this path and turns a
 * provider's answer into another document with the stylesheet found next to the program.
 */
#include "services/lookup/LookUpModule.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/text/Text.h"
#include "platform/xml/Xslt.h"
#include "services/lookup/LookUpIntf.h"

namespace corvinel::lookup {

namespace fs = std::filesystem;

namespace {

constexpr char kTransformFile[] = "DataTraceLookUpToDp.xtr";

// Resolves the Linux link to the running executable, so the folder does not depend on where the
// process was started. The error code overload keeps a failed read from throwing; the current
// directory then takes its place.
fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// Drops one leading slash and compares the start: "/wsdl/IVelmorLookUp" matches "wsdl". A path
// shorter than the prefix simply compares unequal.
bool Matches(std::string_view pathInfo, std::string_view prefix) {
  if (!pathInfo.empty() && pathInfo.front() == '/') pathInfo.remove_prefix(1);
  return pathInfo.substr(0, prefix.size()) == prefix;
}

std::string Escape(std::string_view text) { return text::EscapeMarkup(text); }

// When the request served on this thread arrived (unset outside HandleRequest).
thread_local std::chrono::steady_clock::time_point requestReceived{};

net::TSoapParts Echo(const net::TSoapRequest& request) {
  auto value = request.Parts.Get<std::unique_ptr<TVelmorLookUpExchange>>("Value");
  // A call without the Value part gets a default exchange. Its provider type is 0, so the answer
  // carries result 404 and record count -1.
  if (!value) value = std::make_unique<TVelmorLookUpExchange>();
  TVelmorLookUp service;
  net::TSoapParts out;
  out.Add("return", service.echoVelmorLookUpExchange(*value));
  return out;
}

}  // namespace

TwdmVelmorLookUp::TwdmVelmorLookUp()
    : rioDataTrace(std::make_shared<net::THTTPRIO>()),
      XMLTransformDataTraceList(ProgramFolder() / kTransformFile),
      dtsServerProperties({{"PropertyName", 1024}, {"PropertyValue", 1024}}),
      dtsResultLegal({{"book", 10},
                      {"page", 10},
                      {"block", 10},
                      {"lot", 10},
                      {"tax_id", 30},
                      {"legal", 255},
                      {"name", 255},
                      {"arb_section", 30},
                      {"arb_township_number", 30},
                      {"arb_township_dir", 30},
                      {"arb_range_number", 30},
                      {"arb_range_dir", 30},
                      {"arb_half_quarter", 30},
                      {"arb_number", 30},
                      {"section", 30},
                      {"section_township_number", 30},
                      {"section_township_dir", 30},
                      {"section_range_number", 30},
                      {"section_range_dir", 30},
                      {"section_half_quarter", 30},
                      {"generic", 1024}}) {
  HTTPSoapDispatcherVelmorLookUp.MultiRefObjects = true;
  HTTPSoapDispatcherVelmorLookUp.Add(IVelmorLookUpInterface(), "echoVelmorLookUpExchange", Echo);
  // The server properties are ready for rows from here on. dtsResultLegal has its fields but stays
  // closed until it is opened, and reading or writing its values before that throws.
  dtsServerProperties.CreateDataSet();
}

bool IsSoapPath(std::string_view pathInfo) { return Matches(pathInfo, "soap"); }

// A default time point means unset. Outside a request each call therefore returns the current
// moment, not one fixed time.
std::chrono::steady_clock::time_point RequestReceived() {
  return requestReceived == std::chrono::steady_clock::time_point{}
             ? std::chrono::steady_clock::now()
             : requestReceived;
}

TWebResponse TwdmVelmorLookUp::HandleRequest(const TWebRequest& request) const {
  // The destructor clears the thread's arrival time on every way out, exceptions included.
  // Otherwise later work on the same thread would still see the time of this request.
  struct TArrival {
    explicit TArrival(std::chrono::steady_clock::time_point received) {
      requestReceived = received == std::chrono::steady_clock::time_point{}
                            ? std::chrono::steady_clock::now()
                            : received;
    }
    ~TArrival() { requestReceived = {}; }
  } arrival(request.Received);
  if (IsSoapPath(request.PathInfo)) {
    // Takes the charset out of the content type, with utf-8 when none is named. From text/xml;
    // charset="utf-8"; action=x the text after the 8 characters of "charset=" is cut at the
    // semicolon, which leaves "utf-8" in quotes, and the quotes are then removed.
    size_t p = request.ContentType.find("charset=");
    std::string charset = "utf-8";
    if (p != std::string::npos) {
      charset = request.ContentType.substr(p + 8);
      charset = charset.substr(0, charset.find(';'));
      // The size check keeps size() - 2 from wrapping around when the text is a single quote.
      if (charset.size() >= 2 && charset.front() == '"')
        charset = charset.substr(1, charset.size() - 2);
    }
    auto result =
        HTTPSoapDispatcherVelmorLookUp.Dispatch(request.Body, request.SoapAction, charset);
    return {result.Status, result.ContentType, std::move(result.Body)};
  }
  // The path must also name the interface: "/wsdl" alone falls through to the listing, as does an
  // unknown path, and both answer with status 200.
  if (Matches(request.PathInfo, "wsdl") &&
      request.PathInfo.find("IVelmorLookUp") != std::string::npos)
    return {200, "text/xml; charset=\"utf-8\"", WSDL(request.BaseURL)};
  return {200, "text/html; charset=\"utf-8\"", ServiceListing(request.BaseURL)};
}

std::string TwdmVelmorLookUp::WSDL(const std::string& baseURL) const {
  const net::TInterfaceInfo& intf = IVelmorLookUpInterface();
  // Two namespaces are in play: the messages, port type and binding belong to tns, the schema
  // types to ns1. A reference needs the prefix of the namespace its target is declared in.
  const std::string types = TLookUpWireNames::TypeNamespace;
  const std::string tns = TLookUpWireNames::WSDLNamespace;
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out +=
      "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
      "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:tns=\"" +
      tns + "\" xmlns:ns1=\"" + types + "\" name=\"IVelmorLookUpservice\" targetNamespace=\"" +
      tns + "\">\n";
  out += "  <types><xs:schema targetNamespace=\"" + types + "\">\n";
  out += "    <xs:simpleType name=\"" + std::string(TLookUpWireNames::ResponseType) +
         "\"><xs:restriction base=\"xs:string\">";
  for (const std::string& name : TResponseTypeInfo().Names)
    out += "<xs:enumeration value=\"" + name + "\"/>";
  out += "</xs:restriction></xs:simpleType>\n";
  out += "    <xs:complexType name=\"" + std::string(TLookUpWireNames::ExchangeType) +
         "\"><xs:sequence>";
  for (const net::TMemberInfo& m : TVelmorLookUpExchange::SoapClass().Members()) {
    // The type follows from the first letter: iRecordCount gives xs:int, sResultData gives
    // xs:string. iResponseType starts with "i" too but is an enumeration, so the next line
    // overrides it. A member of another type needs its own case here.
    std::string type = m.WireName[0] == 'i' ? "xs:int" : "xs:string";
    if (m.WireName == "iResponseType") type = std::string("ns1:") + TLookUpWireNames::ResponseType;
    out += "<xs:element name=\"" + m.WireName + "\" type=\"" + type + "\"/>";
  }
  out += "</xs:sequence></xs:complexType>\n  </xs:schema></types>\n";
  // The document describes the first operation alone; a second one in the interface would need its
  // own messages, port type entry and binding.
  const std::string op = intf.Operations[0];
  out += "  <message name=\"" + op +
         "Request\"><part name=\"Value\" type=\"ns1:" + TLookUpWireNames::ExchangeType +
         "\"/></message>\n";
  out += "  <message name=\"" + op +
         "Response\"><part name=\"return\" type=\"ns1:" + TLookUpWireNames::ExchangeType +
         "\"/></message>\n";
  out += "  <portType name=\"IVelmorLookUp\"><operation name=\"" + op +
         "\"><input message=\"tns:" + op + "Request\"/><output message=\"tns:" + op +
         "Response\"/></operation></portType>\n";
  // Request and answer share this body element. Its namespace is the interface's own, not the
  // target namespace of the WSDL.
  const std::string body =
      "<soap:body use=\"encoded\" encodingStyle=\"http://schemas.xmlsoap.org/"
      "soap/encoding/\" namespace=\"" +
      Escape(intf.Namespace) + "\"/>";
  out +=
      "  <binding name=\"IVelmorLookUpbinding\" type=\"tns:IVelmorLookUp\">"
      "<soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>"
      "<operation name=\"" +
      op + "\"><soap:operation soapAction=\"" + Escape(intf.SoapActionOf(op)) +
      "\" style=\"rpc\"/><input>" + body + "</input><output>" + body +
      "</output></operation></binding>\n";
  // The address is the base URL with "/soap/IVelmorLookUp" appended, so the base should come
  // without a trailing slash. Clients that follow it arrive on a path that IsSoapPath accepts.
  out +=
      "  <service name=\"IVelmorLookUpservice\"><port name=\"IVelmorLookUpPort\" "
      "binding=\"tns:IVelmorLookUpbinding\"><soap:address location=\"" +
      Escape(baseURL + "/soap/IVelmorLookUp") + "\"/></port></service>\n</definitions>\n";
  return out;
}

std::string TwdmVelmorLookUp::ServiceListing(const std::string& baseURL) const {
  const net::TInterfaceInfo& intf = IVelmorLookUpInterface();
  std::string out = "<html><head><title>Web Service Listing</title></head><body>\n";
  out +=
      "<h1>Web Service Listing</h1>\n<table border=\"1\"><tr><th>Port Type</th>"
      "<th>Namespace URI</th><th>Documentation</th><th>WSDL</th></tr>\n";
  out += "<tr><td>" + Escape(intf.Name) + "<ul>";
  for (const std::string& op : intf.Operations) out += "<li>" + Escape(op) + "</li>";
  // The link satisfies both conditions of the WSDL branch in HandleRequest: the path starts with
  // "wsdl" and contains the interface name.
  out += "</ul></td><td>" + Escape(intf.Namespace) + "</td><td></td><td><a href=\"" +
         Escape(baseURL + "/wsdl/IVelmorLookUp") + "\">IVelmorLookUp</a></td></tr>\n";
  out += "</table></body></html>\n";
  return out;
}

// The module is built on the first call, and threads that arrive meanwhile wait for it. As the
// pointer is never deleted, no destructor runs at exit under a lookup still in progress.
TwdmVelmorLookUp& LookUpModule() {
  // Kept for the life of the process, as the lookups share its data sets.
  static TwdmVelmorLookUp* module = new TwdmVelmorLookUp();
  return *module;
}

std::string TransformDataTraceList(const TwdmVelmorLookUp& module, std::u16string_view answer) {
  // The stylesheet is read anew on each call, so a replaced file takes effect without a restart.
  std::ifstream in(module.XMLTransformDataTraceList, std::ios::binary);
  if (!in)
    throw Exception("Cannot open the transformation file " +
                    module.XMLTransformDataTraceList.string());
  std::string stylesheet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The answer arrived as characters: hand it over as UTF-8 without its own declaration.
  std::string document = text::WideToUtf8(answer);
  size_t start = document.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && document.compare(start, 5, "<?xml") == 0) {
    // With <?xml version="1.0"?><a/> the end mark is found at 19 and the text from 21 on, <a/>,
    // remains. A declaration that never closes is left in place, and the transformation gets the
    // text unchanged.
    size_t end = document.find("?>", start);
    document = end == std::string::npos ? document : document.substr(end + 2);
  }
  return xml::TransformXml(stylesheet, document);
}

}  // namespace corvinel::lookup
