// XSL transformations: the output element decides method and encoding; bad input is an error
// with the processor's message; the stylesheet cannot read files.
#include "platform/xml/Xslt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/rtl/Exception.h"
#include "tests/support/TempFolder.h"

namespace corvinel::xml {
namespace {

using ::testing::HasSubstr;

std::string Sheet(const std::string& output, const std::string& body) {
  return "<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" +
         output + "<xsl:template match=\"/\">" + body + "</xsl:template></xsl:stylesheet>";
}

TEST(Xslt, HtmlOutputInUtf8FromAnIsoDocument) {
  const std::string sheet =
      Sheet("<xsl:output method=\"html\" version=\"4.0\" encoding=\"UTF-8\" indent=\"no\"/>",
            "<html><head/><body><h1>Name: <xsl:value-of select=\"R/@n\"/></h1><br/></body></html>");
  // "Müller" declared ISO-8859-1: one byte for the umlaut in, two (UTF-8) out.
  const std::string doc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R n=\"M\xFCller\"/>";
  const std::string html = TransformXml(sheet, doc);
  EXPECT_THAT(html, HasSubstr("<h1>Name: M\xC3\xBCller</h1><br>"));
  EXPECT_THAT(html, HasSubstr("charset=UTF-8"));
}

TEST(Xslt, BadInputIsAnError) {
  const std::string good = Sheet("", "<x/>");
  struct Case {
    std::string sheet, doc, message;
  } cases[] = {
      {"<xsl:stylesheet", "<R/>", "The stylesheet is not well-formed XML"},
      {"<notxsl/>", "<R/>", "The stylesheet is not valid XSLT"},
      {good, "<R>", "The document is not well-formed XML"},
      {Sheet("", "<xsl:message terminate=\"yes\">stop</xsl:message>"), "<R/>",
       "The XSL transformation failed"},
  };
  for (const Case& c : cases) {
    try {
      TransformXml(c.sheet, c.doc);
      ADD_FAILURE() << "no error for " << c.sheet;
    } catch (const Exception& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.sheet;
    }
  }
}

TEST(Xslt, TheStylesheetReadsNoFile) {
  const testing::TTempFolder folder{"corvinel-xslt"};
  const auto path = folder / "corvinel_xslt_secret.xml";
  { std::ofstream(path) << "<s>SECRET</s>"; }
  const std::string sheet =
      Sheet("<xsl:output method=\"text\"/>",
            "<xsl:value-of select=\"document('file://" + path.string() + "')/s\"/>");
  std::string out;
  try {
    out = TransformXml(sheet, "<R/>");
  } catch (const Exception&) {
  }
  EXPECT_THAT(out, ::testing::Not(HasSubstr("SECRET")));
}

}  // namespace
}  // namespace corvinel::xml
