/*
 * Joins a tree node to its search set and to a results frame that is built only when first needed.
 * The constructor stores a factory holding the client and order values of that moment; until it
 * runs, the caption and the report page wait in the node itself. A node without a set of its own
 * gets one merged from its children, which HideResults drops and GetSearchSet builds again.
 * Refresh runs a search anew, merges the findings into the stored set and unloads the frame so
 * that the next showing reads the fresh records.
 */
#include "searchmanager/SearchNode.h"

#include <QLayout>

#include "analysis/Analysis.h"
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/text/Text.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

// Builds the frame on the first call and returns the same one afterwards. Callers that must not
// cause a frame to be made use Made() instead.
TfraSMResults* TNodeResults::Get() {
  if (!frame_ && make_) frame_ = make_();
  return frame_;
}

TSearchNode::TSearchNode(TfraSearchManager& Manager, ui::TTreeNode* Node, QWidget* Panel)
    : TreeNode(Node), Owner(&Manager) {
  TSearchManagerClient* client = Manager.Client();
  // What the frame reads from the client and the order is read now, in the order the frame
  // read it: the settings (their first reading asks the service), then the company.
  if (client) client->GetSettings();
  // These stay empty when the frame has no client yet.
  std::string county, userName, spareText;
  if (client) {
    county = client->County;
    TOrder& order = *client->Order;
    // A company that is empty or only spaces is looked up by user name and written into the order,
    // so nodes made later find it there and skip the request.
    if (text::Trim(order.OrderInfo().Company()).empty()) {
      std::string company;
      client->GetCompanies(order.UserInfo().UserName(), company);
      order.OrderInfo().Company() = company;
    }
    userName = order.UserInfo().UserName();
    spareText = client->SpareText;
  }
  caption_ = Manager.SearchStatus;
  TfraSearchManager* manager = &Manager;
  TViewHTMLRequest request = Manager.OnViewHTML;  // the value held now
  TLayout* layout = Manager.Layout;
  client_ = client;
  layout_ = layout;
  // County, user name and spare text are captured as copies. The caption and the page are read
  // through the node when the factory runs, so their latest values count; the factory must
  // therefore not outlive the node.
  Results.make_ = [this, client, Panel, manager, request, layout, county, userName, spareText] {
    auto* results = new TfraSMResults(client, Panel);
    if (Panel && Panel->layout()) Panel->layout()->addWidget(results);
    // A widget added to the layout of a visible panel would appear at once; ShowResults decides
    // when this one is seen.
    results->hide();
    results->ApplyClientSettings();  // MaxCellHeight, the BaseRep presets, County, SpareText
    results->SearchManager = manager;
    results->Searches = &manager->PrintedSearches();
    results->OnTagChanged = [manager](TfraSMResults& sender, const std::string& key,
                                      bool selected) { manager->SyncTag(&sender, key, selected); };
    results->OnViewImage = [manager](TfraSMResults& sender, int32_t imageId,
                                     const std::string& pages) {
      manager->ForwardViewImage(&sender, imageId, pages);
    };
    results->OnFollowUpSearch = [manager](TfraSMResults& sender, TCriteria& criteria) {
      manager->RunFollowUpSearch(sender, criteria);
    };
    // Without a handler in the manager the frame's own OnViewHTML stays unset, so no empty handler
    // is ever called from it.
    if (request) {
      results->OnViewHTML = [request](TfraSMResults& sender, const std::string& link) {
        request(&sender, link);
      };
    }
    // Classified by the analysis of the moment (InitOrder remakes it).
    results->Filter.OnClassify = [manager](const std::string& docType) -> uint8_t {
      // The analysis is looked up through the manager at each call, and without one every document
      // type is classed as 0.
      return manager->AnalysisManager ? manager->AnalysisManager->ClassifyDocType(docType) : 0;
    };
    results->Layout = layout;
    if (client) {
      // Set after ApplyClientSettings, so the values read at construction win over those it put
      // in.
      results->County = county;
      results->UserName = userName;
      results->SpareText = spareText;
    }
    results->SetPanelCaption(caption_);
    // From here on the frame holds the page, and ReportHtml reads it there.
    results->HtmlText = std::move(reportHtml_);
    return results;
  };
}

TSearchNode::~TSearchNode() {
  // The manager may still hold this node as the one whose report was put off; the pointer must not
  // outlast the node.
  if (Owner && Owner->reportPutOff_ == this) Owner->reportPutOff_ = nullptr;
  if (TfraSMResults* results = Results.Made()) {
    // The frame lets go of the set before it is deleted, and before an owned set goes with the
    // node's members.
    results->LoadSearchSet(nullptr, false);
    delete results;
  }
  // With both cleared, Get() can neither return the deleted frame nor build another.
  Results.frame_ = nullptr;
  Results.make_ = nullptr;
  if (OwnsSearchSet) SearchSet = nullptr;
}

void TSearchNode::SetPanelCaption(const std::string& Caption) {
  // Kept in the node as well, because a frame made later takes its caption from here.
  caption_ = Caption;
  if (TfraSMResults* results = Results.Made()) results->SetPanelCaption(Caption);
}

std::string TSearchNode::ReportHtml() const {
  const TfraSMResults* results = Results.Made();
  return results ? results->HtmlText : reportHtml_;
}

void TSearchNode::ShowReportHtml(const std::string& Html) {
  if (!Html.empty()) {  // empty: the kept page
    if (TfraSMResults* results = Results.Made()) results->HtmlText = Html;
    else reportHtml_ = Html;
  }
  Owner->ShowReportPage(*this);
}

// Returns the node's set, merging one from the children if there is none. The merged set is reused
// until HideResults drops it, so a change in a child does not show in it before then.
TSearchSet* TSearchNode::GetSearchSet() {
  if (SearchSet) return SearchSet;
  ownedSet_ = std::make_unique<TSearchSet>();
  SearchSet = ownedSet_.get();
  OwnsSearchSet = true;
  for (int i = 0; TreeNode && i < TreeNode->Count(); ++i) {
    TSearchNode* child = TfraSearchManager::NodeObject(TreeNode->Item(i));
    if (!child) continue;
    // This goes down the tree: a child without a set of its own merges its children first. The
    // records stay with the child sets, so the merged set must not be used after those are gone.
    const TSearchSet* childSet = child->GetSearchSet();
    // The merged set refers to the children's records (its list does not own them).
    if (i == 0) SearchSet->Indexes().CopyRefs(childSet->Indexes());
    else SearchSet->Indexes().AddUniqueFrom(childSet->Indexes());
  }
  return SearchSet;
}

void TSearchNode::ShowResults(bool Visible) {
  if (!Visible && !Results.Made()) return;  // a frame never shown is not made to be hidden
  // The set is loaded on the first showing only; hiding and showing again keeps the frame as it is
  // until HideResults clears loaded_.
  if (Visible && !loaded_) {
    TSearchSet* set = GetSearchSet();
    Results->LoadSearchSet(set, OwnsSearchSet);
    loaded_ = true;
  }
  Results->setVisible(Visible);
}

void TSearchNode::TakeSelection() {
  // Stamps the set without building a frame for it. Once the set is loaded into the frame, nothing
  // is done here.
  if (!loaded_) TfraSMResults::StampSearchSet(client_, layout_, GetSearchSet());
}

void TSearchNode::HideResults() {
  if (TfraSMResults* results = Results.Made()) {
    results->hide();
    // The frame must drop the set before ownedSet_ is freed below, or it would refer to deleted
    // records.
    results->LoadSearchSet(nullptr, false);
  }
  loaded_ = false;
  // Only a merged set is thrown away; a set given to the node stays and is loaded again at the
  // next showing.
  if (OwnsSearchSet) {
    SearchSet = nullptr;
    ownedSet_.reset();
    OwnsSearchSet = false;
  }
}

void TSearchNode::Refresh(const TCriteria* Criteria) {
  ui::TBusyCursor busy;
  // Called for its effect: afterwards SearchSet is not null and OwnsSearchSet tells a merged set
  // from a stored one.
  GetSearchSet();
  ui::TUiTree& tree = Owner->tvSearches();
  if (OwnsSearchSet) {
    // A merged set has no search to run, so each child is refreshed with its own criteria and the
    // argument is not passed down.
    for (int i = 0; TreeNode && i < TreeNode->Count(); ++i)
      if (TSearchNode* child = TfraSearchManager::NodeObject(TreeNode->Item(i))) child->Refresh();
  } else {
    TCriteria* stored = SearchSet->Criteria();
    // Criteria handed in take precedence over the stored ones. With neither, nothing is run, but
    // the caption and the parents are still updated below.
    const TCriteria* run = Criteria ? Criteria : stored;
    std::unique_ptr<TSearchSet> fresh;
    if (run) fresh = Owner->RunSearch(*run);
    if (fresh) {
      const bool changed = SearchSet->Indexes().Merge(fresh->Indexes());
      // Read before the next line clears the flag. A set whose duplicates had been removed is
      // reported as changed even if the merge found nothing new.
      const bool wasCut = stored && stored->DuplicatesRemoved;
      if (stored) stored->DuplicatesRemoved = false;
      // Described after the flag is cleared: the message names the search, not the cut. A
      // message box shows a single "&" as an accelerator mark.
      const std::string described = text::StringReplace(run->Describe(), "&", "&&");
      ui::Ui().ShowMessage(changed || wasCut ? "Changes found for " + described
                                             : "No changes were found for " + described);
      SearchSet->DateRun() = fresh->DateRun();
      SearchSet->MDYEffectiveDateFrom() = fresh->MDYEffectiveDateFrom();
      SearchSet->MDYEffectiveDateTo() = fresh->MDYEffectiveDateTo();
      // Assigned last, since run may be the stored criteria themselves and had to describe the
      // search as it was run.
      if (stored && fresh->Criteria()) stored->Assign(*fresh->Criteria());
    }
    HideResults();
    // An empty start date is filled in before the set is handed to NodeCaption.
    if (SearchSet->MDYEffectiveDateFrom().empty()) SearchSet->MDYEffectiveDateFrom() = "...";
    TreeNode->SetText(Owner->NodeCaption(*SearchSet));
    Owner->InvalidateParents(TreeNode);
    Owner->Client()->Order->SearchSets().AfterRefresh(*SearchSet);
  }
  if (tree.Selected() == TreeNode) {
    // Selecting the node that is already selected would be no change, so the selection goes
    // through null to have the node shown again.
    tree.SetSelected(nullptr);
    tree.SetSelected(TreeNode);
  }
  SetPanelCaption(Owner->SearchStatus);
}

}  // namespace corvinel
