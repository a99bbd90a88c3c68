// Feeds arbitrary text to FromXMLString of an index record and of an index list (RecordFuzz.h
// says what must hold). Parse errors are corvinel::Exception; anything else escaping, a crash,
// or a leak is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Index.h"
#include "core/fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  corvinel::fuzz::ExerciseRecordText<corvinel::TIndex>(text);
  corvinel::fuzz::ExerciseRecordText<corvinel::TIndexes>(text);
  return 0;
}
