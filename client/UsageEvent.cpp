/*
 * Turns one finished action into a one-item event list and passes it to the client's LogEvents,
 * taking the moment of the call as its end.
 */
#include "client/UsageEvent.h"

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/rtl/Number.h"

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
  // Date-times count in days, so the factor yields milliseconds: half a second becomes 500.
  event->TotSecs() = std::to_string(rtl::Round((end - Event.Start) * 86400000.0L));
  event->Extra() = Event.Extra;
  Client.LogEvents(events);
}

}  // namespace corvinel
