/*
 * Plays a title-plant data service whose whole progress travels with the client. UGSubmit packs
 * the request text into the returned id; UGDownload unpacks it, parses its keys and picks the
 * answer from them. The retrieve id of one download names the part just sent, and the client hands
 * it back to get the next part. TitlePlantAnswer routes the operation by name and wraps the
 * response in a SOAP envelope.
 */
#include "tools/service/SampleTitlePlant.h"

#include <map>
#include <vector>

#include "platform/net/Soap.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"
#include "services/lookup/UGService.h"

namespace corvinel::tools {

namespace {

using lookup::cResponse;

// Splits at each ";" and then at the first "=", so a value may itself contain "=". A piece without
// "=" is dropped and a repeated key keeps its last value: "parts=3;lots=3-5,7" gives parts "3" and
// lots "3-5,7".
std::map<std::string, std::string> ReadRequest(std::string_view text) {
  std::map<std::string, std::string> keys;
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view pair = text.substr(0, end);
    size_t eq = pair.find('=');
    if (eq != std::string_view::npos)
      keys[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
    // The last pair has no ";" after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return keys;
}

// Empty items are kept, so "A,,B" gives three items and "A," gives "A" and "". An empty text gives
// none.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::string Esc(std::string_view utf8) { return text::EscapeMarkup(utf8); }

std::string ListAnswer(int parcels) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><datatrace version=\"1\"><list>";
  for (int i = 1; i <= parcels; ++i)
    out += "<parcel folio=\"12-34-" + std::to_string(500 + i) + "\" owner=\"OWNER " +
           std::to_string(i) + "\" situs=\"" + std::to_string(i) + " Oak St\" legal=\"Lot " +
           std::to_string(i) + " Oak Grove\"/>";
  return out + "</list></datatrace>";
}

// Builds one xref_param per item of "lots", each with its own plat book from 41 up: "3-5,A-C,7"
// gives books 41, 42 and 43, the last without a thru_lot. The fallbacks apply only when a key is
// missing; a bare "lots=" yields no xref_param at all.
std::string LegalAnswer(const std::map<std::string, std::string>& keys) {
  auto get = [&](const std::string& key, const std::string& fallback) {
    auto it = keys.find(key);
    return it == keys.end() ? fallback : it->second;
  };
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><datatrace version=\"1\">"
      "<response state=\"FL\" county=\"12\" outcome=\"found\"><search_group><submitted_param>"
      "<tax_param><folio><freeform>12-34-567</freeform></folio></tax_param>";
  int book = 40;
  for (const std::string& lots : Split(get("lots", "3-5,A-C,7"), ',')) {
    size_t dash = lots.find('-');
    std::string from = lots.substr(0, dash);
    std::string to = dash == std::string::npos ? "" : lots.substr(dash + 1);
    out += "<xref_param><title_param><property_legal type=\"platted\">";
    out +=
        "<section label=\"Sec\">14</section><township><number>2</number><dir>S</dir>"
        "</township><range><number>9</number><dir>E</dir></range>";
    out += "<plat><book_page><book>" + std::to_string(++book) +
           "</book><page>17</page></book_page></plat><block>B</block>";
    out +=
        "<lot>" + Esc(from) + "</lot>" + (to.empty() ? "" : "<thru_lot>" + Esc(to) + "</thru_lot>");
    out += "</property_legal></title_param></xref_param>";
  }
  out +=
      "</submitted_param><search_object><search_unit><tax_report><tax_parcel><property>"
      "<property_legal><freeform>Oak Grove subdivision</freeform></property_legal>"
      "</property></tax_parcel><current_taxes><current_assessment><ownership>"
      "<acquired><inst><number>2019-001234</number></inst></acquired>";
  for (const std::string& owner : Split(get("owners", "SMITH JOHN"), '|'))
    out += "<owner><name>" + Esc(owner) + "</name></owner>";
  out +=
      "</ownership></current_assessment></current_taxes></tax_report></search_unit>"
      "</search_object></search_group></response></datatrace>";
  return out;
}

std::u16string W(std::string_view utf8) { return text::Utf8ToWide(utf8); }

// The request id is "UG|" + the request text; 8-bit on the wire, ASCII in practice.
constexpr char kUidPrefix[] = "UG|";

// A refusal returns before mUID is set, so only an accepted request gets an id that Download can
// read.
void Submit(const net::TSoapMessage& m, cResponse& r) {
  const std::u16string password = m.Parts.Get<std::u16string>("strPassword");
  if (password.empty() || password == u"wrong") {
    r.mStatusCode = -3;
    r.mStatusText = u"Login refused";
    r.mApplicationMessages = u"User or password not valid";
    return;
  }
  r.mStatusCode = 0;
  r.mStatusText = u"Accepted";
  r.mApplicationMessages = u"Request queued";
  r.mUID = kUidPrefix + text::WideToAnsi(m.Parts.Get<std::u16string>("strRequest"));
}

void Download(const net::TSoapMessage& m, cResponse& r) {
  const std::string uid = m.Parts.Get<std::string>("strUID");
  // Searching backwards from position 0 can match only at the start, which makes this a "starts
  // with" test.
  if (uid.rfind(kUidPrefix, 0) != 0) {
    r.mStatusCode = -2;
    r.mStatusText = u"Unknown request";
    r.mApplicationMessages = W("No request " + uid);
    return;
  }
  // sizeof counts the terminating zero too, so one is taken off to skip just the three prefix
  // characters.
  const auto keys = ReadRequest(uid.substr(sizeof kUidPrefix - 1));
  const std::string previous = m.Parts.Get<std::string>("strPrevRetrieveID");
  // The first character of the previous id is skipped: "P2" asks for part 3. No previous id, or
  // one whose rest is no number, gives part 1.
  const int part = previous.empty() ? 1 : rtl::StrToIntDef(previous.substr(1), 0) + 1;
  r.mRetrieveID = W("P" + std::to_string(part));
  auto key = [&](const std::string& name) {
    auto it = keys.find(name);
    return it == keys.end() ? std::string() : it->second;
  };
  const std::string answer = key("answer");
  // An unreadable count falls back to 2, and zero or less is raised to 1.
  const int parts = std::max(1, rtl::StrToIntDef(key("parts"), 2));
  r.mStatusText = u"Part " + W(std::to_string(part));
  if (answer == "list") {
    r.mStatusCode = 1;
    r.mData = W(ListAnswer(rtl::StrToIntDef(key("parcels"), 2)));
  } else if (answer == "failmid" && part >= 2) {
    // Reached from the second part on; the first part of "failmid" drops to the last branch and
    // reports progress.
    r.mStatusCode = -7;
    r.mStatusText = u"Plant error";
    r.mApplicationMessages = u"Index offline";
    r.mData = u"<datatrace/>";
  } else if (answer == "malformed") {
    r.mStatusCode = 1;
    r.mData = u"<datatrace><response>";
  } else if (answer == "legal" && part >= parts) {
    // Asking again after the last part repeats the complete answer, because the test is "at least"
    // and not "equal".
    r.mStatusCode = 1;
    r.mData = W(LegalAnswer(keys));
  } else {
    r.mStatusCode = 0;  // endless, or a legal answer still on its way
    r.mData = u"<datatrace/>";
  }
}

}  // namespace

TServiceAnswer TitlePlantAnswer(const net::TSoapMessage& m) {
  const std::string& op = m.Operation.Name;
  net::TSoapParts out;
  // UGDone is answered with an envelope that has no return part.
  if (op != "UGDone") {
    cResponse r;
    if (op == "UGSubmit") Submit(m, r);
    else if (op == "UGDownload") Download(m, r);
    else r.mStatusText = u"Pending";
    out.Add("return", r);
  }
  return {200, "", net::WriteResponseEnvelope(m.Operation, out), "text/xml; charset=\"utf-8\""};
}

}  // namespace corvinel::tools
