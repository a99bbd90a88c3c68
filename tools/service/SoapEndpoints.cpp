/*
 * Plays the SOAP services from a table that ties each interface to its paths, WSDL names and
 * optional key part. A parsed request enters at SoapAnswer, which checks the operation against the
 * endpoint's interface, looks for a fixture file and only then builds an answer in code. The
 * built-in answers read the request's parts, fill a result object and wrap it in a response
 * envelope named after the request's operation. No state is kept between requests; the endpoint
 * table is built once and then only read.
 */
#include "tools/service/SoapEndpoints.h"

#include <ctime>
#include <fstream>
#include <iterator>

#include "platform/net/Soap.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"
#include "platform/xml/DataBinding.h"
#include "services/DataCollector.h"
#include "services/MailService.h"
#include "services/SearchWS.h"
#include "services/lookup/UGService.h"
#include "tools/service/SampleTitlePlant.h"

namespace corvinel::tools {

namespace fs = std::filesystem;

namespace {

// Both the data collector and the mail service report this as their version, the mail service also
// as its echoDebug result.
constexpr char kVersion[] = "corvinel-service";
// When the sample sanctions lists were last updated.
constexpr char16_t kListsUpdated[] = u"2026-01-05T06:00:00";

// Widens byte by byte, so the text must be ASCII: a UTF-8 character of two bytes would become two
// wrong units.
std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Escape(std::string_view text) { return text::EscapeMarkup(text); }

// UTC without a zone suffix, in the same form as kListsUpdated. gmtime_r fills a local struct, so
// server threads don't share gmtime's static buffer. The 19 characters and the terminator fit the
// 32-byte buffer.
std::u16string Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return Wide(text);
}

TServiceAnswer Envelope(const net::TQName& operation, const net::TSoapParts& parts) {
  return {200, "", net::WriteResponseEnvelope(operation, parts), "text/xml; charset=\"utf-8\""};
}

// ---- Sanctions-list search: nothing found, with the searched names echoed ----

std::unique_ptr<SearchCriteria> Criteria(const std::u16string& first, const std::u16string& last,
                                         const std::u16string& alternate) {
  auto c = std::make_unique<SearchCriteria>();
  c->firstName = first;
  c->lastName = last;
  c->alternateIdentity = alternate;
  return c;
}

// The four single-list searches return early with no parts at all. The others return a Matches
// object with one entry per searched name and list, each holding the name as key and an empty
// match set as value.
TServiceAnswer SanctionsAnswer(const net::TSoapMessage& m) {
  const std::string& op = m.Operation.Name;
  net::TSoapParts out;
  if (op == "SearchSdns" || op == "SearchSdnsRefined" || op == "SearchAlerts" ||
      op == "SearchAlertsRefined")
    return Envelope(m.Operation, out);  // an empty inline array: no return element

  // Brings both request forms to one list: a multisearch carries an array of criteria, any other
  // operation three separate strings that become a list of one. The loop below then serves both.
  std::vector<std::unique_ptr<SearchCriteria>> names;
  if (op == "Multisearch" || op == "MultisearchRefined") {
    names = m.Parts.Get<std::unique_ptr<SearchCriteria>>("criteria", Array_Of_SearchCriteriaInfo());
  } else {
    names.push_back(Criteria(m.Parts.Get<std::u16string>("firstName"),
                             m.Parts.Get<std::u16string>("lastName"),
                             m.Parts.Get<std::u16string>("alternateIdentity")));
  }
  const auto scope = m.Parts.Get<SearchScope>("scope", SearchScopeInfo());
  Matches answer;
  answer.currentDate = Now();
  answer.lastUpdated = std::u16string(kListsUpdated);
  for (const auto& name : names) {
    // An array element may be a null pointer; it gets no entry.
    if (!name) continue;
    // Each entry owns its key through a unique_ptr, so a name that goes into both lists needs two
    // separate copies.
    auto copy = [&] {
      return Criteria(name->firstName.Value(), name->lastName.Value(),
                      name->alternateIdentity.Value());
    };
    // The two tests exclude rather than select: SDN fills only sdnMatches, ALERT only
    // alertMatches, and any other scope fills both. Two names searched under such a scope give two
    // entries in each list.
    if (scope != SearchScope::ALERT) {
      auto e = std::make_unique<entry2>();
      e->key = copy();
      e->value = SdnMatches2();
      answer.sdnMatches.push_back(std::move(e));
    }
    if (scope != SearchScope::SDN) {
      auto e = std::make_unique<entry>();
      e->key = copy();
      e->value = AlertMatches2();
      answer.alertMatches.push_back(std::move(e));
    }
  }
  out.Add("return", answer);
  return Envelope(m.Operation, out);
}

// ---- Data collector: a plain-text report of what was asked ----

TServiceAnswer DataCollectorAnswer(const net::TSoapMessage& m) {
  // Problems with the inner document are reported inside a normal envelope: the HTTP status stays
  // 200 while iRequestResult says 400. The request id is copied before the try block, so a failed
  // answer can still be matched to its request.
  auto request = m.Parts.Get<std::unique_ptr<TVelmorDataExchange>>("Request");
  TVelmorDataExchange answer;
  answer.sServiceVersion = Wide(kVersion);
  if (request) answer.sRequestId = request->sRequestId;
  try {
    if (!request || request->sRequestData.empty())
      throw Exception("The request carries no DataRequest document");
    auto data = xml::TXMLDocument::LoadFromXML(request->sRequestData)
                    ->GetDocBinding<TXMLDataRequest>("DataRequest");
    std::u16string report = data->Get_sRequestType() + u" report for state FIPS " +
                            Wide(std::to_string(data->Get_iStateFIPS())) + u", county FIPS " +
                            Wide(std::to_string(data->Get_iCountyFIPS())) + u"\r\n";
    // Adds one "name: value" line per parameter, in document order, after the heading line with
    // the request type and the two FIPS numbers.
    for (int i = 0; i < data->Count(); ++i) {
      auto parameter = data->Get_sRequestParameter(i);
      report += parameter->Get_sName() + u": " + parameter->NodeValue() + u"\r\n";
    }
    answer.iRequestResult = 200;
    answer.sResultData = report;
  } catch (const Exception& e) {
    // An Exception thrown halfway leaves sResultData unset, since the report is assigned only once
    // complete.
    answer.iRequestResult = 400;
    answer.sRequestResultMessage = xml::Utf8ToWide(text::AnsiToUtf8(e.what()));
  }
  net::TSoapParts out;
  out.Add("return", answer);
  return Envelope(m.Operation, out);
}

// ---- Mail service: accepts every well-formed e-mail request ----

TServiceAnswer MailAnswer(const net::TSoapMessage& m) {
  net::TSoapParts out;
  // echoDebug takes a "Value" part instead of "Request", so it must be handled before the e-mail
  // path. Without a value the answer keeps TDebugAction's default action.
  if (m.Operation.Name == "echoDebug") {
    auto value = m.Parts.Get<std::unique_ptr<TDebugAction>>("Value");
    TDebugAction answer;
    if (value) answer.Action = value->Action;
    if (answer.Action == TDebugActionType::daGetVersion) answer.sResult = Wide(kVersion);
    out.Add("return", answer);
    return Envelope(m.Operation, out);
  }
  auto request = m.Parts.Get<std::unique_ptr<TCvlMailEx>>("Request");
  TCvlMailEx answer;
  answer.sServiceVersion = Wide(kVersion);
  if (request) answer.sRequestId = request->sRequestId;
  try {
    if (!request || request->sRequestData.empty())
      throw Exception("The request carries no EMailRequest document");
    // The document is parsed only to prove it readable and to name the recipient in the reply;
    // nothing is sent.
    auto mail = xml::TXMLDocument::LoadFromXML(request->sRequestData)
                    ->GetDocBinding<TXMLEMailRequest>("EMailRequest");
    answer.iRequestResult = 200;
    answer.iResponseType = TResponseType::rrOK;
    answer.sRequestResultMessage = u"Queued for " + mail->Get_sSendTo();
  } catch (const Exception& e) {
    answer.iRequestResult = 400;
    answer.iResponseType = TResponseType::rrError;
    answer.sRequestResultMessage = xml::Utf8ToWide(text::AnsiToUtf8(e.what()));
  }
  out.Add("return", answer);
  return Envelope(m.Operation, out);
}

// An empty result means "no such fixture" and lets the caller try the next name. The name can
// contain text from the request, so a slash, which would lead into another folder, and a NUL,
// which would cut the path short, are turned down, as are names over 255 bytes. The error_code
// overload makes a failed lookup count as absent instead of throwing.
std::optional<TServiceAnswer> FixtureFile(const fs::path& folder, const std::string& name) {
  if (name.size() > 255 || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return std::nullopt;
  const fs::path path = folder / name;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return TServiceAnswer{500, "Fixture file unreadable", {}, {}};
  return TServiceAnswer{200, "", std::move(bytes), "text/xml; charset=\"utf-8\""};
}

}  // namespace

const std::vector<TSoapEndpoint>& SoapEndpoints() {
  // SoapAnswer compares these interface pointers by address to choose the built-in answer. Only
  // the sanctions search names a key part.
  static const std::vector<TSoapEndpoint> endpoints{
      {&SearchWSInterface(), "/services/Search", "/services/Search", "Search", "SearchPort",
       "lastName"},
      {&IVelmorDataCollectorInterface(),
       "/VelmorDataCollector_EXE.VelmorDataCollector/soap/IVelmorDataCollector",
       "/VelmorDataCollector_EXE.VelmorDataCollector/wsdl/IVelmorDataCollector",
       "IVelmorDataCollectorservice", "IVelmorDataCollectorPort", ""},
      {&ICvlMailInterface(), "/cvlmail/cvlmail.dll/soap/ICvlMail",
       "/cvlmail/cvlmail.dll/wsdl/ICvlMail", "ICvlMailservice", "ICvlMailPort", ""},
      {&lookup::cUGSoapInterfacePortTypeInterface(), "/ugservice/soap/cUGSoapInterfacePortType",
       "/ugservice/wsdl/cUGSoapInterfacePortType", "cUGSoapInterface_Service",
       "cUGSoapInterfacePort", ""},
  };
  return endpoints;
}

std::string EndpointWSDL(const TSoapEndpoint& endpoint, const std::string& endpointURL) {
  const net::TInterfaceInfo& intf = *endpoint.Interface;
  // Escaped once here because it goes into two attribute values.
  const std::string ns = Escape(intf.Namespace);
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out +=
      "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
      "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:tns=\"" +
      ns + "\" name=\"" + intf.Name + "service\" targetNamespace=\"" + ns + "\">\n";
  out += "  <portType name=\"" + intf.Name + "\">\n";
  for (const auto& op : intf.Operations) out += "    <operation name=\"" + op + "\"/>\n";
  out += "  </portType>\n";
  // The names must agree across the sections: the binding's type refers to the portType, and the
  // port below refers to this name with its "binding" suffix.
  out += "  <binding name=\"" + intf.Name + "binding\" type=\"tns:" + intf.Name + "\">\n";
  out += "    <soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n";
  for (const auto& op : intf.Operations)
    out += "    <operation name=\"" + op + "\"><soap:operation soapAction=\"" +
           Escape(intf.SoapActionOf(op)) + "\" style=\"rpc\"/></operation>\n";
  out += "  </binding>\n";
  out += "  <service name=\"" + endpoint.WSDLService + "\">\n";
  out += "    <port name=\"" + endpoint.WSDLPort + "\" binding=\"tns:" + intf.Name +
         "binding\"><soap:address location=\"" + Escape(endpointURL) + "\"/></port>\n";
  out += "  </service>\n</definitions>\n";
  return out;
}

// SOAP 1.1 over HTTP sends faults with status 500.
TServiceAnswer SoapFaultAnswer(const std::string& faultCode, const std::string& faultString) {
  return {500, "Internal Server Error",
          net::WriteFaultEnvelope(net::ESoapFault(faultCode, faultString)),
          "text/xml; charset=\"utf-8\""};
}

TServiceAnswer SoapAnswer(const TSoapEndpoint& endpoint, const net::TSoapMessage& message,
                          const fs::path& fixtures) {
  const net::TInterfaceInfo& intf = *endpoint.Interface;
  const std::string& op = message.Operation.Name;
  // Runs before the fixture lookup, so the operation part of a file name is always one the
  // interface declares.
  if (message.Operation.Namespace != intf.Namespace || intf.IndexOf(op) < 0)
    return SoapFaultAnswer("SOAP-ENV:Client", "No operation \"" + op + "\" in namespace \"" +
                                                  message.Operation.Namespace + "\"");
  if (!fixtures.empty()) {
    if (!endpoint.KeyPart.empty()) {
      // With lastName "Smith", operation X tries X.Smith.xml, then X.xml, then the built-in
      // answer. A missing, structured or empty key goes straight to X.xml.
      const net::TSoapValue* key = message.Parts.Find(endpoint.KeyPart);
      if (key != nullptr && key->Kind() == net::TSoapValue::TKind::Simple && !key->Text().empty())
        if (auto answer = FixtureFile(fixtures, op + "." + key->Text() + ".xml")) return *answer;
    }
    if (auto answer = FixtureFile(fixtures, op + ".xml")) return *answer;
  }
  if (&intf == &SearchWSInterface()) return SanctionsAnswer(message);
  if (&intf == &IVelmorDataCollectorInterface()) return DataCollectorAnswer(message);
  if (&intf == &lookup::cUGSoapInterfacePortTypeInterface()) return TitlePlantAnswer(message);
  // Mail is the fallback, so a new endpoint in the table needs its own branch above or it will
  // answer as mail.
  return MailAnswer(message);
}

// The search runs on a lowercased copy, but the value is cut from the original and keeps its case.
// Lowercasing doesn't change the length, so the position fits both. For text/xml; Charset="UTF-8"
// ; x=1 the match is at 10, the value starts at 18, and the result is UTF-8.
std::string ContentCharset(std::string_view contentType) {
  std::string lower;
  for (char c : contentType) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  size_t p = lower.find("charset=");
  if (p == std::string::npos) return "utf-8";
  std::string value(contentType.substr(p + 8));
  value = value.substr(0, value.find(';'));
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  // Works only after the trimming above: a trailing blank would hide the closing quote.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value.empty() ? "utf-8" : value;
}

}  // namespace corvinel::tools
