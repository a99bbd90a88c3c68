// The frame's Print action: the selected search's results printed or exported, and the usage
// event that records it.
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Number.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Tree.h"
#include "searchmanager/ResultsFrame.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"

namespace corvinel {

void TfraSearchManager::actPrintExecute() {
  ui::TTreeNode* node = tvSearches_->Selected();
  if (!node) return;
  // A report node's page prints from the web pane, with no usage event.
  if (PrintWebPage()) return;
  TSearchNode* object = NodeObject(node);
  if (!object) return;
  const rtl::TDateTime start = rtl::Now();
  TfraSMResults& results = *object->Results;
  results.PrintResults(OrderNo, Setting("EffectiveDate"));
  const rtl::TDateTime end = rtl::Now();

  TEvent event(client_.get());  // outlives the list, which only refers to it
  TEvents events;
  events.Add(&event);
  event.Action() = "PRINTSCANLIST";
  event.UserID() = client_->Order->UserInfo().UID();
  event.User() = client_->Order->UserInfo().UserName();
  event.County() = client_->County;
  event.OrderID() = OrderNo;
  TSearchSet* set = object->GetSearchSet();
  const std::string description = set && set->Criteria() ? set->Criteria()->Describe() : std::string();
  event.Description() =
      (description + ": rowcount = " + std::to_string(results.grdResults().Grid().RowCount())).substr(0, 254);
  event.sStartTime() = rtl::DateTimeToStr(start);
  event.sFinishTime() = rtl::DateTimeToStr(end);
  event.TotSecs() = std::to_string(rtl::Round((end - start) * 86400000.0L));
  client_->LogEvents(events);
}

}  // namespace corvinel
