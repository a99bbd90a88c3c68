/*
 * Answers two outside services from sample data through SOAP handlers set on the service. The tax
 * handler unwraps a DataRequest document, has SampleTaxReport build an HTML page from its
 * parameters and wraps the page in the answer. The search handler compares the name asked for with
 * one owner picked from the plant at installation. Nothing is stored between requests, so the same
 * tax request gets the same report again.
 */
#include "tools/service/SampleOutsideLinks.h"

#include <memory>
#include <vector>

#include "core/Index.h"
#include "platform/net/Soap.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "platform/xml/DataBinding.h"
#include "services/DataCollector.h"
#include "services/SearchWS.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/Service.h"
#include "tools/service/SoapEndpoints.h"

namespace corvinel::tools {

namespace {

constexpr char kCollectorPath[] =
    "/VelmorDataCollector_EXE.VelmorDataCollector/soap/IVelmorDataCollector";

std::u16string Wide(const std::string& ansi) { return text::AnsiToWide(ansi); }

// Form decoding of a request parameter ("+" a blank, %XX a byte).
std::string UrlDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An escape that is cut short or not hexadecimal falls through to the last branch and is
    // copied as it stands: "%41" becomes "A", while "100%" stays "100%".
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() &&
               std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

TServiceAnswer Envelope(const net::TQName& operation, const net::TSoapParts& parts) {
  return {200, "", net::WriteResponseEnvelope(operation, parts), "text/xml; charset=\"utf-8\""};
}

net::TSoapMessage ReadRequest(const TServiceRequest& r) {
  return net::ReadEnvelope(r.Body, ContentCharset(r.ContentType));
}

// The owner the demo order searches for: the first grantee of the plant's first warranty deed.
const TParty* ListedParty(const TSamplePlant& plant) {
  // Companies are passed over because they have no first name. The result points into the plant's
  // records, and it is null when no deed qualifies.
  const TIndexes& records = plant.Records();
  for (int i = 0; i < records.Count(); ++i) {
    const TIndex& r = *records.Items(i);
    if (r.DocType() == "WARRANTY DEED" && r.Grantees().Count() > 0 &&
        !r.Grantees().Items(0)->First().empty())
      return r.Grantees().Items(0);
  }
  return nullptr;
}

// Makes a new key at each call, because an entry owns its key and the two entries of one answer
// cannot share it.
std::unique_ptr<SearchCriteria> Key(const std::u16string& first, const std::u16string& last) {
  auto key = std::make_unique<SearchCriteria>();
  key->firstName = first;
  key->lastName = last;
  key->alternateIdentity = std::u16string();
  return key;
}

}  // namespace

// BaseURL must come without a trailing slash, since the collector's path begins with one.
void AddOutsideLinkSettings(rtl::TStringList& Settings, const std::string& BaseURL) {
  Settings.SetValues("ShowTaxLink", "TRUE");
  Settings.SetValues("ShowPatriotLink", "TRUE");
  Settings.SetValues("VelmorDataCollector", BaseURL + kCollectorPath);
}

std::string SampleTaxReport(const std::u16string& RequestXml) {
  auto request =
      xml::TXMLDocument::LoadFromXML(RequestXml)->GetDocBinding<TXMLDataRequest>("DataRequest");
  if (request->Get_sRequestType() != u"TAX") throw Exception("Only TAX requests are answered");
  rtl::TStringList values;
  // Names and values arrive as wide text; the value is form-decoded after narrowing, so %XX stands
  // for one byte of the ANSI text.
  for (int i = 0; i < request->Count(); ++i) {
    auto p = request->Get_sRequestParameter(i);
    values.SetValues(text::WideToAnsi(p->Get_sName()), UrlDecode(text::WideToAnsi(p->NodeValue())));
  }
  std::string street;
  for (const char* part : {"STREET_NUMBER_1", "STREET_DIR", "STREET_1", "STREET_TYPE"})
    if (!values.Values(part).empty()) street += (street.empty() ? "" : " ") + values.Values(part);
  // A parcel number and amounts that follow from the address, so each property keeps its own.
  unsigned hash = 2166136261u;
  // This is the FNV-1a hash; the unsigned product is meant to wrap at 32 bits. The parts of the
  // street and the ZIP all enter it, so a changed ZIP alone gives other figures.
  for (char c : street + values.Values("ZIP"))
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // The value lies between 90000 and 339999, and the tax is a fortieth of it in whole dollars:
  // 100000 gives 2500.
  const unsigned assessed = 90000 + hash % 250000;
  const unsigned tax = assessed / 40;
  char parcel[32], amounts[96];
  // Each group takes other bits of the hash, and the remainders keep the groups to two or three
  // digits, 13 characters in all.
  std::snprintf(parcel, sizeof parcel, "%02u-%02u-%03u-%03u", hash % 97, (hash >> 7) % 53,
                (hash >> 13) % 997, (hash >> 23) % 511);
  // The text closes the assessed value's row and opens the tax row, so the page below adds the
  // closing tags just once, after the tax.
  std::snprintf(amounts, sizeof amounts,
                "$%u.00</td></tr><tr><th align=left>Annual tax</th><td>$%u.%02u", assessed, tax,
                hash % 100);
  std::string html =
      "<html><head><title>Tax Status</title></head><body>"
      "<h2>Tax Status Report</h2>"
      "<p>County FIPS " +
      text::EscapeMarkup(values.Values("STATE_FIPS")) + "-" +
      text::EscapeMarkup(values.Values("COUNTY_FIPS")) + ", order " +
      text::EscapeMarkup(values.Values("ID_1")) + ", requested by " +
      text::EscapeMarkup(values.Values("NAME")) +
      "</p>"
      "<table border=1 cellpadding=4>"
      "<tr><th align=left>Property</th><td>" +
      text::EscapeMarkup(street) + ", " + text::EscapeMarkup(values.Values("CITY")) + " " +
      text::EscapeMarkup(values.Values("ZIP")) +
      "</td></tr>"
      "<tr><th align=left>Parcel</th><td>" +
      parcel +
      "</td></tr>"
      "<tr><th align=left>Assessed value</th><td>" +
      amounts +
      "</td></tr>"
      "<tr><th align=left>First installment</th><td>PAID</td></tr>"
      "<tr><th align=left>Second installment</th><td>" +
      std::string(hash % 3 == 0 ? "DUE" : "PAID") +
      "</td></tr>"
      "<tr><th align=left>Tax sales, forfeitures</th><td>None</td></tr>"
      "</table></body></html>";
  return html;
}

void InstallSampleOutsideLinks(TService& Service, const TSamplePlant& Plant) {
  // A request that cannot be answered still comes back as a SOAP answer with HTTP status 200; the
  // failure is told by iRequestResult 400 and its message. The request's id is copied before the
  // try block, so a failed answer carries it too. The envelope is read outside the block, and an
  // error there leaves the handler.
  Service.SetHandler("getData", [](const TServiceRequest& r) {
    const net::TSoapMessage m = ReadRequest(r);
    auto request = m.Parts.Get<std::unique_ptr<TVelmorDataExchange>>("Request");
    TVelmorDataExchange answer;
    if (request) answer.sRequestId = request->sRequestId;
    try {
      if (!request || request->sRequestData.empty())
        throw Exception("The request carries no DataRequest document");
      answer.sResultData = Wide(SampleTaxReport(request->sRequestData));
      answer.iRequestResult = 200;
    } catch (const Exception& e) {
      answer.iRequestResult = 400;
      answer.sRequestResultMessage = Wide(e.what());
    }
    net::TSoapParts out;
    out.Add("return", answer);
    return Envelope(m.Operation, out);
  });

  // The name is copied into strings that the handler captures by value, so the handler keeps no
  // reference to the plant or its records.
  const TParty* listed = ListedParty(Plant);
  const std::string listedLast = listed ? listed->Last() : std::string();
  const std::string listedFirst = listed ? listed->First() : std::string();
  Service.SetHandler("Search", [listedLast, listedFirst](const TServiceRequest& r) {
    const net::TSoapMessage m = ReadRequest(r);
    const std::u16string first = m.Parts.Get<std::u16string>("firstName");
    const std::u16string last = m.Parts.Get<std::u16string>("lastName");
    Matches answer;
    answer.currentDate = Wide(rtl::FormatDateTime("yyyy-mm-dd'T'hh:nn:ss", rtl::Now()));
    answer.lastUpdated = std::u16string(u"2026-01-05T06:00:00");
    auto sdn = std::make_unique<entry2>();
    sdn->key = Key(first, last);
    // The list is set empty first, so a name without a hit is answered with an entry holding no
    // matches rather than with no entry.
    sdn->value = SdnMatches2();
    // Without a listed party both names are empty, and the first test keeps a search for an empty
    // name from matching them.
    if (!listedLast.empty() && text::SameText(text::WideToAnsi(last), listedLast) &&
        text::SameText(text::WideToAnsi(first), listedFirst)) {
      auto hit = std::make_unique<matches3>();
      hit->name_ = Wide(listedLast + ", " + listedFirst);
      hit->sanctionsProgram = std::u16string(u"SAMPLE-LIST<br>Listed for the demonstration");
      hit->streetAddress = std::u16string(u"1 Harbour Road");
      hit->city = std::u16string(u"Port Sample");
      hit->country = std::u16string(u"Samplestan");
      sdn->value.Value().push_back(std::move(hit));
    }
    answer.sdnMatches.push_back(std::move(sdn));
    // The alert list gets an entry for the same name but never a match, not even for the listed
    // owner.
    auto alert = std::make_unique<entry>();
    alert->key = Key(first, last);
    alert->value = AlertMatches2();
    answer.alertMatches.push_back(std::move(alert));
    net::TSoapParts out;
    out.Add("return", answer);
    return Envelope(m.Operation, out);
  });
}

}  // namespace corvinel::tools
