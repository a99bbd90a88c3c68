/*
 * Turns an identity report's XML into an HTML page. The stylesheet is assembled once from text
 * pieces, the report is re-encoded as UTF-8 and transformed with it, and the resulting HTML is
 * converted to system text and tidied line by line. PatriotReportPage drives these steps, and
 * errors from loading or transforming pass through to its caller.
 */
#include "searchmanager/PatriotReport.h"

#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "platform/web/ReportText.h"
#include "platform/xml/DataBinding.h"
#include "platform/xml/Xslt.h"

namespace corvinel {

namespace {

// A file reference of a hit: an anchor stays as it is; a Windows path becomes a file address.
constexpr char kRefHref[] = R"xsl(<xsl:attribute name="href"><xsl:choose>
<xsl:when test="starts-with(sRefURL, '#')"><xsl:value-of select="sRefURL"/></xsl:when>
<xsl:when test="substring(sRefURL, 2, 1) = ':'">file:///<xsl:value-of select="translate(sRefURL, '\', '/')"/></xsl:when>
<xsl:otherwise><xsl:value-of select="translate(sRefURL, '\', '/')"/></xsl:otherwise>
</xsl:choose></xsl:attribute>)xsl";

// The pieces are spliced together as raw text, and the whole must parse as well-formed XML.
// Anything inserted between them, such as the provider's name, must therefore already have its
// ampersands and angle brackets escaped.
std::string BuildStylesheet() {
  std::string s =
      R"xsl(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" version="4.0" encoding="UTF-8" indent="no"
 doctype-public="-//W3C//DTD HTML 4.0 Transitional//EN"
 doctype-system="http://www.w3.org/TR/REC-html40/loose.dtd"/>
<xsl:template match="/">
<html><head><title>Patriot/Fraud Report</title></head><body>
<h1>Patriot/Fraud Report</h1><hr/>Service provided by <b>)xsl";
  s += kPatriotServiceProvider;
  // The test on bRepFound is case-sensitive: a value other than exactly 'True' gives the heading
  // for no matches. The loop over the matches runs regardless of that flag.
  s += R"xsl(</b><br/>
<table width="100%"><tr>
<td>Searched at: <xsl:value-of select="IdentityReport/dSearchedAt"/></td>
<td align="right">Data Updated at: <xsl:value-of select="IdentityReport/dLastUpdated"/></td>
</tr></table><hr/>
<xsl:choose>
<xsl:when test="IdentityReport/@bRepFound = 'True'"><h1><u>Matches Found !!!</u></h1></xsl:when>
<xsl:otherwise><h3>Patriot Search produced no matches</h3></xsl:otherwise>
</xsl:choose>
Searched for: <b><u><xsl:value-of select="IdentityReport/Party/sLastName"/></u></b><xsl:text> </xsl:text>
<b><u><xsl:value-of select="IdentityReport/Party/sFirstName"/></u></b><xsl:text> </xsl:text>
<b><u><xsl:value-of select="IdentityReport/Party/sText"/></u></b><br/><br/>
<xsl:for-each select="IdentityReport/Matches/Match">
<hr/><table width="100%"><tr>
<td valign="top"><b><xsl:value-of select="sRepType"/></b> - <xsl:value-of select="sRepName"/>
<p><xsl:value-of select="sDate"/><xsl:text> </xsl:text><a>)xsl";
  s += kRefHref;
  s += R"xsl(<i><u><xsl:value-of select="sRefURL"/></u></i></a></p>
<xsl:value-of select="sText"/></td>
<td valign="top"><xsl:value-of select="sEntity"/><br/>
<b><xsl:value-of select="Party/sLastName"/></b><xsl:text> </xsl:text><xsl:value-of select="Party/sFirstName"/><br/>
<xsl:value-of select="Party/sText"/><br/>
<xsl:value-of select="Address/sStreetName"/><xsl:text> </xsl:text><xsl:value-of select="Address/sCity"/><br/>
</td></tr></table>
</xsl:for-each>
<br/><br/><hr/>End of Patriot/Fraud Report<br/><br/><br/><br/>
</body></html>
</xsl:template>
</xsl:stylesheet>
)xsl";
  return s;
}

// Every line of Text ending in CR LF, as a string list writes it.
std::string ThroughLineList(const std::string& Text) {
  rtl::TStringList lines;
  lines.SetText(Text);
  return lines.Text();
}

}  // namespace

const std::string& PatriotReportStylesheet() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. C++ makes this initialisation run once even when threads race for it.
  static const std::string sheet = BuildStylesheet();
  return sheet;
}

std::string PatriotReportPage(const std::u16string& ReportXml) {
  // A fresh document from the report's text, handed to the producer as UTF-8.
  const std::string source = xml::TXMLDocument::LoadFromXML(ReportXml)->SaveToUtf8();
  const std::string html = web::HtmlFromUtf8(xml::TransformXml(PatriotReportStylesheet(), source));
  // A line break tag inside a hit's text is plain data to the stylesheet, so it comes out escaped
  // and would show as literal characters. This turns it back into a tag; other escaped markup
  // stays text.
  return ThroughLineList(text::StringReplace(ThroughLineList(html), "&lt;br&gt;", "<br>", true));
}

}  // namespace corvinel
