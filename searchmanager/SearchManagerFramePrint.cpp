// The frame's Print action: the selected search's results printed or exported, and the usage
// event that records it.
#include "client/SearchManagerClient.h"
#include "client/UsageEvent.h"
#include "core/Criteria.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Tree.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/reports/GridPrint.h"
#include "searchmanager/results/PrintedSearches.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {
namespace {

// The search tree of a frame as the results frames' printing sees it.
class TTreeSearches : public TPrintedSearches {
 public:
  // Holds the frame by reference, so each answer is read from the tree as it stands at the call.
  explicit TTreeSearches(TfraSearchManager& manager) : manager_(manager) {}

  ui::TTreeNode* Selected() const override { return manager_.tvSearches().Selected(); }

  // Takes the selected node and its direct children, or the whole tree when AllNode is selected.
  // The results keep the order of Nodes().
  std::vector<TPrintedSearch> SearchesUnder(ui::TTreeNode* selected) const override {
    std::vector<TPrintedSearch> searches;
    for (ui::TTreeNode* node : manager_.tvSearches().Nodes()) {
      if (!(node == selected || node->Parent() == selected || selected == manager_.AllNode))
        continue;
      TSearchNode* object = TfraSearchManager::NodeObject(node);
      if (!object) continue;
      TSearchSet* set = object->GetSearchSet();
      // A set with an empty description is left out, as is a node without an object.
      if (SearchDescription(set).empty()) continue;
      searches.push_back({node, set, object->Results, Group(node)});
    }
    return searches;
  }

  void Select(ui::TTreeNode* node) override { manager_.tvSearches().SetSelected(node); }

  // An empty optional means the node carries no object. For an object without a set of its own,
  // GetSearchSet first merges the sets of its children.
  std::optional<TSearchSet*> SetOf(ui::TTreeNode* node) const override {
    TSearchNode* object = TfraSearchManager::NodeObject(node);
    if (!object) return std::nullopt;
    return object->GetSearchSet();
  }

 private:
  // 0 "Parties", 1 "Properties", 2 any other group.
  int Group(ui::TTreeNode* node) const {
    // Looks one level up only: a direct child of PartiesNode gives 0, while PartiesNode itself
    // gives 2.
    if (node->Parent() == manager_.PartiesNode) return 0;
    if (node->Parent() == manager_.PropertiesNode) return 1;
    return 2;
  }

  TfraSearchManager& manager_;
};

}  // namespace

TPrintedSearches& TfraSearchManager::PrintedSearches() {
  // Made on the first call and kept, because each results frame stores the address of this object.
  if (!printedSearches_) printedSearches_ = std::make_unique<TTreeSearches>(*this);
  return *printedSearches_;
}

void TfraSearchManager::actPrintExecute() {
  ui::TTreeNode* node = tvSearches_->Selected();
  if (!node) return;
  // A report node's page prints from the web pane, with no usage event.
  if (PrintWebPage()) return;
  TSearchNode* object = NodeObject(node);
  if (!object) return;
  // Taken before printing, so the event carries the time the action began.
  const rtl::TDateTime start = rtl::Now();
  TfraSMResults& results = *object->Results;
  results.PrintResults(OrderNo, Setting("EffectiveDate"));
  TSearchSet* set = object->GetSearchSet();
  // A set without criteria gives an empty description, and 12 rows are then recorded as ":
  // rowcount = 12".
  const std::string description =
      set && set->Criteria() ? set->Criteria()->Describe() : std::string();
  SendUsageEvent(
      *client_,
      {"PRINTSCANLIST", OrderNo,
       (description + ": rowcount = " + std::to_string(results.grdResults().Grid().RowCount()))
           .substr(0, 254),
       "", start});
}

}  // namespace corvinel
