#include "platform/rtl/Locale.h"

namespace corvinel::rtl {

const FormatSettings& Locale() {
  static const FormatSettings settings;
  return settings;
}

}  // namespace corvinel::rtl
