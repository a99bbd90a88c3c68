#include "platform/net/Soap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/net/tests/SampleTypes.h"

namespace {

using namespace std::chrono_literals;
using namespace corvinel::testing;
using corvinel::EConvertError;
using corvinel::Exception;
using corvinel::net::ETransportError;
using corvinel::net::THttpResponse;
using net::ESoapFault;
using net::ESoapHttpError;
using net::TSoapParts;
using net::TSoapValue;
using testing::HasSubstr;

// ---- SOAPAction rules ----

TEST(SoapAction, RulesOfEachInterfaceKind) {
  const std::string base = "https://sanctions.example";
  // A list starting with a bar is matched to the operations by position, not by name. Multisearch
  // is fourth among the operations, so it gets the fourth entry, which ends in SearchAlerts. The
  // list has four entries for eight operations, so Search, the sixth, gets an empty action.
  // Reordering either list changes what goes on the wire.
  const net::TInterfaceInfo listed{
      "SearchWS",
      base + "/",
      {"MultisearchRefined", "SearchSdns", "SearchRefined", "Multisearch", "SearchAlertsRefined",
       "Search", "SearchAlerts", "SearchSdnsRefined"},
      "|" + base + "/services/Multisearch" + "|" + base + "/services/SearchSdns" + "|" + base +
          "/services/Search" + "|" + base + "/services/SearchAlerts"};
  // Empty entries between bars do not count as positions: "||x|||y|" holds just x and y, so a gets
  // x, b gets y, and c and d are left without an action.
  const net::TInterfaceInfo runs{"Runs", "urn:r", {"a", "b", "c", "d"}, "||x|||y|"};
  // With no leading bar the text is one pattern for the whole interface, and %operationName% is
  // replaced by the operation being called.
  const net::TInterfaceInfo placeholder{"ICvlMail",
                                        "urn:unCvlMailIntf-ICvlMail",
                                        {"echoDebug", "SendEMail"},
                                        "urn:unCvlMailIntf-ICvlMail#%operationName%"};
  // A pattern without the placeholder is used unchanged, whichever operation is called.
  const net::TInterfaceInfo fixed{
      "UG", "urn:cugsoapinterface-service", {"UGDone", "UGSubmit"}, "urn:cugsoapinterface-service"};
  // An empty rule falls back to the namespace, a '#' and the operation name, which is different
  // from a list that has run out and yields an empty action.
  const net::TInterfaceInfo byDefault{
      "IVelmorLookUp", "urn:unVelmorLookUpIntf-IVelmorLookUp", {"echoVelmorLookUpExchange"}, ""};
  // The interface is held by reference, so the infos above have to outlive the table.
  struct Case {
    const net::TInterfaceInfo& intf;
    std::string operation;
    std::string action;
  } cases[] = {
      {listed, "MultisearchRefined", base + "/services/Multisearch"},
      {listed, "SearchSdns", base + "/services/SearchSdns"},
      {listed, "SearchRefined", base + "/services/Search"},
      {listed, "Multisearch", base + "/services/SearchAlerts"},
      {listed, "Search", ""},
      {listed, "SearchSdnsRefined", ""},
      {runs, "a", "x"},
      {runs, "b", "y"},
      {runs, "c", ""},
      {placeholder, "SendEMail", "urn:unCvlMailIntf-ICvlMail#SendEMail"},
      {placeholder, "echoDebug", "urn:unCvlMailIntf-ICvlMail#echoDebug"},
      {fixed, "UGSubmit", "urn:cugsoapinterface-service"},
      {byDefault, "echoVelmorLookUpExchange",
       "urn:unVelmorLookUpIntf-IVelmorLookUp#echoVelmorLookUpExchange"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.intf.SoapActionOf(c.operation), c.action) << c.intf.Name << "." << c.operation;
  // A name the interface does not list is an error, whereas a listed operation without an action
  // quietly returns an empty string.
  EXPECT_THROW(listed.SoapActionOf("Nope"), Exception);
}

// ---- Values ----

TEST(SoapValue, SimpleReadersAcceptWhatSchemaAllowsAndRefuseTheRest) {
  // Blanks around a number are dropped, but a blank inside it, as in "1 2" below, makes it
  // invalid.
  EXPECT_EQ(TSoapValue::Simple(" 42 ").AsInt(), 42);
  EXPECT_EQ(TSoapValue::Simple("+7").AsInt(), 7);
  // The lowest 32-bit value must still pass; at the other end 2147483648, one above the maximum,
  // is refused below instead of wrapping round.
  EXPECT_EQ(TSoapValue::Simple("-2147483648").AsInt(), INT32_MIN);
  EXPECT_EQ(TSoapValue::Simple("9000000000").AsLong(), 9000000000LL);
  EXPECT_TRUE(TSoapValue::Simple("1").AsBoolean());
  EXPECT_FALSE(TSoapValue::Simple(" false").AsBoolean());
  EXPECT_EQ(TSoapValue::Simple("1e3").AsDouble(), 1000.0);
  EXPECT_EQ(TSoapValue::Simple("-INF").AsDouble(), -std::numeric_limits<double>::infinity());
  for (const char* bad : {"", "4x", "2147483648", "0x10", "1 2"})
    EXPECT_THROW(TSoapValue::Simple(bad).AsInt(), EConvertError) << bad;
  EXPECT_THROW(TSoapValue::Simple("yes").AsBoolean(), EConvertError);
  // Schema spells infinity INF in capitals, so forms that a C library parser would take, such as
  // "inf", have to be rejected.
  EXPECT_THROW(TSoapValue::Simple("inf").AsDouble(), EConvertError);
  // A struct has no text to convert, so this is a plain Exception about the kind of value, not a
  // conversion error about its content.
  EXPECT_THROW(TSoapValue::Struct().AsInt(), Exception);
  // Doubles are written in a short form that still reads back as the same number, not as
  // 0.1000000000000000055.
  EXPECT_EQ(TSoapValue::Double(0.1).Text(), "0.1");
}

// The declared XSD type decides whether text is decoded. Typed as base64Binary it becomes bytes
// read as UTF-8; the same characters without a type are returned untouched, since ordinary text
// may happen to look like base64.
TEST(SoapValue, Base64TextFromPeersIsDecodedAsUtf8) {
  TSoapValue v = TSoapValue::Simple("0JbQnSDigqw=", net::XsdType("base64Binary"));
  EXPECT_EQ(v.AsWide(), u"\u0416\u041D \u20AC");
  EXPECT_EQ(v.AsAnsi(), "?? \x80");  // the euro sign has a Windows-1252 byte, Cyrillic has none
  EXPECT_EQ(TSoapValue::Simple("0JbQnSDigqw=").AsAnsi(), "0JbQnSDigqw=");  // untyped: as is
  // The asterisk lies outside the base64 alphabet, and bad input throws rather than giving a
  // shortened result.
  EXPECT_THROW(TSoapValue::Simple("a*b=", net::XsdType("base64Binary")).AsWide(), EConvertError);
}

// ---- Envelopes ----

std::unique_ptr<Matches> SampleMatches() {
  // Builds a tree that mixes the states a member can be in: set, set but empty (firstName), and
  // not set at all (lastUpdated, alternateIdentity). alertMatches stays an empty array. The caller
  // owns the whole tree through the returned pointer.
  auto m = std::make_unique<Matches>();
  m->currentDate = u"2024-05-06";
  auto sdn = std::make_unique<entry2>();
  auto key = std::make_unique<SearchCriteria>();
  key->lastName = u"Doe \u0416";
  key->firstName = u"";
  sdn->key = std::move(key);
  net::TArray<matches3> hits;
  hits.push_back(std::make_unique<matches3>());
  // The markup characters here and the CR LF and non-BMP character below are those that a writer
  // with poor escaping or UTF-16 handling would damage.
  hits.back()->name_ = u"A & B <co>";
  hits.back()->individual = u"line 1\r\nline 2\U0001F600";
  // The second hit has no member set, so that the array length is shown to come from the elements
  // and not from their content.
  hits.push_back(std::make_unique<matches3>());
  sdn->value = std::move(hits);
  m->sdnMatches.push_back(std::move(sdn));
  return m;
}

TEST(SoapEnvelope, RemotableTreeRoundTripsAndOnlyMarkedMembersTravel) {
  TSoapParts in;
  in.Add("answer", SampleMatches());
  // The operation and the sample types share the namespace kNs, so one prefix, NS1, serves both.
  // In tests whose operation has another namespace the types appear under NS2.
  const std::string xml = net::WriteRequestEnvelope({kNs, "Check"}, in);

  // Wire names, not member names; unmarked optional members are absent; empty arrays present.
  EXPECT_THAT(xml, HasSubstr("<name xsi:type=\"xsd:string\">A &amp; B &lt;co&gt;</name>"));
  EXPECT_THAT(xml, Not(HasSubstr("name_")));
  EXPECT_THAT(xml, Not(HasSubstr("lastUpdated")));
  EXPECT_THAT(xml, Not(HasSubstr("alternateIdentity")));
  // An empty string that was assigned still travels as an element. Dropping it would make the
  // reader report firstName as not specified.
  EXPECT_THAT(xml, HasSubstr("<firstName xsi:type=\"xsd:string\"></firstName>"));
  // This is alertMatches, which was left empty: the array is written with length 0, not omitted.
  EXPECT_THAT(xml, HasSubstr("SOAP-ENC:arrayType=\"NS1:entry[0]\""));
  EXPECT_THAT(xml, HasSubstr("SOAP-ENC:arrayType=\"NS1:matches[2]\""));
  EXPECT_THAT(xml, HasSubstr("line 1&#13;\nline 2"));  // CR survives a parser only as reference

  net::TSoapMessage message = net::ReadEnvelope(xml);
  EXPECT_EQ(message.Operation, (net::TQName{kNs, "Check"}));
  // The type asked for here drives the conversion, and the result is a new tree that shares
  // nothing with the one written.
  auto back = message.Parts.Get<std::unique_ptr<Matches>>("answer");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->currentDate.Value(), u"2024-05-06");
  EXPECT_FALSE(back->lastUpdated.Specified());
  EXPECT_TRUE(back->alertMatches.empty());
  ASSERT_EQ(back->sdnMatches.size(), 1u);
  const entry2& e = *back->sdnMatches[0];
  EXPECT_EQ(e.key.Value()->lastName.Value(), u"Doe \u0416");
  EXPECT_TRUE(e.key.Value()->firstName.Specified());
  EXPECT_FALSE(e.key.Value()->alternateIdentity.Specified());
  ASSERT_EQ(e.value.Value().size(), 2u);
  EXPECT_EQ(e.value.Value()[0]->name_.Value(), u"A & B <co>");
  // CR LF comes back as two characters. An XML parser turns a raw CR LF into a single LF, so the
  // CR would be lost had it not been written as a reference.
  EXPECT_EQ(e.value.Value()[0]->individual.Value(), u"line 1\r\nline 2\U0001F600");
  EXPECT_FALSE(e.value.Value()[1]->name_.Specified());
}

TEST(SoapEnvelope, SimpleKindsEnumerationsInlineArraysAndNil) {
  TExchange x;
  x.sRequestId = u"id\u20AC";
  // Narrow strings are Windows-1252: byte E9 goes out as the UTF-8 pair C3 A9, and 80 as E2 82 AC.
  // The control byte is replaced by '?', so this member does not come back exactly as it was set.
  x.sRequestData = "caf\xE9 \x80 \x01";  // 8-bit text; a control byte has no XML form
  x.iRequestResult = -5;
  // Two to the 40th does not fit in 32 bits, so any narrowing on the way out or back would show.
  x.iBig = 1LL << 40;
  x.bFlag = true;
  x.dAmount = 2.5;
  x.iResponseType = TResponseType::rrOK;
  net::TArray<SearchCriteria> criteria;
  for (const char16_t* name : {u"A", u"B"}) {
    criteria.push_back(std::make_unique<SearchCriteria>());
    criteria.back()->lastName = name;
  }
  TSoapParts in;
  // Enumerations and arrays need a descriptor as third argument, which supplies the wire name and,
  // for this array, the form without a wrapper. The reader has to pass the same descriptor to get
  // the values back.
  in.Add("Value", x)
      .Add("criteria", criteria, kArrayOfSearchCriteria)
      .Add("scope", SearchScope::BOTH, kSearchScope)
      .Add("none", std::unique_ptr<SearchCriteria>());
  const std::string xml = net::WriteRequestEnvelope({"urn:op", "Run"}, in);
  EXPECT_THAT(xml, HasSubstr("<scope xsi:type=\"NS2:SearchScope\">BOTH</scope>"));
  EXPECT_THAT(xml, HasSubstr("<iResponseType xsi:type=\"NS2:TResponseType\">rrOK</iResponseType>"));
  // A null object is written as an explicit nil element, and reading it gives a null pointer
  // again.
  EXPECT_THAT(xml, HasSubstr("<none xsi:nil=\"true\"/>"));
  // The test does not assign this member, so the 1.3 is a default that TExchange brings along and
  // that is sent like a value set by hand.
  EXPECT_THAT(xml, HasSubstr("<sServiceVersion xsi:type=\"xsd:string\">1.3</sServiceVersion>"));
  EXPECT_THAT(xml, HasSubstr("caf\xC3\xA9 \xE2\x82\xAC ?"));  // Windows-1252 0x80 is the euro

  TSoapParts out = net::ReadEnvelope(xml).Parts;
  EXPECT_EQ(out.Values().FindAll("criteria").size(), 2u);  // repeated, no wrapper
  auto list = out.Get<std::unique_ptr<SearchCriteria>>("criteria", kArrayOfSearchCriteria);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->lastName.Value(), u"B");
  EXPECT_EQ(out.Get<SearchScope>("scope", kSearchScope), SearchScope::BOTH);
  EXPECT_FALSE(out.Get<std::unique_ptr<SearchCriteria>>("none"));
  auto y = out.Get<std::unique_ptr<TExchange>>("Value");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->sRequestId, u"id\u20AC");
  EXPECT_EQ(y->sRequestData, "caf\xE9 \x80 ?");
  EXPECT_EQ(y->iRequestResult, -5);
  EXPECT_EQ(y->iBig, 1LL << 40);
  EXPECT_TRUE(y->bFlag);
  EXPECT_EQ(y->dAmount, 2.5);
  EXPECT_EQ(y->iResponseType, TResponseType::rrOK);

  // A number outside the enumeration has no name to send, so Add already throws and no envelope
  // with a bare 7 can result.
  EXPECT_THROW(in.Add("bad", static_cast<SearchScope>(7), kSearchScope), Exception);
  // The operation becomes an element name, and a blank is not allowed in one.
  EXPECT_THROW(net::WriteRequestEnvelope({"urn:op", "bad name"}, {}), Exception);
}

// A Delphi-style answer: objects as multiRef elements of the Body, before and after the
// response, referenced twice, typed by prefixes declared where they are used.
TEST(SoapEnvelope, TextXmlCannotCarryBecomesOneMarkPerByte) {
  // Gives the bytes put in and the text expected between the tags. Each byte that cannot be
  // carried turns into one '?', so the length in bytes is kept.
  struct Case {
    const char* utf8;
    const char* written;
  };
  const Case cases[] = {
      {"a\xE2\x82\xAC"
       "b",
       "a\xE2\x82\xAC"
       "b"},  // whole characters pass as they are
      {"a\xE2\x82(b",
       "a?"
       "?(b"},                      // broken sequence, next character kept
      {"\xED\xA0\x80", "???"},      // encoded surrogate
      {"x\xEF\xBF\xBEy", "x???y"},  // U+FFFE is no XML character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    TSoapParts in;
    in.AddValue("text", net::TSoapValue::Simple(c.utf8, net::XsdType("string")));
    const std::string xml = net::WriteRequestEnvelope({"urn:op", "Run"}, in);
    // The closing bracket before and the end tag after pin down the entire content, so a surplus
    // or missing mark fails too.
    EXPECT_THAT(xml, HasSubstr(std::string(">") + c.written + "</text>"));
  }
}

// The answer is built to defeat simple readers: the first Body child is k, not the response, so
// position alone does not tell the operation. The return value points forward to m, whose two keys
// both point back to k.
TEST(SoapEnvelope, MultiRefAnswerResolvesEveryReference) {
  const std::string answer = R"(<?xml version="1.0"?>
<e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/"
    xmlns:enc="http://schemas.xmlsoap.org/soap/encoding/"
    xmlns:i="http://www.w3.org/2001/XMLSchema-instance">
 <e:Body>
  <k id="1" xmlns:t="urn:corvinel-peer" i:type="t:SearchCriteria"><lastName>Roe</lastName></k>
  <r:SearchResponse xmlns:r="urn:x">
   <return href="#2"/>
  </r:SearchResponse>
  <m id="2" enc:root="0">
   <sdnMatches enc:arrayType="t:entry[2]" xmlns:t="urn:corvinel-peer">
    <item><key href="#1"/><value enc:arrayType="t:matches[1]"><item><name>Hit</name></item></value></item>
    <item><key href="#1"/><value enc:arrayType="t:matches[0]"/></item>
   </sdnMatches>
   <alertMatches i:nil="true"/>
   <currentDate>today</currentDate>
  </m>
 </e:Body>
</e:Envelope>)";
  net::TSoapMessage message = net::ReadEnvelope(answer);
  EXPECT_EQ(message.Operation, (net::TQName{"urn:x", "SearchResponse"}));
  auto m = message.Parts.ReturnAs<std::unique_ptr<Matches>>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->currentDate.Value(), u"today");
  EXPECT_TRUE(m->alertMatches.empty());
  ASSERT_EQ(m->sdnMatches.size(), 2u);
  // Both entries refer to id 1, and both must get its content.
  for (const auto& e : m->sdnMatches) EXPECT_EQ(e->key.Value()->lastName.Value(), u"Roe");
  // Each key is held by a unique_ptr, so a shared target is read into a separate object per
  // reference. Sharing one object would delete it twice.
  EXPECT_NE(m->sdnMatches[0]->key.Value().get(), m->sdnMatches[1]->key.Value().get());
  ASSERT_EQ(m->sdnMatches[0]->value.Value().size(), 1u);
  EXPECT_EQ(m->sdnMatches[0]->value.Value()[0]->name_.Value(), u"Hit");
  // An array of length 0 counts as specified and empty, which a caller can tell apart from a
  // missing element.
  EXPECT_TRUE(m->sdnMatches[1]->value.Specified());
  EXPECT_TRUE(m->sdnMatches[1]->value.Value().empty());
}

// The last argument of WriteResponseEnvelope moves objects out of the response: return becomes a
// reference, and the object follows as a sibling with an id and root="0", which marks it as not
// being the message itself. Simple values such as count stay in place.
TEST(SoapEnvelope, AnswerSendsObjectsAsMultiRefElementsWhenAsked) {
  SearchCriteria criteria;
  criteria.lastName = std::u16string(u"Roe & Co");
  net::TSoapParts out;
  out.Add("return", criteria).Add("count", std::int32_t{2});
  const std::string xml = net::WriteResponseEnvelope({"urn:x", "Search"}, out, true);
  EXPECT_THAT(xml, HasSubstr("<NS1:SearchResponse><return href=\"#1\"/>"
                             "<count xsi:type=\"xsd:int\">2</count></NS1:SearchResponse>"
                             "<NS2:SearchCriteria id=\"1\" SOAP-ENC:root=\"0\" "
                             "xsi:type=\"NS2:SearchCriteria\"><lastName xsi:type=\"xsd:string\">"
                             "Roe &amp; Co</lastName></NS2:SearchCriteria></SOAP-ENV:Body>"));
  // The reader needs no option for this form: it follows the reference and hands out the object as
  // if it stood inline.
  net::TSoapMessage message = net::ReadEnvelope(xml);
  EXPECT_EQ(message.Operation, (net::TQName{"urn:x", "SearchResponse"}));
  auto back = message.Parts.ReturnAs<std::unique_ptr<SearchCriteria>>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->lastName.Value(), u"Roe & Co");
  EXPECT_EQ(message.Parts.Get<std::int32_t>("count"), 2);
  // Without the option the object stands inline.
  EXPECT_THAT(net::WriteResponseEnvelope({"urn:x", "Search"}, out),
              HasSubstr("<return xsi:type=\"NS2:SearchCriteria\"><lastName"));
}

// Wraps a body in the smallest SOAP 1.1 envelope. It has no XML declaration and so states no
// encoding, which the charset test relies on. The body is inserted unescaped, so callers pass
// ready XML.
std::string Envelope(const std::string& body) {
  return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + body +
         "</s:Body></s:Envelope>";
}

// The descriptor says how we write an array, but the reader accepts both forms from a peer. Item
// names do not matter either: item and i are both taken.
TEST(SoapEnvelope, ArraysArriveInEitherForm) {
  const std::string enc = "xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\"";
  // Declared inline, sent encoded; declared encoded, sent as plain elements.
  TSoapParts parts =
      net::ReadEnvelope(Envelope("<r><hits enc:arrayType=\"x:SdnMatch[2]\" " + enc +
                                 "><item><name>a</name></item><item><name>b</name></item></hits>"
                                 "<crit><i><lastName>c</lastName></i><i/></crit></r>"))
          .Parts;
  auto hits = parts.Get<std::unique_ptr<SdnMatch>>("hits", kArrayOfSdnMatch);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1]->name_.Value(), u"b");
  auto crit = parts.Get<std::unique_ptr<SearchCriteria>>("crit", kAlertMatchesArray);
  ASSERT_EQ(crit.size(), 2u);
  EXPECT_EQ(crit[0]->lastName.Value(), u"c");
  // An empty item still produces an element, with its members unspecified, so positions in the
  // list are kept.
  EXPECT_FALSE(crit[1]->lastName.Specified());
}

TEST(SoapEnvelope, BadMessagesFailWithTheirReason) {
  // Each `href` level doubles: 2^40 values from a few hundred bytes.
  std::string bomb = "<r><a href=\"#n0\"/></r>";
  for (int i = 0; i < 40; ++i)
    bomb += "<x id=\"n" + std::to_string(i) + "\"><a href=\"#n" + std::to_string(i + 1) +
            "\"/><b href=\"#n" + std::to_string(i + 1) + "\"/></x>";
  bomb += "<x id=\"n40\">leaf</x>";
  // Each link adds one level but no branching, so 400 links stay small in total and trip the depth
  // limit. The 40 levels above must stay under that limit for the size limit to be the one that
  // reports.
  std::string chain = "<r><a href=\"#c0\"/></r>";
  for (int i = 0; i < 400; ++i)
    chain +=
        "<x id=\"c" + std::to_string(i) + "\"><a href=\"#c" + std::to_string(i + 1) + "\"/></x>";
  chain += "<x id=\"c400\">end</x>";

  // Pairs an input with a part of the expected message. Checking the words matters because these
  // failures share the type Exception.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "empty"},
      {"not xml", "not well-formed"},
      {"<a><b></a>", "not well-formed"},
      {"<!DOCTYPE x [<!ENTITY e \"e\">]><x/>", "not well-formed"},
      {"<Envelope/>", "not a SOAP envelope"},
      {"<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body/></s:Envelope>",
       "SOAP 1.2"},
      {"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>", "no Body"},
      {Envelope(""), "Body is empty"},
      {Envelope("<r><a href=\"#nowhere\"/></r>"), "names no element"},
      {Envelope("<r><a href=\"http://elsewhere/x\"/></r>"), "Unsupported SOAP reference"},
      {Envelope("<r><a href=\"#l\"/></r><x id=\"l\"><y href=\"#l\"/></x>"), "Circular"},
      {Envelope(bomb), "too large"},
      {Envelope(chain), "too deeply"},
  };
  // ESoapFault is caught before Exception, its base, or it would be taken for a good result. A
  // fault means the peer answered with an error, and a broken message must not pass for one.
  for (const Case& c : cases) {
    try {
      net::ReadEnvelope(c.text);
      // Records the failure and lets the loop go on. The text is cut to 80 characters because some
      // inputs are long.
      ADD_FAILURE() << "no error for: " << c.text.substr(0, 80);
    } catch (const ESoapFault&) {
      ADD_FAILURE() << "fault for: " << c.text.substr(0, 80);
    } catch (const Exception& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text.substr(0, 80);
    }
  }
}

// Fault strings are unescaped and converted to Windows-1252, so C3 A9 arrives as E9, and the fault
// string also serves as what(). The detail keeps its markup as XML text, since its structure
// depends on the peer.
TEST(SoapEnvelope, FaultBecomesAnExceptionWithItsParts) {
  const std::string text = Envelope(
      "<s:Fault><faultcode>s:Server.Custom</faultcode><faultstring>Caf\xC3\xA9 refused "
      "&amp; more</faultstring><faultactor>urn:me</faultactor><detail><why "
      "code=\"7\">because</why></detail></s:Fault>");
  try {
    net::ReadEnvelope(text);
    FAIL() << "no fault";
  } catch (const ESoapFault& f) {
    EXPECT_EQ(f.FaultCode(), "s:Server.Custom");
    EXPECT_EQ(f.FaultString(), "Caf\xE9 refused & more");
    EXPECT_STREQ(f.what(), "Caf\xE9 refused & more");
    EXPECT_EQ(f.FaultActor(), "urn:me");
    EXPECT_EQ(f.Detail(), "<why code=\"7\">because</why>");
  }
  // Our own fault envelope reads back the same way.
  ESoapFault ours("SOAP-ENV:Client", "Bad <input> \xE9", "", "d & e");
  try {
    net::ReadEnvelope(net::WriteFaultEnvelope(ours));
    FAIL() << "no fault";
  } catch (const ESoapFault& f) {
    EXPECT_EQ(f.FaultCode(), "SOAP-ENV:Client");
    EXPECT_EQ(f.FaultString(), "Bad <input> \xE9");
    // The detail was given as plain text and comes back in XML form, so '&' reads as "&amp;",
    // unlike the fault string, which returns exactly as given.
    EXPECT_EQ(f.Detail(), "d &amp; e");
  }
}

// Without an XML declaration the charset argument decides. E9 alone is é in ISO-8859-1 but broken
// UTF-8, and UTF-8 is assumed when no charset is passed.
TEST(SoapEnvelope, UndeclaredTextIsReadInTheCharsetOfItsHeader) {
  const std::string latin1 = Envelope("<r><v>caf\xE9</v></r>");
  EXPECT_EQ(net::ReadEnvelope(latin1, "ISO-8859-1").Parts.Get<std::u16string>("v"), u"caf\u00E9");
  const std::string utf8 = Envelope("<r><v>caf\xC3\xA9</v></r>");
  EXPECT_EQ(net::ReadEnvelope(utf8).Parts.Get<std::u16string>("v"), u"caf\u00E9");
}

// Asking for the wrong shape (text as object, array as object, object as text) throws Exception,
// while the right shape with unusable text, such as 12x, throws EConvertError. A missing part is
// no error and yields the default, here 0.
TEST(SoapEnvelope, WrongKindsOfValuesThrowInsteadOfGuessing) {
  const std::string text = Envelope(
      "<r><o>text</o><n><a>1</a></n><i>12x</i><e>NEITHER</e><arr enc:arrayType=\"x:y[1]\" "
      "xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\"><item>1</item></arr></r>");
  TSoapParts parts = net::ReadEnvelope(text).Parts;
  EXPECT_THROW(parts.Get<std::unique_ptr<SearchCriteria>>("o"), Exception);
  EXPECT_THROW(parts.Get<std::unique_ptr<SearchCriteria>>("arr"), Exception);
  EXPECT_THROW(parts.Get<std::u16string>("n"), Exception);
  EXPECT_THROW(parts.Get<std::int32_t>("i"), EConvertError);
  EXPECT_THROW(parts.Get<SearchScope>("e", kSearchScope), EConvertError);
  EXPECT_EQ(parts.Get<std::int32_t>("absent"), 0);
}

// ---- Proxies over HTTP ----

// An in-process SOAP endpoint that records each request and answers as told.
class Endpoint {
 public:
  // The handler runs on server threads, so it takes the mutex before it touches the records or the
  // prepared answer. POST is accepted on any path and recorded; GET on /svc serves the WSDL and
  // leaves no record, so the lists hold just the SOAP calls.
  Endpoint() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      paths_.push_back(req.path);
      // The marker keeps a request without the header apart from one whose header is present but
      // empty.
      actions_.push_back(req.has_header("SOAPAction") ? req.get_header_value("SOAPAction")
                                                      : "(none)");
      contentTypes_.push_back(req.get_header_value("Content-Type"));
      bodies_.push_back(req.body);
      // The wait happens with the mutex held, so Answer and the record getters block until it is
      // over.
      if (sleep_) std::this_thread::sleep_for(1500ms);
      res.status = status_;
      res.set_content(answer_, contentType_);
    };
    server_.Post(".*", handle);
    server_.Get("/svc", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.status = wsdlStatus_;
      res.set_content(wsdl_, "text/xml");
    });
    // The port is bound before the thread starts, so Url is correct as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop makes listen_after_bind return, which lets join finish. Destroying a thread that was not
  // joined would end the process, and the handlers use members that must outlive them.
  ~Endpoint() {
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path = "/soap") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Sets the reply for the requests that follow until the next call. The three values change under
  // one lock, so a request cannot see a new status with an old body.
  void Answer(int status, std::string body, std::string contentType = "text/xml; charset=utf-8") {
    std::lock_guard lock(mutex_);
    status_ = status;
    answer_ = std::move(body);
    contentType_ = std::move(contentType);
  }
  void Wsdl(int status, std::string text) {
    std::lock_guard lock(mutex_);
    wsdlStatus_ = status;
    wsdl_ = std::move(text);
  }
  // Uses an atomic instead of the mutex and cannot be undone for this endpoint.
  void Sleep() { sleep_ = true; }
  // Returns a copy made under the lock, like the getters below, so a test can inspect it while the
  // server goes on.
  std::vector<std::string> Paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }
  std::vector<std::string> Actions() {
    std::lock_guard lock(mutex_);
    return actions_;
  }
  std::vector<std::string> ContentTypes() {
    std::lock_guard lock(mutex_);
    return contentTypes_;
  }
  std::vector<std::string> Bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  int status_ = 200;
  std::string answer_, contentType_ = "text/xml";
  // The WSDL address answers 404 until Wsdl is called.
  int wsdlStatus_ = 404;
  std::string wsdl_;
  std::atomic<bool> sleep_{false};
  // One request adds one entry to each list, so the same index refers to the same request in all
  // four.
  std::vector<std::string> paths_, actions_, contentTypes_, bodies_;
};

// One action for three operations: Search gets urn:a#Search by position, while Other and Describe
// have an empty one.
const net::TInterfaceInfo kPeer{"Peer", kNs, {"Search", "Other", "Describe"}, "|urn:a#Search"};

std::string SearchAnswer() {
  TSoapParts out;
  auto m = std::make_unique<Matches>();
  m->currentDate = u"now";
  out.Add("return", m);
  return net::WriteResponseEnvelope({kNs, "Search"}, out);
}

TEST(SoapProxy, PostsTheEnvelopeWithContentTypeAndQuotedAction) {
  Endpoint endpoint;
  endpoint.Answer(200, SearchAnswer());
  auto rio = net::PrepareRIO(false, endpoint.Url("/services/Search"), nullptr, {});
  net::TSoapProxy proxy(rio, kPeer);
  TSoapParts in;
  in.Add("firstName", u"").Add("lastName", u"Acme").Add("scope", SearchScope::BOTH, kSearchScope);
  EXPECT_EQ(proxy.Invoke("Search", in).ReturnAs<std::unique_ptr<Matches>>()->currentDate.Value(),
            u"now");
  // Same proxy, second operation: it shows that the action is looked up per call and that an empty
  // action is still sent, as a pair of quotes.
  proxy.Invoke("Other", in);

  EXPECT_THAT(endpoint.Paths(), testing::ElementsAre("/services/Search", "/services/Search"));
  EXPECT_THAT(endpoint.Actions(), testing::ElementsAre("\"urn:a#Search\"", "\"\""));
  EXPECT_THAT(endpoint.ContentTypes(), testing::Each(std::string("text/xml; charset=\"utf-8\"")));
  net::TSoapMessage sent = net::ReadEnvelope(endpoint.Bodies()[0]);
  EXPECT_EQ(sent.Operation, (net::TQName{kNs, "Search"}));
  // The empty firstName counts as a member, and the members keep the order in which they were
  // added, which matters to peers that read parameters by position.
  ASSERT_EQ(sent.Parts.Values().Members().size(), 3u);
  EXPECT_EQ(sent.Parts.Values().Members()[0].Name, "firstName");
  EXPECT_EQ(sent.Parts.Get<std::u16string>("firstName"), u"");
}

TEST(SoapProxy, EveryKindOfFailedAnswerRaisesItsException) {
  Endpoint endpoint;
  net::TSoapProxy proxy(net::PrepareRIO(false, endpoint.Url(), nullptr, {}), kPeer);
  auto call = [&] { proxy.Invoke("Search", {}); };

  // A fault comes with status 500, so the body has to be read before the status is judged;
  // otherwise the caller would get a bare HTTP error and lose the reason.
  endpoint.Answer(500, net::WriteFaultEnvelope(ESoapFault("SOAP-ENV:Server", "No such name")));
  try {
    call();
    FAIL();
  } catch (const ESoapFault& f) {
    EXPECT_EQ(f.FaultString(), "No such name");
  }
  // Here the body is no SOAP message, so the status is what gets reported.
  endpoint.Answer(404, "<html>gone</html>", "text/html");
  try {
    call();
    FAIL();
  } catch (const ESoapHttpError& e) {
    EXPECT_EQ(e.StatusCode(), 404);
    EXPECT_STREQ(e.what(), "HTTP error 404: Not Found");
  }
  endpoint.Answer(503, "", "text/plain");
  EXPECT_THROW(call(), ESoapHttpError);
  // Status 200 is not enough: an answer that is not an envelope, or is empty as below, still
  // throws and does not pass for a result without values.
  endpoint.Answer(200, "hello", "text/plain");
  EXPECT_THROW(call(), Exception);
  endpoint.Answer(200, "");
  EXPECT_THROW(call(), Exception);
}

TEST(SoapProxy, TransportFailuresAndTimeOut) {
  // A socket bound but not listening holds a port that refuses connections.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, which lets the system choose a free one; getsockname then tells which it
  // was, in network byte order, hence ntohs below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const int port = ntohs(a.sin_port);
  net::TSoapProxy refused(
      net::PrepareRIO(false, "http://127.0.0.1:" + std::to_string(port) + "/x", nullptr, {}),
      kPeer);
  try {
    refused.Invoke("Search", {});
    FAIL();
  } catch (const ETransportError& e) {
    EXPECT_EQ(e.Code(), corvinel::net::kSocketRefused);
  }
  // Closed only after the call, because until then the open socket keeps other programs from
  // taking the port.
  close(fd);

  Endpoint endpoint;
  endpoint.Sleep();
  auto rio = net::PrepareRIO(false, endpoint.Url(), nullptr, {});
  // The endpoint waits 1500 ms before it answers, so a limit of 300 ms runs out first with a wide
  // margin.
  rio->Timeout = 300ms;
  try {
    net::TSoapProxy(rio, kPeer).Invoke("Search", {});
    FAIL();
  } catch (const ETransportError& e) {
    EXPECT_EQ(e.Code(), corvinel::net::kSocketTimeout);
  }

  // No address: nothing is sent, the call says why.
  bool sent = false;
  auto empty = std::make_shared<net::THTTPRIO>();
  // Sender stands in for the HTTP exchange, so the flag proves that the missing address is noticed
  // before anything would go out.
  empty->Sender = [&](const net::TSoapHttpRequest&) {
    sent = true;
    return THttpResponse{};
  };
  EXPECT_THROW(net::TSoapProxy(empty, kPeer).Invoke("Search", {}), Exception);
  EXPECT_FALSE(sent);
}

// Every SOAP client takes at most 16 MB of answer: a longer envelope, with its length stated
// or streamed without one, fails as too large once past it, and the server is not read to
// the end.
TEST(SoapProxy, AnAnswerPastTheLimitIsRefused) {
  constexpr std::int64_t kLimit = std::int64_t{16} << 20;
  // The elements are left open, so the text would also fail as malformed if it were read to its
  // end. Expecting EAnswerTooLarge therefore shows that the limit was applied first.
  const std::string head =
      "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
      "<NS1:SearchResponse xmlns:NS1=\"urn:peer\"><return>";
  // Written on a server thread and read by the test, hence atomic. It counts the blanks handed
  // over by /streamed, not the head.
  std::atomic<std::int64_t> streamed{0};
  httplib::Server server;
  server.Post("/stated", [&](const httplib::Request&, httplib::Response& res) {
    // The blanks alone are exactly 16 MB, so the head pushes the body just past the limit, and
    // set_content states the full length up front.
    res.set_content(head + std::string(static_cast<size_t>(kLimit), ' '), "text/xml");
  });
  server.Post("/streamed", [&](const httplib::Request&, httplib::Response& res) {
    // The library calls this again and again until it returns false. The head goes out while the
    // count is zero, and each round adds 64 KB of blanks, so the body has no stated end.
    res.set_chunked_content_provider("text/xml", [&](size_t, httplib::DataSink& sink) {
      if (streamed == 0 && !sink.write(head.data(), head.size())) return false;
      const std::string blanks(64 * 1024, ' ');
      // Stops when the client hangs up (or after 1 GB, should it never).
      if (streamed > (std::int64_t{1} << 30) || !sink.write(blanks.data(), blanks.size()))
        return false;
      streamed += static_cast<std::int64_t>(blanks.size());
      return true;
    });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  for (const char* path : {"/stated", "/streamed"}) {
    SCOPED_TRACE(path);
    auto rio =
        net::PrepareRIO(false, "http://127.0.0.1:" + std::to_string(port) + path, nullptr, {});
    try {
      net::TSoapProxy(rio, kPeer).Invoke("Search", {});
      // A fatal failure would return here and skip the stop and join below, leaving a running
      // thread behind, so the loop uses the non-fatal kind.
      ADD_FAILURE() << "no exception";
    } catch (const corvinel::net::EAnswerTooLarge& e) {
      EXPECT_EQ(e.Limit(), kLimit);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // Data already in socket buffers counts as sent though the client did not read it, so 8 MB of
  // slack is allowed: the bound is 24 MB, far below the 1 GB stop.
  EXPECT_LT(streamed.load(), kLimit + (std::int64_t{8} << 20));
  // The handlers refer to head and streamed on this stack frame, so the server has to end before
  // the function does.
  server.stop();
  thread.join();
}

// The first argument chooses between a direct address and a WSDL. An address given by the caller
// wins over the default, and in WSDL mode URL stays empty, with the location, service and port
// filled in instead.
TEST(SoapProxy, FactoryShapeDefaultsAndGivenObject) {
  const net::TServiceDefaults defaults{"http://host/soap/I", "http://host/wsdl/I", "Isvc", "IPort"};
  auto a = net::PrepareRIO(false, "", nullptr, defaults);
  EXPECT_EQ(a->URL, "http://host/soap/I");
  EXPECT_TRUE(a->WSDLLocation.empty());
  auto b = net::PrepareRIO(false, "https://other/x", nullptr, defaults);
  EXPECT_EQ(b->URL, "https://other/x");
  auto c = net::PrepareRIO(true, "", nullptr, defaults);
  EXPECT_EQ(c->WSDLLocation, "http://host/wsdl/I");
  EXPECT_EQ(c->Service, "Isvc");
  EXPECT_EQ(c->Port, "IPort");
  EXPECT_TRUE(c->URL.empty());
  auto given = std::make_shared<net::THTTPRIO>();
  given->Timeout = 5s;
  // A transport object passed in is completed in place and returned, not copied, so settings made
  // beforehand, such as Timeout, survive.
  EXPECT_EQ(net::PrepareRIO(false, "", given, defaults), given);
  EXPECT_EQ(given->URL, "http://host/soap/I");
  EXPECT_EQ(given->Timeout, 5s);
  // Having no address at all is accepted here; the error comes when a call is made.
  EXPECT_TRUE(net::PrepareRIO(false, "", nullptr, net::TServiceDefaults{})->URL.empty());
}

// Describes two services with the same port name, the first with an address that cannot work, so a
// reader that looks for the port without checking the service fails. Search has an action of its
// own and Other has none. The location is inserted unescaped.
std::string Wsdl(const std::string& location) {
  return R"(<?xml version="1.0"?>
<definitions xmlns="http://schemas.xmlsoap.org/wsdl/"
    xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:tns="urn:svc"
    targetNamespace="urn:svc">
  <binding name="PeerBinding" type="tns:Peer">
    <soap:binding style="rpc" transport="http://schemas.xmlsoap.org/soap/http"/>
    <operation name="Search"><soap:operation soapAction="urn:from-wsdl#Search" style="rpc"/></operation>
    <operation name="Other"><soap:operation style="rpc"/></operation>
  </binding>
  <service name="OtherService"><port name="PeerPort" binding="tns:PeerBinding">
    <soap:address location="http://wrong.invalid/"/></port></service>
  <service name="PeerService"><port name="PeerPort" binding="tns:PeerBinding">
    <soap:address location=")" +
         location + R"("/></port></service>
</definitions>)";
}

TEST(SoapProxy, WsdlNamesEndpointAndActions) {
  Endpoint endpoint;
  endpoint.Answer(200, SearchAnswer());
  endpoint.Wsdl(200, Wsdl(endpoint.Url("/from-wsdl")));
  const net::TServiceDefaults defaults{"", endpoint.Url("/svc"), "PeerService", "PeerPort"};
  net::TSoapProxy proxy(net::PrepareRIO(true, "", nullptr, defaults), kPeer);
  // The WSDL gives both the address and the action: the call goes to /from-wsdl, and its action
  // replaces the urn:a#Search that kPeer would supply.
  proxy.Invoke("Search", {});
  proxy.Invoke("Other", {});  // the WSDL names no action: the interface's rule
  EXPECT_THAT(endpoint.Paths(), testing::ElementsAre("/from-wsdl", "/from-wsdl"));
  EXPECT_THAT(endpoint.Actions(), testing::ElementsAre("\"urn:from-wsdl#Search\"", "\"\""));

  const net::TServiceDefaults wrongPort{"", endpoint.Url("/svc"), "PeerService", "NoPort"};
  // The failing cases build a new proxy, so a WSDL that the first one has read cannot be used in
  // their place.
  try {
    net::TSoapProxy(net::PrepareRIO(true, "", nullptr, wrongPort), kPeer).Invoke("Search", {});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("NoPort"));
  }
  endpoint.Wsdl(404, "");
  EXPECT_THROW(
      net::TSoapProxy(net::PrepareRIO(true, "", nullptr, defaults), kPeer).Invoke("Search", {}),
      ESoapHttpError);
}

// ---- Dispatcher ----

TEST(SoapDispatcher, AnswersHandlersAndTurnsFailuresIntoFaults) {
  net::TSoapDispatcher dispatcher;
  // Handlers are registered under an interface and operation. They receive the decoded parts and
  // return the parts of the response, while the dispatcher does the envelopes.
  dispatcher.Add(kPeer, "Search", [](const net::TSoapRequest& req) {
    auto m = std::make_unique<Matches>();
    m->currentDate = req.Parts.Get<std::u16string>("lastName") + u"!";
    TSoapParts out;
    out.Add("return", m);
    return out;
  });
  // The return type is spelled out because the body only throws: it would be deduced as void and
  // not match what a handler must return.
  dispatcher.Add(kPeer, "Other", [](const net::TSoapRequest& req) -> TSoapParts {
    // The action arrives here without the quotes of the header, so the case below that passes
    // "custom" in quotes matches.
    if (req.SoapAction == "custom") throw ESoapFault("SOAP-ENV:Client", "custom fault");
    throw Exception("Something broke");
  });
  // A bad registration fails at Add and does not wait for the first request.
  EXPECT_THROW(dispatcher.Add(kPeer, "Missing", nullptr), Exception);

  TSoapParts in;
  in.Add("lastName", u"Doe");
  // The action is empty, so the handler is found by the name and namespace of the element in the
  // body.
  auto ok = dispatcher.Dispatch(net::WriteRequestEnvelope({kNs, "Search"}, in), "\"\"");
  EXPECT_EQ(ok.Status, 200);
  net::TSoapMessage answer = net::ReadEnvelope(ok.Body);
  EXPECT_EQ(answer.Operation.Name, "SearchResponse");
  EXPECT_EQ(answer.Parts.ReturnAs<std::unique_ptr<Matches>>()->currentDate.Value(), u"Doe!");

  // Shows who is blamed: an ordinary exception in a handler is a Server fault with its message, an
  // ESoapFault keeps its own code, and a request that cannot be read or matched is a Client fault.
  // The third case has a known name in a foreign namespace, which is not a match.
  struct Case {
    std::string body;
    std::string action;
    std::string code;
    std::string text;
  } cases[] = {
      {net::WriteRequestEnvelope({kNs, "Other"}, {}), "", "SOAP-ENV:Server", "Something broke"},
      {net::WriteRequestEnvelope({kNs, "Other"}, {}), "\"custom\"", "SOAP-ENV:Client",
       "custom fault"},
      {net::WriteRequestEnvelope({"urn:elsewhere", "Search"}, {}), "", "SOAP-ENV:Client",
       "No operation"},
      {"<oops", "", "SOAP-ENV:Client", "not well-formed"},
  };
  for (const Case& c : cases) {
    auto r = dispatcher.Dispatch(c.body, c.action);
    // Faults go out with status 500, including those blamed on the client, as SOAP 1.1 over HTTP
    // requires.
    EXPECT_EQ(r.Status, 500);
    try {
      net::ReadEnvelope(r.Body);
      ADD_FAILURE() << "no fault for " << c.text;
    } catch (const ESoapFault& f) {
      EXPECT_EQ(f.FaultCode(), c.code);
      EXPECT_THAT(f.FaultString(), HasSubstr(c.text));
    }
  }
}

}  // namespace
