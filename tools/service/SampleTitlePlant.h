#pragma once
// The title-plant data service as the service program plays it, for the lookup service's tests
// and the demo. A request text of "key=value" pairs joined by ";" picks the answer:
//   answer=list     one part, complete: a list of parcels ("parcels=N", default 2)
//   answer=legal    "parts=N" parts (default 2), the last complete: a legal answer whose
//                   "xref_param" items carry the lots of "lots=3-5,A-C,7" (from-to or one lot)
//                   and whose current assessment has the owners of "owners=NAME|NAME"
//   answer=failmid  a first part in progress, then status -7
//   answer=endless  parts in progress for ever
//   answer=malformed  a complete part that is no XML document
// A submission whose password is empty or "wrong" is refused with status -3. The request id
// carries the request, so the service keeps no state between calls.
#include "tools/service/Service.h"

namespace corvinel::net {
struct TSoapMessage;
}  // namespace corvinel::net

namespace corvinel::tools {

TServiceAnswer TitlePlantAnswer(const net::TSoapMessage& message);

}  // namespace corvinel::tools
