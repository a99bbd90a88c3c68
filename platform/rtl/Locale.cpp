/*
 * Builds the default settings on the first call and shares that one constant object.
 */
#include "platform/rtl/Locale.h"

namespace corvinel::rtl {

const TFormatSettings& Locale() {
  static const TFormatSettings settings;
  return settings;
}

}  // namespace corvinel::rtl
