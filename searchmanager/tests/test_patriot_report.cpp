// The sanctions report's page from an identity report: the stylesheet's parts, the address of a
// hit's file reference, the hit text's breaks and the page's lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exception.h"
#include "searchmanager/PatriotReport.h"

namespace corvinel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds a report with a single match. Both arguments go into the XML unescaped, so a reference
// containing & or < would break the parse. The break in sRepName is escaped, so it reaches the
// page builder as the plain text <Br> and not as a child element.
std::u16string Report(const std::u16string& found, const std::u16string& refURL) {
  return u"<IdentityReport bRepFound=\"" + found +
         u"\"><dSearchedAt>2026-01-12T09:00:00</dSearchedAt>"
         u"<dLastUpdated>2026-01-05T06:00:00</dLastUpdated>"
         u"<Party><sFirstName>Ren\u00E9</sFirstName><sLastName>DOE</sLastName><sText>x</sText></Party>"
         u"<Matches><Match><sRepName>LIST ONE&lt;Br&gt;second line</sRepName>"
         u"<sRepType>Patriot Report</sRepType><sRefURL>" +
         refURL +
         u"</sRefURL>"
         u"<sDate>2020-02-02</sDate><sText>why listed</sText><sEntity>Person</sEntity>"
         u"<Party><sLastName>DOE</sLastName><sFirstName>R</sFirstName></Party>"
         u"<Address><sStreetName>1 Harbour Road</sStreetName><sCity>Port</sCity></Address>"
         u"</Match></Matches></IdentityReport>";
}

TEST(PatriotReport, AHitsFileReferenceBecomesItsAddress) {
  struct Case {
    std::u16string ref;
    // Holds the attribute name and both quotes, so a partly converted or prefixed address can't
    // pass as a substring.
    std::string href;
  } cases[] = {
      {u"#section2", "href=\"#section2\""},
      {u"C:\\lists\\sdn file.pdf", "href=\"file:///C:/lists/sdn%20file.pdf\""},
      {u"\\\\server\\share\\a.htm", "href=\"//server/share/a.htm\""},
      {u"http://lists.example.com/a", "href=\"http://lists.example.com/a\""},
  };
  for (const Case& c : cases) {
    const std::string page = PatriotReportPage(Report(u"True", c.ref));
    EXPECT_THAT(page, HasSubstr(c.href)) << page;
  }
}

TEST(PatriotReport, ThePageHasTheReportsPartsInSystemTextWithCrLfLines) {
  const std::string hit = PatriotReportPage(Report(u"True", u"#a"));
  // The é is expected as the single byte E9, where UTF-8 would have two bytes.
  for (const char* part :
       {"<h1>Patriot/Fraud Report</h1>", "Service provided by <b>",
        "Searched at: 2026-01-12T09:00:00", "Data Updated at: 2026-01-05T06:00:00",
        "<h1><u>Matches Found !!!</u></h1>", "<b><u>DOE</u></b>", "<b><u>Ren\xE9</u></b>",
        "<b>Patriot Report</b> - LIST ONE<br>second line", "1 Harbour Road Port",
        "End of Patriot/Fraud Report"})
    EXPECT_THAT(hit, HasSubstr(part));
  EXPECT_THAT(hit, Not(HasSubstr("&lt;")));
  EXPECT_THAT(hit, Not(HasSubstr("no matches")));
  // Every line break is CR LF and the page ends with one.
  for (size_t at = hit.find('\n'); at != std::string::npos; at = hit.find('\n', at + 1))
    ASSERT_EQ(hit[at - 1], '\r');
  // The loop above passes on a page without line feeds; this check demands one at the end.
  EXPECT_EQ(hit.substr(hit.size() - 2), "\r\n");

  // The Match element is still in this report, so bRepFound alone must select the page without
  // matches.
  const std::string none = PatriotReportPage(Report(u"False", u"#a"));
  EXPECT_THAT(none, HasSubstr("<h3>Patriot Search produced no matches</h3>"));
  EXPECT_THAT(none, Not(HasSubstr("Matches Found")));
}

TEST(PatriotReport, AReportThatIsNoXmlIsAnError) {
  // The root element is never closed, so parsing fails and must surface as an exception, not as an
  // empty page.
  EXPECT_THROW(PatriotReportPage(u"<IdentityReport>"), Exception);
}

}  // namespace
}  // namespace corvinel
