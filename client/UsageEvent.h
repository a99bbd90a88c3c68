#pragma once
// One usage event sent to the service at once: the order's user and the client's county, the
// times as date-time text and the milliseconds between them.
#include <string>

#include "platform/rtl/DateTime.h"

namespace corvinel {

class TSearchManagerClient;

struct TUsageEvent {
  std::string Action;
  std::string OrderID;
  std::string Description;
  std::string Extra;
  rtl::TDateTime Start = 0;
};

// Sends Event (ended now) with the client's LogEvents.
void SendUsageEvent(TSearchManagerClient& Client, const TUsageEvent& Event);

}  // namespace corvinel
