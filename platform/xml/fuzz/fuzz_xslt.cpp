// Hostile documents through an XSL transformation of the kind the reports use (paths, choices,
// loops, string functions, attribute values, HTML output): a document is transformed or refused
// with corvinel::Exception, never a crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/xml/Xslt.h"

namespace {

constexpr std::string_view kStylesheet = R"xsl(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" version="4.0" encoding="UTF-8" indent="no"/>
<xsl:template match="/">
<html><body>
<p><xsl:value-of select="*/dSearchedAt"/> / <xsl:value-of select="*/@bRepFound"/></p>
<xsl:choose>
<xsl:when test="*/@bRepFound = 'True'"><h1>Found</h1></xsl:when>
<xsl:otherwise><h3>None</h3></xsl:otherwise>
</xsl:choose>
<xsl:for-each select="//*[@* or text()]">
<xsl:sort select="name()"/>
<tr><td><xsl:value-of select="name()"/></td>
<td><a><xsl:attribute name="href"><xsl:choose>
<xsl:when test="starts-with(., '#')"><xsl:value-of select="."/></xsl:when>
<xsl:when test="substring(., 2, 1) = ':'">file:///<xsl:value-of select="translate(., '\', '/')"/></xsl:when>
<xsl:otherwise><xsl:value-of select="normalize-space(.)"/></xsl:otherwise>
</xsl:choose></xsl:attribute><xsl:value-of select="concat(@*[1], ' ', string-length(.))"/></a></td></tr>
</xsl:for-each>
</body></html>
</xsl:template>
</xsl:stylesheet>
)xsl";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    corvinel::xml::TransformXml(kStylesheet, text);
  } catch (const corvinel::Exception&) {
  }
  return 0;
}
