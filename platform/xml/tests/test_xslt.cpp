// XSL transformations: the output element decides method and encoding; bad input is an error
// with the processor's message; the stylesheet cannot read files.
#include "platform/xml/Xslt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
      // A text past the parser's limit, reached piece by piece: refused, not cut short.
      {good,
       [] {
         std::string doc = "<R>";
         for (int i = 0; i < 1'050'000; ++i) doc += "xxxxxxxxx&amp;";
         return doc + "</R>";
       }(),
       "The document is not well-formed XML"},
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

// A stylesheet may neither include nor import another one, from a file or from the network:
// the refusal comes before the stylesheet is parsed, so nothing of the other one is read.
TEST(Xslt, IncludeAndImportAreRefused) {
  const testing::TTempFolder folder{"corvinel-xslt"};
  const auto path = folder / "corvinel_xslt_other.xsl";
  {
    std::ofstream(path) << "<xsl:stylesheet version=\"1.0\" "
                           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                           "<xsl:template name=\"other\">INCLUDED</xsl:template></xsl:stylesheet>";
  }
  // A listener that would see the processor connect for a stylesheet over HTTP.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url =
      "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/other.xsl";

  for (const std::string_view element : {"include", "import"}) {
    for (const std::string& href : {path.string(), "file://" + path.string(), url}) {
      const std::string sheet =
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
          "<xsl:" +
          std::string(element) + " href=\"" + href +
          "\"/><xsl:output method=\"text\"/>"
          "<xsl:template match=\"/\">[<xsl:call-template name=\"other\"/>]</xsl:template>"
          "</xsl:stylesheet>";
      try {
        const std::string out = TransformXml(sheet, "<R/>");
        ADD_FAILURE() << element << " of " << href << " gave " << out;
      } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("The stylesheet is not valid XSLT")) << href;
        EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("INCLUDED"))) << href;
      }
    }
  }
  const int peer = ::accept(listener, nullptr, nullptr);
  EXPECT_LT(peer, 0) << "the processor connected for a stylesheet";
  if (peer >= 0) ::close(peer);
  ::close(listener);
}

}  // namespace
}  // namespace corvinel::xml
