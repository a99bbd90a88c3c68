/*
 * Copies the answer of a name screening into a new identity report, passing the service's free
 * text through one cleaning routine. BuildIdentityReport walks the sanctions-list entries first
 * and the fraud-alert entries second. An entry can fill the root's Party with the searched name,
 * and each hit object it holds adds one Match. Reading or writing a missing child creates it, so
 * the order of the calls here also fixes the order of the elements.
 */
#include "services/IdentityReportBuilder.h"

#include "platform/rtl/Exception.h"
#include "services/IdentityReport.h"
#include "services/SearchWS.h"

namespace corvinel {

namespace {

// The replacements are all ASCII, so one routine serves 8-bit and UTF-16 text alike.
template <class Char>
std::basic_string<Char> Clean(std::basic_string_view<Char> text) {
  std::basic_string<Char> out;
  // Room for one added carriage return per 16 characters; text with more lone line feeds only
  // costs a reallocation.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (c == Char('\n')) {
      // The test reads the input, not the output: "a\nb" becomes "a\r\nb", "a\r\nb" stays as it
      // is, and "\n\n" becomes two CR LF pairs. A line feed at index 0 has no predecessor to look
      // at.
      if (i == 0 || text[i - 1] != Char('\r')) out += Char('\r');
      out += Char('\n');
    } else if (c == Char(']')) {
      out += Char(',');
    } else if (c == Char('[')) {
      out += Char(' ');
    } else {
      out += c;
    }
  }
  return out;
}

const std::u16string& Text(const net::TOptional<std::u16string>& value) { return value.Value(); }

// The searched name of an entry goes into the root's Party, part by part, when not empty.
void AssignSearchedName(TXMLIdentityReport& report, const SearchCriteria* key) {
  if (key == nullptr) return;
  std::u16string value;
  // Get_Party runs only when text is left, so an empty part creates no element. With several
  // entries, a later one overwrites just the parts it has.
  if (AssignCleanText(value, Text(key->lastName))) report.Get_Party()->Set_sLastName(value);
  if (AssignCleanText(value, Text(key->firstName))) report.Get_Party()->Set_sFirstName(value);
  if (AssignCleanText(value, Text(key->alternateIdentity))) report.Get_Party()->Set_sText(value);
}

void AddSanctionsHit(TXMLIdentityReport& report, const SdnMatch& hit) {
  report.Set_bRepFound(true);
  auto match = report.Get_Matches()->Add();
  match->Set_sRepType(kPatriotReport);
  match->Set_sRepName(CleanReportText(Text(hit.sanctionsProgram)));
  auto address = match->Get_Address();
  address->Set_sStreetName(CleanReportText(Text(hit.streetAddress)));
  address->Set_sCity(CleanReportText(Text(hit.city)));
  const std::u16string country = CleanReportText(Text(hit.country));
  if (!country.empty()) {
    const std::u16string city = address->Get_sCity();
    // City and country share one field: "Lyon" and "France" give "Lyon, France", while a country
    // without a city stands alone, with no comma.
    address->Set_sCity(city.empty() ? country : city + u", " + country);
  }
  match->Set_sText(CleanReportText(Text(hit.individual)));
  auto party = match->Get_Party()->Add();
  party->Set_sLastName(CleanReportText(Text(hit.name_)));
  party->Set_sText(CleanReportText(Text(hit.alternateIdentity)));
}

void AddAlertHit(TXMLIdentityReport& report, const AlertMatch& hit) {
  report.Set_bRepFound(true);
  auto match = report.Get_Matches()->Add();
  match->Set_sRepType(kFraudAlerts);
  match->Set_sRepName(CleanReportText(Text(hit.description)));
  match->Set_sDate(Text(hit.date));  // as the service sent it
  match->Set_sEntity(CleanReportText(Text(hit.entity)));
  match->Set_sRefURL(CleanReportText(Text(hit.href)));
  match->Get_Address()->Set_sCity(CleanReportText(Text(hit.location)));
  match->Get_Party()->Add()->Set_sLastName(CleanReportText(Text(hit.name_)));
  match->Set_sText(CleanReportText(Text(hit.realProperties)));
}

}  // namespace

std::u16string CleanReportText(std::u16string_view text) { return Clean(text); }

std::string CleanReportText(std::string_view text) { return Clean(text); }

bool AssignCleanText(std::u16string& destination, std::u16string_view text) {
  // Cleaning comes before trimming, so a leading bracket disappears as a blank: "[Smith]" turns
  // into " Smith," and then "Smith,".
  const std::u16string cleaned = CleanReportText(text);
  size_t first = 0, last = cleaned.size();
  while (first < last && cleaned[first] <= u' ') ++first;
  while (last > first && cleaned[last - 1] <= u' ') --last;
  if (first == last) return false;
  destination = cleaned.substr(first, last - first);
  return true;
}

std::shared_ptr<TXMLIdentityReport> BuildIdentityReport(const Matches* answer) {
  if (answer == nullptr) throw Exception("The sanctions-list search gave no answer.");
  auto report = NewIdentityReport();
  report->Set_dSearchedAt(Text(answer->currentDate));
  report->Set_dLastUpdated(Text(answer->lastUpdated));
  // Written before the hits, so the element exists in a report without any; the first hit turns it
  // to true.
  report->Set_bRepFound(false);
  for (const auto& entry : answer->sdnMatches) {
    if (!entry) continue;
    AssignSearchedName(*report, entry->key.Value().get());
    for (const auto& hit : entry->value.Value())
      if (hit) AddSanctionsHit(*report, *hit);
  }
  for (const auto& entry : answer->alertMatches) {
    if (!entry) continue;
    AssignSearchedName(*report, entry->key.Value().get());
    for (const auto& hit : entry->value.Value())
      if (hit) AddAlertHit(*report, *hit);
  }
  return report;
}

}  // namespace corvinel
