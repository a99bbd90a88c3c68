// The records read from the service's other answers, on arbitrary text (RecordFuzz.h says what
// must hold). The first byte picks the class, the rest is the answer: 'a' pick list, 'b'
// phone-book names, 'c' land-field options, 'd' county, 'e' state, 'f' mail results, 'g'
// validation set (other bytes wrap round). One target for all keeps the fuzz step short.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "core/fuzz/RecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  using corvinel::fuzz::ExerciseRecordText;
  switch (static_cast<uint8_t>(data[0] - 'a') % 7) {
    case 0: ExerciseRecordText<corvinel::TPickList>(text); break;
    case 1: ExerciseRecordText<corvinel::TPhoneBookNames>(text); break;
    case 2: ExerciseRecordText<corvinel::TLFOptions>(text); break;
    case 3: ExerciseRecordText<corvinel::TCounty>(text); break;
    case 4: ExerciseRecordText<corvinel::TStateInfo>(text); break;
    case 5: ExerciseRecordText<corvinel::TMailResults>(text); break;
    default: ExerciseRecordText<corvinel::TValidationSearchSet>(text); break;
  }
  return 0;
}
