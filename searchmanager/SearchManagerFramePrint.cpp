// The frame's Print action: the selected search's results printed or exported, and the usage
// event that records it.
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Tree.h"
#include "searchmanager/ResultsFrame.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/UsageEvent.h"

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
  TSearchSet* set = object->GetSearchSet();
  const std::string description = set && set->Criteria() ? set->Criteria()->Describe() : std::string();
  SendUsageEvent(*client_, {"PRINTSCANLIST", OrderNo,
                            (description + ": rowcount = " +
                             std::to_string(results.grdResults().Grid().RowCount()))
                                .substr(0, 254),
                            "", start});
}

}  // namespace corvinel
