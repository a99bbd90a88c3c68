// The frame's Layout and Mail actions.
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/MailWindow.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/LayoutDesignWindow.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

namespace {

std::string PageOf(const ui::TTreeNode* Node) {
  const TSearchNode* object = TfraSearchManager::NodeObject(Node);
  return object ? object->ReportHtml() : std::string();
}

}  // namespace

std::string TfraSearchManager::TaxReportHtml() const { return TaxNode ? PageOf(TaxNode) : ""; }

std::string TfraSearchManager::PatriotReportHtml() const {
  std::string pages;
  for (int i = 0; PatriotNode && i < PatriotNode->Count(); ++i) {
    const std::string page = PageOf(PatriotNode->Item(i));
    if (page.empty()) continue;
    // The record keeps no line breaks in a value: a rule parts the screenings.
    if (!pages.empty()) pages += "<hr>";
    pages += page;
  }
  return pages;
}

void TfraSearchManager::actLayoutExecute() {
  if (!Client()) return;  // no order yet
  try {
    TfrmLayoutDesign designer(window());
    designer.Execute(*Client());
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
  // Whatever the designer did, the grids follow the client's current layout.
  try {
    Layout = Client()->Layout;
    for (ui::TTreeNode* node : tvSearches().Nodes()) {
      TSearchNode* object = NodeObject(node);
      if (!object || !object->Results) continue;
      object->Results->Layout = Layout;
      object->Results->LoadSearchSet(object->GetSearchSet(), object->OwnsSearchSet);
    }
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

void TfraSearchManager::actMailExecute() {
  TSearchNode* object = NodeObject(tvSearches().Selected());
  if (!object) return;
  try {
    TMailResults mail;
    // The node keeps its set: the loan ends before the record goes.
    TSearchSetLoan loan(mail, *object->GetSearchSet());
    if (TaxNode) mail.TaxInfo() = TaxReportHtml();
    mail.PatriotInfo() = PatriotReportHtml();
    TfrmSMeMail form(window());
    form.Execute(mail, *Client());
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

}  // namespace corvinel
