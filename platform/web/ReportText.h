#pragma once
// Page text changes encoding here and nowhere else. A report node keeps its page as system text
// (Windows-1252, like every text of the system); the XSL transformation writes UTF-8, SOAP
// answers arrive as wide text, and the browser engine reads UTF-8. A character Windows-1252
// cannot hold becomes "?".
#include <string>
#include <string_view>

namespace corvinel::web {

// The XSL transformation's HTML (UTF-8) as system text.
std::string HtmlFromUtf8(std::string_view Utf8);
// A SOAP answer's page (wide text) as system text.
std::string HtmlFromWide(std::u16string_view Wide);
// System text as the UTF-8 bytes the engine is served (with charset utf-8).
std::string HtmlForEngine(std::string_view Html);

}  // namespace corvinel::web
