/*
 * Converts page text between encodings by passing each call to the text module, and keeps no
 * state.
 */
#include "platform/web/ReportText.h"

#include "platform/text/Text.h"

namespace corvinel::web {

std::string HtmlFromUtf8(std::string_view Utf8) { return text::Utf8ToAnsi(Utf8); }

std::string HtmlFromWide(std::u16string_view Wide) { return text::WideToAnsi(Wide); }

std::string HtmlForEngine(std::string_view Html) { return text::AnsiToUtf8(Html); }

}  // namespace corvinel::web
