/*
 * Turns one finished action into an event record with its duration, the client's user and the
 * county, and hands it to the client's log.
 */
#include "searchmanager/UsageEvent.h"

#include <cmath>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"

namespace corvinel {

void SendUsageEvent(TSearchManagerClient& Client, const TUsageEvent& Event) {
  const rtl::TDateTime end = rtl::Now();
  TEvents events;
  TEvent* event = events.NewItem();
  event->Action() = Event.Action;
  event->UserID() = Client.Order->UserInfo().UID();
  event->User() = Client.Order->UserInfo().UserName();
  event->County() = Client.County;
  event->OrderID() = Event.OrderID;
  event->Description() = Event.Description;
  event->sStartTime() = rtl::DateTimeToStr(Event.Start);
  event->sFinishTime() = rtl::DateTimeToStr(end);
  // The difference of two TDateTime values is in days; times 86,400,000 it is milliseconds, so one
  // second gives 1000.
  event->TotSecs() = std::to_string(std::llround((end - Event.Start) * 86400000.0));
  event->Extra() = Event.Extra;
  Client.LogEvents(events);
}

}  // namespace corvinel
