#pragma once
// The sample county's answer to a results mail. Nothing leaves the machine: the answer is the
// mail record with one "EMAIL" usage event in its search set, which the client's mail thread
// logs, so the demo's event table shows what was mailed to whom.
#include <string>

#include "tools/service/Service.h"

namespace corvinel::tools {

// A mail record naming an address: 200 with the answer record, whose event describes the
// documents mailed (the selected ones when SelectedOnly is true, else all). No address, or a body
// that is no mail record: 400 with the reason.
TServiceAnswer MailAnswer(const TServiceRequest& Request);

}  // namespace corvinel::tools
