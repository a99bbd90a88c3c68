// Feeds arbitrary bytes to the runtime's readers and writers. The first byte picks the target.
// Conversion failures are reported by return value or corvinel::Exception; anything else
// escaping, a crash or a broken round trip is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvinel;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 5) {
      case 0: {
        int code = 0;
        rtl::ValInt(text, code);
        rtl::ValInt64(text, code);
        rtl::ValFloat(text, code);
        rtl::Currency c;
        if (rtl::TryStrToCurr(text, c) && rtl::StrToCurr(rtl::CurrToStr(c)) != c) std::abort();
        break;
      }
      case 1: {
        rtl::TStringList list;
        list.SetCommaText(text);
        rtl::TStringList back;
        back.SetCommaText(list.CommaText());
        if (back.CommaText() != list.CommaText()) std::abort();
        break;
      }
      case 2: {
        rtl::TDateTime dt = 0;
        if (rtl::TryStrToDateTime(text, dt)) rtl::DateTimeToStr(dt);
        break;
      }
      case 3:
        rtl::FormatDateTime(text, 38046.5);
        rtl::FormatDateTime(text, -700.75);
        break;
      default: {
        const std::string ansi = text::Utf8ToAnsi(text);
        if (text::Utf8ToAnsi(text::AnsiToUtf8(ansi)) != ansi) std::abort();
        break;
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
