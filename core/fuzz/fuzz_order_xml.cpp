// The order, search-set and layout XML on arbitrary text (RecordFuzz.h says what must hold).
// Parse errors are corvinel::Exception; anything else escaping, a crash, or a leak is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Criteria.h"
#include "core/Order.h"
#include "core/fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  corvinel::fuzz::ExerciseRecordText<corvinel::TOrder>(text);
  corvinel::fuzz::ExerciseRecordText<corvinel::TSearchSet>(text);
  corvinel::fuzz::ExerciseRecordText<corvinel::TLayout>(text);
  return 0;
}
