// A web node's page: kept in its results frame, shown in the search manager's web pane.
#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/text/Text.h"
#include "platform/ui/Tree.h"
#include "platform/web/WebPane.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

namespace {

// Gives null when there is no client, no order or no address, so callers make one test. The order
// keeps ownership of the address.
const TAddress* FirstOrderAddress(TSearchManagerClient* Client) {
  if (!Client || !Client->Order) return nullptr;
  const TAddresses& addresses = Client->Order->OrderInfo().Addresses();
  return addresses.Count() > 0 ? addresses.Items(0) : nullptr;
}

}  // namespace

void TfraSMResults::SetHtmlText(const std::string& Html) { HtmlText = Html; }

void TfraSMResults::ShowReportHtml(const std::string& Html) {
  if (!Html.empty()) HtmlText = Html;  // empty: the kept page
  web::TWebPane& browser = SearchManager->WebBrowser();
  browser.ShowHtml(HtmlText);
  browser.show();
  browser.raise();
}

void TfraSMResults::ShowPropertyViewer(const std::string& Url) {
  if (!Url.empty()) HtmlText = Url;
  web::TWebPane& browser = SearchManager->WebBrowser();
  const TAddress* address = FirstOrderAddress(client_);
  // A city of blanks counts as missing because it is trimmed first. Without a street, a city and a
  // kept URL, the pane goes to a blank page.
  if (address && !address->StreetLine().empty() && !text::Trim(address->City()).empty() &&
      !HtmlText.empty()) {
    if (ui::TTreeNode* node = SearchManager->PropertyViewerNode)
      node->SetText("Property Viewer (Loading)");
    // Set before Navigate so that the end of the load finds it in place. It captures this frame,
    // so it must be cleared before the frame is freed.
    browser.OnDocumentComplete = [this](bool) { OnPropertyViewerLoaded(); };
    browser.Navigate(HtmlText);
  } else {
    browser.Navigate("about:blank");
  }
}

void TfraSMResults::OnPropertyViewerLoaded() {
  web::TWebPane& browser = SearchManager->WebBrowser();
  ui::TTreeNode* node = SearchManager->PropertyViewerNode;
  if (const TAddress* address = FirstOrderAddress(client_); address && node)
    node->SetText("Property Viewer: " + address->StreetLine());
  // The pane is shared, so the handler serves one load only; left in place, another node's page
  // would run it too.
  browser.OnDocumentComplete = nullptr;
  // The selection may have moved on during the load, and then the pane is not raised.
  if (node && SearchManager->tvSearches().Selected() == node) {
    browser.show();
    browser.raise();
  }
}

}  // namespace corvinel
