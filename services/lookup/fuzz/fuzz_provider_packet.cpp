// Reads arbitrary text (8-bit, as callers send it) as the provider data packet of a lookup, the
// server-properties data set's XML data. It either loads or throws corvinel::Exception; a crash,
// a hang or another exception is a finding. A packet that loads is written back, and what was
// written reads back to the same packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "services/lookup/ClientDataSet.h"

using namespace corvinel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  lookup::TClientDataSet properties({{"PropertyName", 1024}, {"PropertyValue", 1024}});
  try {
    properties.SetXMLData(packet);
  } catch (const Exception&) {
    return 0;
  }
  // The lookup's own reads of it.
  for (int row = 0; row < properties.RecordCount(); ++row)
    for (const lookup::TFieldDef& field : properties.FieldDefs)
      (void)properties.Value(row, field.Name);
  const std::string written = properties.XMLData();
  lookup::TClientDataSet again;
  again.SetXMLData(written);
  if (again.RecordCount() != properties.RecordCount() || again.XMLData() != written) abort();
  return 0;
}
