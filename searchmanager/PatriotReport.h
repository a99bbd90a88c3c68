#pragma once
// The sanctions screening's page: an identity report turned into HTML by the report stylesheet
// (the frame's XSL page producer).
#include <string>

namespace corvinel {

// Who provides the screening, as the report names it.
inline constexpr char kPatriotServiceProvider[] = "Velmor Data Services";

// The report stylesheet (XSLT; HTML 4.0 Transitional, UTF-8, no indentation).
const std::string& PatriotReportStylesheet();

// The page of one identity report (its XML text): the stylesheet's HTML as system text with its
// lines ending in CR LF, the escaped "<br>" of the hit texts turned back into line breaks.
// Throws Exception when the report cannot be read or transformed.
std::string PatriotReportPage(const std::u16string& ReportXml);

}  // namespace corvinel
