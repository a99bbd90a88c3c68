// The sanctions-list search client against the service program: the proxy's addresses, the
// exact request of every operation, answers in every encoding a service may choose, failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/net/Http.h"
#include "platform/net/Soap.h"
#include "services/SearchWS.h"
#include "tests/support/SoapServiceTest.h"

namespace corvinel {
namespace {

using testing::AnswerEnvelope;
using testing::RequestEnvelope;

// Has no slash at its end: paths are appended with their own. The wire test also builds both
// namespaces from it, and they differ only by a final slash.
const std::string kBase = kSanctionsServiceBase;
const std::string kPath = "/services/Search";

// Converts one UTF-16 unit at a time into one, two or three bytes, so that the descriptions can be
// compared as plain strings.
std::string Utf8(const std::u16string& wide) {
  std::string out;
  for (char16_t c : wide) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // The upper bits go into the lead byte and the lower six into the second. For U+00FC, 0xFC
      // >> 6 is 3, giving C3, and 0xFC & 0x3F is 0x3C, giving BC.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Four, six and six bits. For U+20AC the parts are 2, 2 and 0x2C, which gives E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A readable form of an answer: every member that was read, in order.
std::string Field(const char* name, const net::TOptional<std::u16string>& value) {
  // A member that is absent from the answer leaves no trace, while one that is present but empty
  // shows as " alt=". The tests depend on that difference.
  if (!value.Specified()) return "";
  return std::string(" ") + name + "=" + Utf8(value.Value());
}
// Takes a pointer because an entry may have come without a key; that case stays visible as
// "key=none".
std::string Describe(const SearchCriteria* key) {
  if (key == nullptr) return " key=none";
  return " key{" + Field("first", key->firstName) + Field("last", key->lastName) +
         Field("alt", key->alternateIdentity) + " }";
}
std::string Describe(const SdnMatch& m) {
  // The order is fixed here and does not follow the answer. An SdnMatch that arrives with name
  // before country is still printed with country first.
  return "  sdn" + Field("alt", m.alternateIdentity) + Field("city", m.city) +
         Field("country", m.country) + Field("individual", m.individual) + Field("name", m.name_) +
         Field("program", m.sanctionsProgram) + Field("street", m.streetAddress) + "\n";
}
std::string Describe(const AlertMatch& m) {
  return "  alert" + Field("date", m.date) + Field("description", m.description) +
         Field("entity", m.entity) + Field("file", m.file_) + Field("href", m.href) +
         Field("location", m.location) + Field("name", m.name_) +
         Field("properties", m.realProperties) + "\n";
}
// Sanctions entries are labelled "entry2" and alert entries "entry", so a list read into the wrong
// member changes the text. The sanctions part comes first even though the sample answers send
// alertMatches first.
std::string Describe(const Matches& answer) {
  std::string out = "matches" + Field("current", answer.currentDate) +
                    Field("updated", answer.lastUpdated) + "\n";
  for (const auto& e : answer.sdnMatches) {
    out += "entry2" + Describe(e->key.Value().get()) + "\n";
    // Hits are dereferenced without a check, so every element of the list has to be an object. An
    // entry without hits prints its key line alone.
    for (const auto& hit : e->value.Value()) out += Describe(*hit);
  }
  for (const auto& e : answer.alertMatches) {
    out += "entry" + Describe(e->key.Value().get()) + "\n";
    for (const auto& hit : e->value.Value()) out += Describe(*hit);
  }
  return out;
}

class SearchWSTest : public testing::SoapServiceTest {
 protected:
  // The address is used directly as the endpoint; ProxyFromTheWSDL covers the other way.
  std::shared_ptr<SearchWS> Proxy() { return CreateSearchProxy(false, Url(kPath)); }
};

TEST(SearchProxy, AddressesOfTheFactory) {
  // Host, port and leading path all differ from the default, so an address that the factory
  // rebuilt from its own parts would show up.
  const std::string own = "http://10.1.2.3:8080/patriot/services/Search";
  // Without WSDL the address ends up in the URL alone. With WSDL the URL stays empty, the address
  // becomes the WSDL location, and service and port names are set.
  struct Case {
    bool useWSDL;
    std::string addr, url, wsdl, service, port;
  } cases[] = {
      {false, "", kBase + "/services/Search", "", "", ""},
      {true, "", "", kBase + "/services/Search?wsdl", "Search", "SearchPort"},
      {false, own, own, "", "", ""},  // the PatriotURL setting, unchanged
      {true, own + "?wsdl", "", own + "?wsdl", "Search", "SearchPort"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addr + (c.useWSDL ? " (WSDL)" : ""));
    auto rio = std::make_shared<net::THTTPRIO>();
    // The rio is passed in so that the settings made by the factory can be read back; nothing is
    // sent.
    auto proxy = CreateSearchProxy(c.useWSDL, c.addr, rio);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(rio->URL, c.url);
    EXPECT_EQ(rio->WSDLLocation, c.wsdl);
    EXPECT_EQ(rio->Service, c.service);
    EXPECT_EQ(rio->Port, c.port);
    proxy.reset();  // the caller's object outlives the proxy
    // The local pointer must be the last owner. A count of 2 would mean that something still holds
    // the rio after the proxy is gone.
    EXPECT_EQ(rio.use_count(), 1);
  }
  EXPECT_EQ(SearchDefaultAddress(), kBase + "/services/Search");
}

// Every operation as it reaches the service: the action matched to it by index (only the first
// four have one: Search goes out with an empty one), the content type, the envelope.
TEST_F(SearchWSTest, EveryOperationOnTheWire) {
  // The same proxy sends all eight operations, so no call may leave anything behind that shows in
  // the next envelope.
  auto proxy = Proxy();
  // Builds a new array for each call, so the two operations that take criteria do not share
  // objects.
  auto twoNames = [] {
    Array_Of_SearchCriteria criteria;
    criteria.push_back(std::make_unique<SearchCriteria>());
    criteria.back()->firstName = u"JOHN";
    criteria.back()->lastName = u"SMITH";
    criteria.push_back(std::make_unique<SearchCriteria>());
    criteria.back()->lastName = u"ACME TITLE";  // the unassigned members stay off the wire
    return criteria;
  };
  // The criteria are repeated elements without an array wrapper. The second one has no firstName,
  // and neither has an alternateIdentity, because unassigned members are left out.
  const std::string names =
      "<criteria xsi:type=\"NS2:SearchCriteria\"><firstName xsi:type=\"xsd:string\">JOHN"
      "</firstName><lastName xsi:type=\"xsd:string\">SMITH</lastName></criteria>"
      "<criteria xsi:type=\"NS2:SearchCriteria\"><lastName xsi:type=\"xsd:string\">ACME TITLE"
      "</lastName></criteria>";
  // Plain string parameters behave differently from the members of a criteria object: all three
  // are always written, even when empty. The arguments are the expected wire text, so the caller
  // passes them already in UTF-8 and with & as &amp;.
  auto three = [](const std::string& first, const std::string& last) {
    return "<firstName xsi:type=\"xsd:string\">" + first +
           "</firstName><lastName xsi:type=\"xsd:string\">" + last +
           "</lastName><alternateIdentity xsi:type=\"xsd:string\"></alternateIdentity>";
  };
  // One flag is true and the other false, so swapping them on the way would change the envelope.
  const std::string refine =
      "<matchWords xsi:type=\"xsd:boolean\">true</matchWords>"
      "<matchAll xsi:type=\"xsd:boolean\">false</matchAll>";
  // The header value is a pair of quotes, not a missing header.
  const std::string empty = "\"\"";
  struct Case {
    std::string operation;
    // Wrapping each call in a function lets operations with different parameters run through one
    // loop.
    std::function<void()> call;
    // The pairing goes by position, so the names need not agree: MultisearchRefined goes out with
    // the Multisearch action, and Multisearch with the SearchAlerts one. Matching the names here
    // would break the expected values.
    std::string soapAction;
    std::string parts;
  } cases[] = {
      {"MultisearchRefined",
       [&] { proxy->MultisearchRefined(twoNames(), SearchScope::ALERT, true, false); },
       "\"" + kBase + "/services/Multisearch\"",
       names + "<scope xsi:type=\"NS2:SearchScope\">ALERT</scope>" + refine},
      {"SearchSdns", [&] { proxy->SearchSdns(u"JOHN", u"SMITH", u""); },
       "\"" + kBase + "/services/SearchSdns\"", three("JOHN", "SMITH")},
      {"SearchRefined",
       [&] { proxy->SearchRefined(u"JOHN", u"SMITH", u"", SearchScope::SDN, true, false); },
       "\"" + kBase + "/services/Search\"",
       three("JOHN", "SMITH") + "<scope xsi:type=\"NS2:SearchScope\">SDN</scope>" + refine},
      {"Multisearch", [&] { proxy->Multisearch(twoNames(), SearchScope::BOTH); },
       "\"" + kBase + "/services/SearchAlerts\"",
       names + "<scope xsi:type=\"NS2:SearchScope\">BOTH</scope>"},
      {"SearchAlertsRefined",
       [&] { proxy->SearchAlertsRefined(u"JOHN", u"SMITH", u"", true, false); }, empty,
       three("JOHN", "SMITH") + refine},
      // A business name: no first name, and the alternate identity still travels, empty.
      {"Search", [&] { proxy->Search(u"", u"ACME TITLE", u"", SearchScope::BOTH); }, empty,
       three("", "ACME TITLE") + "<scope xsi:type=\"NS2:SearchScope\">BOTH</scope>"},
      {"SearchAlerts", [&] { proxy->SearchAlerts(u"\u0141ukasz", u"M\u00fcller & Co", u""); },
       empty, three("\xC5\x81ukasz", "M\xC3\xBCller &amp; Co")},
      {"SearchSdnsRefined", [&] { proxy->SearchSdnsRefined(u"JOHN", u"SMITH", u"", true, false); },
       empty, three("JOHN", "SMITH") + refine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // Forgets the previous operation's request, so that LastRequest cannot return an old one if
    // this call sends nothing.
    svc_->ClearRequests();
    ASSERT_NO_THROW(c.call());
    auto r = LastRequest();
    EXPECT_EQ(r.Service, "SearchWS");
    EXPECT_EQ(r.Base, "/outside");
    EXPECT_EQ(r.Action, c.operation);
    EXPECT_EQ(r.SoapAction, c.soapAction);
    EXPECT_EQ(r.ContentType, "text/xml; charset=\"utf-8\"");
    // The two namespaces differ only by the final slash: the operation's has it, the types' does
    // not. The parts in between must match to the character, including their order.
    EXPECT_EQ(r.Body, RequestEnvelope(
                          kBase + "/", kBase,
                          "<NS1:" + c.operation + ">" + c.parts + "</NS1:" + c.operation + ">"));
  }
}

// One answer, written the way a multiRef-style toolkit writes it and the way an inline one
// does: the same objects come out. A key shared by two entries is read into each entry.
std::string MultiRefAnswer() {
  // The body starts with a bare reference and the objects follow as siblings: id0 points to the
  // entries a and s, both of these to the key k, and their values to a1, s1 and s2. Both lists use
  // the type names entry and matches, so only the member that holds a list tells alerts from
  // sanctions hits. The result element is called SearchReturn here and return in the inline form;
  // both have to be accepted.
  return AnswerEnvelope(R"(
<ns1:SearchResponse xmlns:ns1="http://sanctions.corvinel.example.com/">
 <SearchReturn href="#id0"/>
</ns1:SearchResponse>
<multiRef id="id0" soapenc:root="0" xsi:type="ns2:Matches" xmlns:ns2="http://sanctions.corvinel.example.com">
 <alertMatches xsi:type="soapenc:Array" soapenc:arrayType="ns2:entry[1]"><item href="#a"/></alertMatches>
 <currentDate xsi:type="xsd:string">2026-03-01 10:15</currentDate>
 <lastUpdated xsi:type="xsd:string">2026-02-28</lastUpdated>
 <sdnMatches xsi:type="soapenc:Array" soapenc:arrayType="ns2:entry[1]"><item href="#s"/></sdnMatches>
</multiRef>
<multiRef id="a" soapenc:root="0" xsi:type="ns2:entry" xmlns:ns2="http://sanctions.corvinel.example.com">
 <key href="#k"/>
 <value xsi:type="soapenc:Array" soapenc:arrayType="ns2:matches[1]"><item href="#a1"/></value>
</multiRef>
<multiRef id="s" soapenc:root="0" xsi:type="ns2:entry" xmlns:ns2="http://sanctions.corvinel.example.com">
 <key href="#k"/>
 <value xsi:type="soapenc:Array" soapenc:arrayType="ns2:matches[2]"><item href="#s1"/><item href="#s2"/></value>
</multiRef>
<multiRef id="k" soapenc:root="0" xsi:type="ns2:SearchCriteria" xmlns:ns2="http://sanctions.corvinel.example.com">
 <alternateIdentity xsi:type="xsd:string"></alternateIdentity>
 <firstName xsi:type="xsd:string">JOHN</firstName>
 <lastName xsi:type="xsd:string">SMITH</lastName>
</multiRef>
<multiRef id="a1" soapenc:root="0" xsi:type="ns2:matches" xmlns:ns2="http://sanctions.corvinel.example.com">
 <date xsi:type="xsd:string">[2025-11-02]</date>
 <description xsi:type="xsd:string">Deed fraud [reported]</description>
 <entity xsi:type="xsd:string">Kent County Recorder</entity>
 <file xsi:type="xsd:string">alert-77.pdf</file>
 <href xsi:type="xsd:string">http://alerts.example/77</href>
 <location xsi:type="xsd:string">Dover, DE</location>
 <name xsi:type="xsd:string">SMITH, JOHN</name>
 <realProperties xsi:type="xsd:string">12 Elm St</realProperties>
</multiRef>
<multiRef id="s1" soapenc:root="0" xsi:type="ns2:matches" xmlns:ns2="http://sanctions.corvinel.example.com">
 <alternateIdentity xsi:type="xsd:string">a.k.a. J. SMYTHE</alternateIdentity>
 <city xsi:type="xsd:string">Havana</city>
 <country xsi:type="xsd:string">Cuba</country>
 <individual xsi:type="xsd:string">individual</individual>
 <name xsi:type="xsd:string">SMITH, John</name>
 <sanctionsProgram xsi:type="xsd:string">[CUBA]</sanctionsProgram>
 <streetAddress xsi:type="xsd:string">Calle 5</streetAddress>
</multiRef>
<multiRef id="s2" soapenc:root="0" xsi:type="ns2:matches" xmlns:ns2="http://sanctions.corvinel.example.com">
 <name xsi:type="xsd:string">SMITH TRADING</name>
 <sanctionsProgram xsi:type="xsd:string">[SDGT]</sanctionsProgram>
</multiRef>)");
}

// Carries the same data as MultiRefAnswer, with each object nested where it belongs. A value
// changed in one of them has to be changed in the other and in the expected text of
// AnswersReadIntoTheObjects.
std::string InlineAnswer() {
  // This form has no references, so the key is written out in full in both entries. Its
  // alternateIdentity is present but empty.
  const std::string key =
      R"(<key xsi:type="ns2:SearchCriteria"><alternateIdentity xsi:type="xsd:string"></alternateIdentity><firstName xsi:type="xsd:string">JOHN</firstName><lastName xsi:type="xsd:string">SMITH</lastName></key>)";
  return AnswerEnvelope(R"(
<ns1:SearchResponse xmlns:ns1="http://sanctions.corvinel.example.com/" xmlns:ns2="http://sanctions.corvinel.example.com">
 <return xsi:type="ns2:Matches">
  <alertMatches xsi:type="soapenc:Array" soapenc:arrayType="ns2:entry[1]">
   <item xsi:type="ns2:entry">)" +
                        key + R"(
    <value xsi:type="soapenc:Array" soapenc:arrayType="ns2:matches[1]">
     <item xsi:type="ns2:matches"><date xsi:type="xsd:string">[2025-11-02]</date><description xsi:type="xsd:string">Deed fraud [reported]</description><entity xsi:type="xsd:string">Kent County Recorder</entity><file xsi:type="xsd:string">alert-77.pdf</file><href xsi:type="xsd:string">http://alerts.example/77</href><location xsi:type="xsd:string">Dover, DE</location><name xsi:type="xsd:string">SMITH, JOHN</name><realProperties xsi:type="xsd:string">12 Elm St</realProperties></item>
    </value>
   </item>
  </alertMatches>
  <currentDate xsi:type="xsd:string">2026-03-01 10:15</currentDate>
  <lastUpdated xsi:type="xsd:string">2026-02-28</lastUpdated>
  <sdnMatches xsi:type="soapenc:Array" soapenc:arrayType="ns2:entry[1]">
   <item xsi:type="ns2:entry">)" +
                        key + R"(
    <value xsi:type="soapenc:Array" soapenc:arrayType="ns2:matches[2]">
     <item xsi:type="ns2:matches"><alternateIdentity xsi:type="xsd:string">a.k.a. J. SMYTHE</alternateIdentity><city xsi:type="xsd:string">Havana</city><country xsi:type="xsd:string">Cuba</country><individual xsi:type="xsd:string">individual</individual><name xsi:type="xsd:string">SMITH, John</name><sanctionsProgram xsi:type="xsd:string">[CUBA]</sanctionsProgram><streetAddress xsi:type="xsd:string">Calle 5</streetAddress></item>
     <item xsi:type="ns2:matches"><name xsi:type="xsd:string">SMITH TRADING</name><sanctionsProgram xsi:type="xsd:string">[SDGT]</sanctionsProgram></item>
    </value>
   </item>
  </sdnMatches>
 </return>
</ns1:SearchResponse>)");
}

TEST_F(SearchWSTest, AnswersReadIntoTheObjects) {
  // A single text serves both forms. "alt=" appears because the answer has the element, although
  // empty; SMITH TRADING shows just two members because the answer has no others for it.
  const std::string expected =
      "matches current=2026-03-01 10:15 updated=2026-02-28\n"
      "entry2 key{ first=JOHN last=SMITH alt= }\n"
      "  sdn alt=a.k.a. J. SMYTHE city=Havana country=Cuba individual=individual "
      "name=SMITH, John program=[CUBA] street=Calle 5\n"
      "  sdn name=SMITH TRADING program=[SDGT]\n"
      "entry key{ first=JOHN last=SMITH alt= }\n"
      "  alert date=[2025-11-02] description=Deed fraud [reported] entity=Kent County Recorder "
      "file=alert-77.pdf href=http://alerts.example/77 location=Dover, DE name=SMITH, JOHN "
      "properties=12 Elm St\n";
  for (const auto& [form, envelope] :
       {std::pair{"multiRef", MultiRefAnswer()}, std::pair{"inline", InlineAnswer()}}) {
    SCOPED_TRACE(form);
    // Both passes write the same file, so the second envelope replaces the first before the call.
    WriteFixture("Search.xml", envelope);
    auto answer = Proxy()->Search(u"JOHN", u"SMITH", u"", SearchScope::BOTH);
    // Stops here on a null result, since the next line dereferences it.
    ASSERT_TRUE(answer);
    EXPECT_EQ(Describe(*answer), expected);
    // Each entry owns a key of its own, though the multiRef answer shares one.
    EXPECT_NE(answer->sdnMatches[0]->key.Value().get(), answer->alertMatches[0]->key.Value().get());
  }
}

TEST_F(SearchWSTest, EmptyArraysAndMissingMembers) {
  // The two empty arrays are written differently, one as a self-closing element and one as an
  // opening and closing pair, and both must give an empty list. currentDate is left out on
  // purpose.
  WriteFixture("Search.xml", AnswerEnvelope(R"(
<ns1:SearchResponse xmlns:ns1="http://sanctions.corvinel.example.com/" xmlns:ns2="http://sanctions.corvinel.example.com">
 <return xsi:type="ns2:Matches">
  <alertMatches xsi:type="soapenc:Array" soapenc:arrayType="ns2:entry[0]"/>
  <lastUpdated xsi:type="xsd:string">2026-02-28</lastUpdated>
  <sdnMatches xsi:type="soapenc:Array" soapenc:arrayType="ns2:entry[0]"></sdnMatches>
 </return>
</ns1:SearchResponse>)"));
  auto answer = Proxy()->Search(u"JOHN", u"SMITH", u"", SearchScope::BOTH);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->alertMatches.empty());
  EXPECT_TRUE(answer->sdnMatches.empty());
  // A missing member can still be read: Specified tells that it was absent, and Value gives an
  // empty string instead of throwing.
  EXPECT_FALSE(answer->currentDate.Specified());
  EXPECT_EQ(answer->currentDate.Value(), u"");
  EXPECT_EQ(answer->lastUpdated.Value(), u"2026-02-28");

  // No return value at all: no object.
  WriteFixture("Search.xml",
               AnswerEnvelope(
                   R"(<ns1:SearchResponse xmlns:ns1="http://sanctions.corvinel.example.com/"/>)"));
  // The response element alone is a valid answer and gives a null pointer, not an exception, so
  // callers have to check the result before using it.
  EXPECT_EQ(Proxy()->Search(u"JOHN", u"SMITH", u"", SearchScope::BOTH), nullptr);
}

// The Array_Of_ results are inline: repeated return elements, no array wrapper.
TEST_F(SearchWSTest, InlineArrayResults) {
  // Two return elements make two results. The first has name before country, and the second has no
  // country at all.
  WriteFixture("SearchSdns.xml", AnswerEnvelope(R"(
<ns1:SearchSdnsResponse xmlns:ns1="http://sanctions.corvinel.example.com/" xmlns:ns2="http://sanctions.corvinel.example.com">
 <return xsi:type="ns2:SdnMatch"><name xsi:type="xsd:string">SMITH, John</name><country xsi:type="xsd:string">Cuba</country></return>
 <return xsi:type="ns2:SdnMatch"><name xsi:type="xsd:string">SMITH TRADING</name></return>
</ns1:SearchSdnsResponse>)"));
  // Here the single return element is a reference, so inline arrays have to follow references as
  // well.
  WriteFixture("SearchAlerts.xml", AnswerEnvelope(R"(
<ns1:SearchAlertsResponse xmlns:ns1="http://sanctions.corvinel.example.com/" xmlns:ns2="http://sanctions.corvinel.example.com">
 <return href="#r1"/>
</ns1:SearchAlertsResponse>
<multiRef id="r1" xsi:type="ns2:AlertMatch" xmlns:ns2="http://sanctions.corvinel.example.com"><file xsi:type="xsd:string">a.pdf</file><name xsi:type="xsd:string">SMITH</name></multiRef>)"));
  auto proxy = Proxy();
  auto sdns = proxy->SearchSdns(u"JOHN", u"SMITH", u"");
  // The size is asserted first because the next lines index into the result.
  ASSERT_EQ(sdns.size(), 2u);
  EXPECT_EQ(Describe(*sdns[0]), "  sdn country=Cuba name=SMITH, John\n");
  EXPECT_EQ(Describe(*sdns[1]), "  sdn name=SMITH TRADING\n");
  // Uses the same proxy as the call before; the fixture is chosen by the name of the operation.
  auto alerts = proxy->SearchAlerts(u"JOHN", u"SMITH", u"");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(Describe(*alerts[0]), "  alert file=a.pdf name=SMITH\n");
  // The service's built-in answer has no hits: no return elements at all.
  EXPECT_TRUE(proxy->SearchSdnsRefined(u"JOHN", u"SMITH", u"", false, false).empty());
}

TEST_F(SearchWSTest, FaultsAndTransportErrorsReachTheCaller) {
  // Names the handler that has to catch the exception. Each handler compares it with its own kind,
  // so an error of the wrong class fails the case even if its message fits.
  enum Kind { kFault, kHttp, kTransport, kNoEnvelope };
  // The rule is handed to the service as it stands. A status rule may carry a text:
  // "status:503:Busy" gives "HTTP error 503: Busy", while "status:404" gives the number alone.
  struct Case {
    std::string rule;
    Kind kind;
    std::string message;  // exact, where the service decides it
    int code = 0;         // HTTP status or socket error number
  } cases[] = {
      {"fault:Name list unavailable", kFault, "Name list unavailable"},
      {"status:503:Busy", kHttp, "HTTP error 503: Busy", 503},
      {"status:404", kHttp, "HTTP error 404", 404},
      {"reset", kTransport, "", 10054},
      {"timeout", kTransport, "", 10060},
      {"empty", kNoEnvelope, ""},
      {"corrupt", kNoEnvelope, ""},
  };
  // Created here instead of by the factory so that the timeout can be set on it.
  auto rio = std::make_shared<net::THTTPRIO>();
  // Keeps the timeout case short: the call gives up after 400 ms.
  rio->Timeout = std::chrono::milliseconds(400);
  auto proxy = CreateSearchProxy(false, Url(kPath), rio);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // Each rule replaces the one before it, so the loop needs no clearing between cases.
    Fail("Search", c.rule);
    try {
      proxy->Search(u"JOHN", u"SMITH", u"", SearchScope::BOTH);
      // Without this line a call that returned normally would pass unnoticed, since all the other
      // checks on the exception sit in the handlers.
      ADD_FAILURE() << "no exception";
    } catch (const net::ESoapFault& e) {
      // On a mismatch the text of the exception is printed, and the ASSERT leaves the whole test,
      // so later cases do not run.
      ASSERT_EQ(c.kind, kFault) << e.what();
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.FaultCode(), "SOAP-ENV:Server");
    } catch (const net::ESoapHttpError& e) {
      ASSERT_EQ(c.kind, kHttp) << e.what();
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.StatusCode(), c.code);
    } catch (const net::ETransportError& e) {
      ASSERT_EQ(c.kind, kTransport) << e.what();
      // 10054 and 10060 are the Winsock numbers for a connection reset and a timeout. Only the
      // number is compared; the wording of the message is left open as long as there is one.
      EXPECT_EQ(e.Code(), c.code);
      EXPECT_FALSE(e.Message().empty());
    } catch (const Exception& e) {
      // Handlers are tried in order, so this general one has to stay last. It takes what the three
      // above did not: replies that are empty or cannot be read as an envelope.
      ASSERT_EQ(c.kind, kNoEnvelope) << e.what();
      EXPECT_FALSE(e.Message().empty());
    }
    // Shows that the request did reach the service and that this very rule was applied, so the
    // exception did not come from some other trouble on the way.
    EXPECT_EQ(LastRequest().Failure, c.rule);
  }

  // A fault the service sends as its answer, with its own prefixes and a detail.
  svc_->ClearFailures();
  // The fault uses the prefix soapenv, a fault code with a suffix and a detail element, unlike the
  // one produced by the fault rule.
  WriteFixture("Search.xml", AnswerEnvelope(R"(
<soapenv:Fault><faultcode>soapenv:Server.userException</faultcode><faultstring>java.lang.NullPointerException: lastName</faultstring><detail><stack>...</stack></detail></soapenv:Fault>)"));
  try {
    // The proxy has been through seven failures by now and must still work.
    proxy->Search(u"JOHN", u"", u"", SearchScope::BOTH);
    ADD_FAILURE() << "no exception";
  } catch (const net::ESoapFault& e) {
    // The fault string arrives unchanged, with its own colon and without the detail.
    EXPECT_EQ(e.Message(), "java.lang.NullPointerException: lastName");
  }

  // Nothing listening.
  const std::string url = Url(kPath);
  // From here on nothing answers at the address saved above, so this has to be the last step of
  // the test.
  svc_->Stop();
  try {
    CreateSearchProxy(false, url)->Search(u"JOHN", u"SMITH", u"", SearchScope::BOTH);
    ADD_FAILURE() << "no exception";
  } catch (const net::ETransportError& e) {
    // A refused connection has a number of its own, distinct from the reset and timeout cases in
    // the table.
    EXPECT_EQ(e.Code(), 10061);
  }
}

// With the service description the endpoint comes from the WSDL the service serves.
TEST_F(SearchWSTest, ProxyFromTheWSDL) {
  // The address names the description, not the endpoint, hence the "?wsdl" at its end.
  auto proxy = CreateSearchProxy(true, Url(kPath + "?wsdl"));
  auto answer = proxy->Search(u"JOHN", u"SMITH", u"", SearchScope::SDN);
  ASSERT_TRUE(answer);
  auto requests = svc_->Requests();
  // Exactly two: one request for the description and one for the call. The size is asserted
  // because both are indexed next.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Query, "wsdl");
  // Fetching the description sends no body.
  EXPECT_EQ(requests[0].Body, "");
  EXPECT_EQ(requests[1].Action, "Search");
  EXPECT_EQ(requests[1].Base, "/outside");
  // Search goes out with the same empty action as it does without the WSDL, so the description
  // does not change the header.
  EXPECT_EQ(requests[1].SoapAction, "\"\"");
  // The built-in answer: nothing found for the searched name.
  EXPECT_THAT(Describe(*answer),
              ::testing::MatchesRegex("matches current=[-0-9T:]+ updated=2026-01-05T06:00:00\n"
                                      "entry2 key\\{ first=JOHN last=SMITH alt= \\}\n"));
}

}  // namespace
}  // namespace corvinel
