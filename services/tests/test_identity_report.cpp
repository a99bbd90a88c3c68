// The identity report: its binding, the builder that fills it from a sanctions answer, and the
// documents it makes, checked by xmllint against the report format.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/xml/DataBinding.h"
#include "services/IdentityReport.h"
#include "services/IdentityReportBuilder.h"
#include "services/SearchWS.h"
#include "tests/support/SoapServiceTest.h"

namespace corvinel {
namespace {

namespace fs = std::filesystem;
using xml::WideToUtf8;

// Follows the report from its data binding to finished documents. The binding tests compare exact
// XML text, since the order in which elements are first touched decides the order in the document.
// The builder tests put together a sanctions answer in code through small helpers, turn it into a
// report and compare the text or single values. The last tests write a document to a file and have
// xmllint validate or query it, once starting from an answer that came through the SOAP proxy.
std::string Text(const std::shared_ptr<TXMLIdentityReport>& report) {
  return WideToUtf8(report->XML());
}

// ---- Answers built in code ----

std::unique_ptr<SearchCriteria> Key(std::u16string first, std::u16string last,
                                    std::u16string alternate = u"") {
  auto key = std::make_unique<SearchCriteria>();
  key->firstName = std::move(first);
  key->lastName = std::move(last);
  key->alternateIdentity = std::move(alternate);
  return key;
}

// The tests fill this by position, mostly with texts of one type, so a changed member order would
// shift values without a compile error.
struct SdnHit {
  std::u16string program, street, city, country, individual, name, alternate;
};
// Filled by position like SdnHit, but in another order: here the description comes first and the
// name second to last.
struct AlertHit {
  std::u16string description, date, entity, href, location, name, properties;
};

// Takes over the key, which may be null. Without hits the entry still gets a value, an empty list,
// so such an entry stands for a name that was searched and not found.
void AddSdn(Matches& m, std::unique_ptr<SearchCriteria> key, std::vector<SdnHit> hits) {
  auto e = std::make_unique<entry2>();
  e->key = std::move(key);
  SdnMatches2 value;
  for (const auto& h : hits) {
    auto hit = std::make_unique<matches3>();
    hit->sanctionsProgram = h.program;
    hit->streetAddress = h.street;
    hit->city = h.city;
    hit->country = h.country;
    hit->individual = h.individual;
    hit->name_ = h.name;
    hit->alternateIdentity = h.alternate;
    value.push_back(std::move(hit));
  }
  // Moved in after the loop, because the list owns its hits and the local one is given up here.
  e->value = std::move(value);
  m.sdnMatches.push_back(std::move(e));
}

void AddAlert(Matches& m, std::unique_ptr<SearchCriteria> key, std::vector<AlertHit> hits) {
  auto e = std::make_unique<entry>();
  e->key = std::move(key);
  AlertMatches2 value;
  for (const auto& h : hits) {
    auto hit = std::make_unique<matches2>();
    hit->description = h.description;
    hit->date = h.date;
    hit->entity = h.entity;
    hit->href = h.href;
    hit->location = h.location;
    hit->name_ = h.name;
    hit->realProperties = h.properties;
    // Filled with a telltale text so that the exact comparison in HitsOfBothKinds would fail if
    // the builder ever copied this member.
    hit->file_ = u"never used";
    value.push_back(std::move(hit));
  }
  e->value = std::move(value);
  m.alertMatches.push_back(std::move(e));
}

Matches Answer() {
  Matches m;
  // Fixed dates keep the expected report texts independent of the day the tests run.
  m.currentDate = u"2026-03-01 10:15";
  m.lastUpdated = u"2026-02-28";
  return m;
}

// ---- The binding ----

TEST(IdentityReportBinding, NewReportAndRootAttribute) {
  auto report = NewIdentityReport();
  EXPECT_EQ(Text(report), "<IdentityReport/>");
  // Setting False writes the attribute instead of leaving it out, and a second set replaces the
  // value. The spelling has a capital letter, "True" and "False".
  report->Set_bRepFound(false);
  EXPECT_EQ(Text(report), "<IdentityReport bRepFound=\"False\"/>");
  EXPECT_FALSE(report->Get_bRepFound());
  report->Set_bRepFound(true);
  EXPECT_EQ(Text(report), "<IdentityReport bRepFound=\"True\"/>");
  EXPECT_TRUE(report->Get_bRepFound());
}

// Elements stand in the order they were first touched, a read creating them empty; an empty
// value leaves the element present.
TEST(IdentityReportBinding, ElementsInTheOrderFirstTouched) {
  auto report = NewIdentityReport();
  auto match = report->Get_Matches()->Add();
  // This read alone creates an empty sText as the first child of Match, which is why the text
  // written later still stands before sRepType.
  EXPECT_EQ(match->Get_sText(), u"");
  match->Set_sRepType(u"Fraud Alerts");
  match->Set_sRepName(u"");
  // Get_Address creates its element at this point, so Address follows sRepName. The same rule puts
  // Matches before Party below, as Matches was touched first.
  match->Get_Address()->Set_sCity(u"Dover");
  match->Set_sText(u"first text");  // the element exists already: it stays first
  report->Get_Party()->Set_sLastName(u"SMITH");
  report->Set_dSearchedAt(u"today");
  EXPECT_EQ(Text(report),
            "<IdentityReport><Matches><Match><sText>first text</sText>"
            "<sRepType>Fraud Alerts</sRepType><sRepName/><Address><sCity>Dover</sCity>"
            "</Address></Match></Matches><Party><sLastName>SMITH</sLastName></Party>"
            "<dSearchedAt>today</dSearchedAt></IdentityReport>");
}

TEST(IdentityReportBinding, CollectionsKeepTheirOrder) {
  auto report = NewIdentityReport();
  auto matches = report->Get_Matches();
  auto first = matches->Add();
  first->Set_sRepName(u"one");
  matches->Add()->Set_sRepName(u"two");
  // The new element pushes the others back by one. The reference held in first still means the
  // element named "one", now at index 1, and is used again below.
  matches->Insert(0)->Set_sRepName(u"zero");
  ASSERT_EQ(matches->Count(), 3);
  EXPECT_EQ(matches->Match(0)->Get_sRepName(), u"zero");
  EXPECT_EQ(matches->Match(1)->Get_sRepName(), u"one");
  EXPECT_EQ(matches->Match(2)->Get_sRepName(), u"two");

  // Inside a Match, Party is a list without an element of its own around it: its items lie
  // directly among the other children.
  auto parties = first->Get_Party();
  parties->Add()->Set_sLastName(u"A");
  first->Set_sText(u"between");
  parties->Add()->Set_sLastName(u"B");
  ASSERT_EQ(parties->Count(), 2);
  // The index counts Party elements only, so the sText standing between the two does not make B
  // number 2.
  EXPECT_EQ(parties->Items(1)->Get_sLastName(), u"B");
  EXPECT_EQ(WideToUtf8(first->XML()),
            "<Match><sRepName>one</sRepName><Party><sLastName>A</sLastName></Party>"
            "<sText>between</sText><Party><sLastName>B</sLastName></Party></Match>");

  // The root's Party is one element, whatever the number of writes.
  for (const char16_t* name : {u"SMITH", u"JONES"}) report->Get_Party()->Set_sLastName(name);
  report->Get_Party()->Set_sFirstName(u"ANN");
  EXPECT_EQ(WideToUtf8(report->Get_Party()->XML()),
            "<Party><sLastName>JONES</sLastName><sFirstName>ANN</sFirstName></Party>");

  // The rest of the format, which the system never writes, binds as well.
  auto r = report->Get_Report()->Add();
  r->Set_sName(u"tax");
  r->Get_cDate()->Set_iYear(2026);
  // IsParsed is an attribute and iYear an element, so setting IsParsed second still puts it in the
  // opening tag.
  r->Get_cDate()->Set_IsParsed(true);
  auto id = report->Get_Party()->Get_CustomIDs()->Add();
  id->Set_sName(u"SSN");
  id->Set_bPerformSearch(false);
  EXPECT_EQ(WideToUtf8(r->XML()),
            "<Report sName=\"tax\"><cDate IsParsed=\"True\"><iYear>2026</iYear></cDate></Report>");
  EXPECT_EQ(report->Get_Report()->Items(0)->Get_cDate()->Get_iYear(), 2026);
  // sID is read by index here and gives back the entry that Add created.
  EXPECT_EQ(report->Get_Party()->Get_CustomIDs()->sID(0)->Get_sName(), u"SSN");
}

TEST(IdentityReportBinding, FailuresCarryTheLayersMessages) {
  auto report = NewIdentityReport();
  auto party = report->Get_Party();
  // The getter expects one text node inside the element; a child element there makes the read
  // fail.
  party->ChildNode("sLastName")->AddChild("nested");
  // Turns a call into the message of its exception, or into "no exception", so that a missing
  // throw appears as a plain text difference.
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message([&] { party->Get_sLastName(); }),
            "Element does not contain a single text node");
  // The list is still empty, and the message names the index that was asked for.
  EXPECT_EQ(message([&] { report->Get_Matches()->Match(5); }), "List index out of bounds (5)");
  auto address = report->Get_Matches()->Add()->Get_Address();
  // The number getter does not treat an empty element as 0, so a caller has to write iAddressId
  // before reading it.
  EXPECT_THROW(address->Get_iAddressId(), EConvertError);  // never written: empty
  address->Set_sZip(u"19901");
  address->Set_iAddressId(77);
  EXPECT_EQ(address->Get_iAddressId(), 77);
}

// ---- Text cleaning ----

TEST(IdentityReportText, CleanReportText) {
  // An opening bracket becomes a space, a closing bracket a comma, and a line feed gets a carriage
  // return unless one already precedes it. So "a]b[c" gives "a,b c", while "\r\r\n" stays as it is
  // because its line feed already has one. A carriage return on its own and markup such as <br>
  // are left alone.
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"a]b[c", u"a,b c"},
      {u"SMITH [JOHN]", u"SMITH  JOHN,"},
      {u"line1\nline2", u"line1\r\nline2"},
      {u"line1\r\nline2", u"line1\r\nline2"},  // a line break stays one line break
      {u"\n\n", u"\r\n\r\n"},
      {u"\r\r\n", u"\r\r\n"},
      {u"cr\ronly", u"cr\ronly"},
      {u"one<br>two", u"one<br>two"},
      {u"\u0141\u00f3d\u017a [PL]", u"\u0141\u00f3d\u017a  PL,"},  // every character kept
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.in));
    // Compared as UTF-8 so that a failure prints readable text.
    EXPECT_EQ(WideToUtf8(CleanReportText(c.in)), WideToUtf8(c.out));
  }
  // The narrow overload follows the same rules byte by byte: FC is kept, the first line feed gains
  // a carriage return and the second already has one.
  EXPECT_EQ(CleanReportText(std::string("M\xFC[ller]\n\r\n")), "M\xFC ller,\r\n\r\n");
}

TEST(IdentityReportText, AssignCleanText) {
  // Trimming applies to the cleaned text: "[ ]" cleans to two spaces and a comma and ends up as a
  // lone comma. If nothing remains, the function returns false.
  struct Case {
    std::u16string in;
    bool assigned;
    std::u16string out;
  } cases[] = {
      {u"  SMITH  ", true, u"SMITH"}, {u"   ", false, u"before"},
      {u"", false, u"before"},        {u"\t[x]\n", true, u"x,"},
      {u"[ ]", true, u","},           {u"\u00d8resund \u017bak", true, u"\u00d8resund \u017bak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.in));
    // The starting value shows that a blank input leaves the destination untouched and does not
    // empty it.
    std::u16string destination = u"before";
    EXPECT_EQ(AssignCleanText(destination, c.in), c.assigned);
    EXPECT_EQ(WideToUtf8(destination), WideToUtf8(c.out));
  }
}

// ---- The builder ----

TEST(IdentityReportBuilder, AnswerWithoutHits) {
  Matches m = Answer();
  // The entry has a key and no hits, so the searched name is reported while no Matches element is
  // created.
  AddSdn(m, Key(u"JOHN", u"SMITH"), {});
  EXPECT_EQ(Text(BuildIdentityReport(&m)),
            "<IdentityReport bRepFound=\"False\"><dSearchedAt>2026-03-01 10:15</dSearchedAt>"
            "<dLastUpdated>2026-02-28</dLastUpdated><Party><sLastName>SMITH</sLastName>"
            "<sFirstName>JOHN</sFirstName></Party></IdentityReport>");
  Matches bare;  // no dates, no entries
  // Both date elements are written even when empty, but Party is left out because no name was ever
  // assigned.
  EXPECT_EQ(Text(BuildIdentityReport(&bare)),
            "<IdentityReport bRepFound=\"False\"><dSearchedAt/><dLastUpdated/></IdentityReport>");
  EXPECT_THROW(BuildIdentityReport(nullptr), Exception);
}

// Both kinds of hit, each Match with its elements in the order the report's reader expects;
// sanctions-list hits first, though the answer lists the alerts first.
TEST(IdentityReportBuilder, HitsOfBothKinds) {
  Matches m = Answer();
  // The description, entity and properties contain characters that cleaning changes. The date has
  // brackets and a line feed too, to show that it is copied without cleaning.
  AddAlert(m, Key(u"JOHN", u"SMITH"),
           {{u"Deed fraud [reported]", u"[2025-11-02]\n", u"Kent [County]", u"http://a/77",
             u"Dover", u"SMITH, JOHN", u"12 Elm St\nLot 4"}});
  // The alternate identity has blanks around it: key texts are trimmed, giving "J. SMYTHE",
  // whereas hit texts are cleaned but keep a leading space, as " CUBA," shows.
  AddSdn(
      m, Key(u"JOHN", u"SMITH", u"  J. SMYTHE "),
      {{u"[CUBA]", u"Calle 5", u"Havana", u"Cuba", u"individual", u"SMITH, John", u"a.k.a. [J]"}});
  auto report = BuildIdentityReport(&m);
  EXPECT_TRUE(report->Get_bRepFound());
  // The two kinds order their elements differently: a sanctions hit has sText before Party, an
  // alert has it after. The carriage return that cleaning adds is written as &#13;, since an XML
  // parser turns a bare CR LF into a single line feed.
  EXPECT_EQ(Text(report),
            "<IdentityReport bRepFound=\"True\"><dSearchedAt>2026-03-01 10:15</dSearchedAt>"
            "<dLastUpdated>2026-02-28</dLastUpdated>"
            "<Party><sLastName>SMITH</sLastName><sFirstName>JOHN</sFirstName>"
            "<sText>J. SMYTHE</sText></Party>"
            "<Matches>"
            "<Match><sRepType>Patriot Report</sRepType><sRepName> CUBA,</sRepName>"
            "<Address><sStreetName>Calle 5</sStreetName><sCity>Havana, Cuba</sCity></Address>"
            "<sText>individual</sText><Party><sLastName>SMITH, John</sLastName>"
            "<sText>a.k.a.  J,</sText></Party></Match>"
            "<Match><sRepType>Fraud Alerts</sRepType><sRepName>Deed fraud  reported,</sRepName>"
            "<sDate>[2025-11-02]\n</sDate><sEntity>Kent  County,</sEntity>"
            "<sRefURL>http://a/77</sRefURL><Address><sCity>Dover</sCity></Address>"
            "<Party><sLastName>SMITH, JOHN</sLastName></Party>"
            "<sText>12 Elm St&#13;\nLot 4</sText></Match>"
            "</Matches></IdentityReport>");
  // Index 1, because the sanctions hit takes index 0 although the alert was added first.
  auto alert = report->Get_Matches()->Match(1);
  EXPECT_EQ(alert->Get_sDate(), u"[2025-11-02]\n");  // the date exactly as sent
  EXPECT_EQ(alert->Get_sText(), u"12 Elm St\r\nLot 4");
}

TEST(IdentityReportBuilder, CityAndCountry) {
  // The separator appears just when both parts have text. In the last case "[Old] Havana" becomes
  // " Old, Havana" and "[CU]" becomes " CU,", so the joined text has two spaces after the
  // separating comma.
  struct Case {
    std::u16string city, country, expected;
  } cases[] = {
      {u"Havana", u"Cuba", u"Havana, Cuba"},
      {u"", u"Cuba", u"Cuba"},
      {u"Havana", u"", u"Havana"},
      {u"", u"", u""},
      {u"[Old] Havana", u"[CU]", u" Old, Havana,  CU,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.city + u"/" + c.country));
    Matches m = Answer();
    AddSdn(m, Key(u"", u"X"), {{u"P", u"", c.city, c.country, u"", u"N", u""}});
    // The key has a last name and one hit, so there is exactly one Match to look at.
    auto match = BuildIdentityReport(&m)->Get_Matches()->Match(0);
    EXPECT_EQ(WideToUtf8(match->Get_Address()->Get_sCity()), WideToUtf8(c.expected));
    // Hit texts are written even when they clean to nothing.
    EXPECT_THAT(WideToUtf8(match->XML()), ::testing::HasSubstr("<sStreetName/>"));
  }
}

TEST(IdentityReportBuilder, SearchedNames) {
  {
    // A last name of blanks leaves it unwritten; surrounding blanks are trimmed.
    Matches m = Answer();
    // The blank last name gets no element at all, unlike hit texts, which are written even when
    // empty.
    AddSdn(m, Key(u"  ANN ", u"    "), {});
    EXPECT_EQ(WideToUtf8(BuildIdentityReport(&m)->Get_Party()->XML()),
              "<Party><sFirstName>ANN</sFirstName></Party>");
  }
  {
    // The last non-empty value of each part wins, across both lists.
    Matches m = Answer();
    // Traced: JOHN SMITH comes first, the second key changes just the last name to JONES, and the
    // alert's key changes just the first name to MARY. The reported pair therefore need not occur
    // together in any single key.
    AddSdn(m, Key(u"JOHN", u"SMITH"), {});
    AddSdn(m, Key(u"", u"JONES"), {});
    AddAlert(m, Key(u"MARY", u" "), {});
    EXPECT_EQ(WideToUtf8(BuildIdentityReport(&m)->Get_Party()->XML()),
              "<Party><sLastName>JONES</sLastName><sFirstName>MARY</sFirstName></Party>");
  }
  {
    // An empty key first: its hits still count, and Matches comes before Party.
    Matches m = Answer();
    // Party is created when the first name text is assigned. Here that happens at the alert's key,
    // after the hit has already created Matches.
    AddSdn(m, Key(u"", u""), {{u"P", u"", u"", u"", u"", u"N", u""}});
    AddAlert(m, Key(u"", u"SMITH"), {});
    EXPECT_THAT(Text(BuildIdentityReport(&m)),
                ::testing::MatchesRegex(".*<Matches><Match>.*</Matches><Party><sLastName>SMITH"
                                        "</sLastName></Party></IdentityReport>"));
  }
  {
    // Entries without a key and missing hits add nothing; the rest is reported.
    Matches m = Answer();
    // A null entry has to be skipped without stopping the loop over the list.
    m.sdnMatches.push_back(nullptr);
    // This entry has no key, yet its hit is counted: it is the source of the single Match expected
    // below, since the alert has no hits.
    AddSdn(m, nullptr, {{u"P", u"", u"", u"", u"", u"N", u""}});
    // A null hit is put behind the real one, so a builder that counted it would report two
    // matches.
    m.sdnMatches.back()->value.Value().push_back(nullptr);
    AddAlert(m, Key(u"\u0141UKASZ", u"\u017b\u00d3\u0141\u0106"), {});
    auto report = BuildIdentityReport(&m);
    EXPECT_EQ(report->Get_Matches()->Count(), 1);
    // The expected bytes are the UTF-8 form of the four letters in the key, which shows that
    // letters outside Latin-1 survive.
    EXPECT_EQ(WideToUtf8(report->Get_Party()->Get_sLastName()), "\xC5\xBB\xC3\x93\xC5\x81\xC4\x86");
    EXPECT_EQ(WideToUtf8(report->Get_Party()->Get_sFirstName()), "\xC5\x81UKASZ");
  }
}

// ---- The documents, as xmllint sees them ----

class IdentityReportFiles : public testing::SoapServiceTest {
 protected:
  // Runs xmllint with the arguments on the file; returns its exit status and output.
  std::pair<int, std::string> Xmllint(const std::string& args, const std::string& document) {
    // The same file is overwritten by each call, so one document is examined at a time.
    const fs::path file = dir_ / "report.xml";
    std::ofstream(file, std::ios::binary) << document;
    // The arguments go to the shell as given, so each caller has to quote its own. Error output is
    // joined to standard output so that a failed validation can print xmllint's messages.
    const std::string command =
        std::string("'") + CORVINEL_XMLLINT + "' " + args + " '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, "cannot run xmllint"};
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // The pipe is read to its end before it is closed, so xmllint is not cut off while writing.
    // pclose returns a wait status, from which the exit code still has to be taken.
    const int status = pclose(pipe);
    // -1 stands for a run that did not end normally, so it cannot be mistaken for success.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }
  std::pair<int, std::string> Validate(const std::string& document) {
    // --noout keeps the document itself out of the output, leaving the messages. The directory
    // macro is joined to the text at compile time and has to be a string literal.
    return Xmllint("--noout --relaxng '" CORVINEL_SERVICES_TESTS "/IdentityReport.rng'", document);
  }
  // The value xmllint prints, without the line feed it ends it with.
  std::string XPath(const std::string& expression, const std::string& document) {
    // The expression stands in single quotes and so must not contain one. The exit status is
    // dropped: if xmllint fails, its message comes back as the value and the caller's comparison
    // fails.
    std::string value = Xmllint("--xpath '" + expression + "'", document).second;
    // Removes one line feed at most, so that the rest of the value is compared as printed.
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  void SetUp() override {
    // The base class goes first, since it prepares what the tests use; the check then reports a
    // missing tool by name.
    SoapServiceTest::SetUp();
    ASSERT_TRUE(fs::exists(CORVINEL_XMLLINT)) << "xmllint is missing (package libxml2-utils)";
  }
};

TEST_F(IdentityReportFiles, ReportsAreValidDocuments) {
  Matches hits = Answer();
  // Names and hit texts contain ampersands, angle brackets, quotes and letters outside ASCII, so
  // the file is well-formed only if the writer escapes and encodes them.
  AddSdn(hits, Key(u"J\u00d6RG", u"M\u00dcLLER & <SONS>", u"\"Q\""),
         {{u"[SDGT]", u"1 Rue \"X\"", u"Paris", u"France", u"entity", u"<b>M\u00dcLLER</b>", u""}});
  // Empty entity and location texts check that the format accepts the empty elements the builder
  // writes for them.
  AddAlert(hits, Key(u"", u"\u6797"),
           {{u"desc<br>more", u"2025", u"", u"http://a/?x=1&y=2", u"", u"\u6797", u"]["}});
  Matches empty = Answer();
  for (const Matches* m : {&hits, &empty}) {
    // Saved from the owner document, which gives the complete file as UTF-8 bytes, unlike XML(),
    // which gives the text of one node.
    const std::string document = BuildIdentityReport(m)->OwnerDocument()->SaveToUtf8();
    auto [status, output] = Validate(document);
    EXPECT_EQ(status, 0) << output << document;
  }
  // The schema does reject what breaks the format.
  auto [status, output] = Validate("<IdentityReport bRepFound=\"true\"><Match/></IdentityReport>");
  // Guards the checks above: a schema that accepted anything would let them pass without proving
  // anything. This document has a lower-case flag and a Match outside Matches.
  EXPECT_NE(status, 0) << output;
}

// From the service's answer to the report the frame shows.
TEST_F(IdentityReportFiles, ReportFromTheServicesAnswer) {
  // The file serves searches for the last name SMITH. Its answer is spread over references, from
  // the return element to the Matches object and from there to the entry, so the proxy has to
  // resolve both before the builder sees any hits.
  WriteFixture("Search.SMITH.xml", testing::AnswerEnvelope(R"(
<ns1:SearchResponse xmlns:ns1="http://sanctions.corvinel.example.com/" xmlns:ns2="http://sanctions.corvinel.example.com">
 <SearchReturn href="#m"/>
</ns1:SearchResponse>
<multiRef id="m" xsi:type="ns2:Matches" xmlns:ns2="http://sanctions.corvinel.example.com">
 <alertMatches xsi:type="soapenc:Array" soapenc:arrayType="ns2:entry[0]"/>
 <currentDate xsi:type="xsd:string">2026-03-01</currentDate>
 <lastUpdated xsi:type="xsd:string">2026-02-28</lastUpdated>
 <sdnMatches xsi:type="soapenc:Array" soapenc:arrayType="ns2:entry[1]"><item href="#e"/></sdnMatches>
</multiRef>
<multiRef id="e" xsi:type="ns2:entry" xmlns:ns2="http://sanctions.corvinel.example.com">
 <key xsi:type="ns2:SearchCriteria"><firstName xsi:type="xsd:string">JOHN</firstName><lastName xsi:type="xsd:string">SMITH</lastName></key>
 <value xsi:type="soapenc:Array" soapenc:arrayType="ns2:matches[2]">
  <item xsi:type="ns2:matches"><name xsi:type="xsd:string">SMITH, John</name><sanctionsProgram xsi:type="xsd:string">[CUBA]</sanctionsProgram><city xsi:type="xsd:string">Havana</city><country xsi:type="xsd:string">Cuba</country></item>
  <item xsi:type="ns2:matches"><name xsi:type="xsd:string">SMITH TRADING</name><sanctionsProgram xsi:type="xsd:string">[SDGT]</sanctionsProgram></item>
 </value>
</multiRef>)"));
  auto proxy = CreateSearchProxy(false, Url("/services/Search"));
  auto answer = proxy->Search(u"JOHN", u"SMITH", u"", SearchScope::BOTH);
  // The builder gets a plain pointer, and the answer stays owned by this test.
  const std::string document = BuildIdentityReport(answer.get())->OwnerDocument()->SaveToUtf8();
  auto [status, output] = Validate(document);
  EXPECT_EQ(status, 0) << output << document;
  EXPECT_EQ(XPath("string(/IdentityReport/@bRepFound)", document), "True");
  // Both matches come from one entry, so each hit, and not each searched key, makes a Match.
  EXPECT_EQ(XPath("count(//Match)", document), "2");
  // XPath counts from 1, so Match[1] is what the binding calls Match(0).
  EXPECT_EQ(XPath("string(//Match[1]/Address/sCity)", document), "Havana, Cuba");
  // The leading space that replaced the bracket is still there after writing and parsing.
  EXPECT_EQ(XPath("string(//Match[2]/sRepName)", document), " SDGT,");
  EXPECT_EQ(XPath("string(/IdentityReport/Party/sFirstName)", document), "JOHN");

  // Another name: the service's built-in answer finds nothing.
  answer = proxy->Search(u"ANN", u"JONES", u"", SearchScope::BOTH);
  const std::string clean = BuildIdentityReport(answer.get())->OwnerDocument()->SaveToUtf8();
  EXPECT_EQ(Validate(clean).first, 0);
  EXPECT_EQ(XPath("string(/IdentityReport/@bRepFound)", clean), "False");
  // The searched name is reported although nothing was found, because the answer repeats it in its
  // key.
  EXPECT_EQ(XPath("string(/IdentityReport/Party/sLastName)", clean), "JONES");
}

}  // namespace
}  // namespace corvinel
