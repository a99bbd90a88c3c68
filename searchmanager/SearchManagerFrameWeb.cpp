// The frame's outside links: the tax report of the order's property, the sanctions screening of
// a search's parties, the property viewer, the map search of an address search, and printing
// the page of a report node.
#include <memory>
#include <string>

#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/print/Printer.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "platform/web/ReportText.h"
#include "platform/web/UrlOpener.h"
#include "platform/web/WebPane.h"
#include "platform/web/WebPrint.h"
#include "searchmanager/PatriotReport.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/ResultsFrame.h"
#include "services/DataCollector.h"
#include "services/IdentityReport.h"
#include "services/IdentityReportBuilder.h"
#include "services/SearchWS.h"

namespace corvinel {

namespace {

// The order's first address when it has one with a street line.
const TAddress* PropertyAddress(TSearchManagerClient& Client) {
  // Only the first address counts: when its street line is empty the result is null, even if a
  // later address has one. The pointer refers to the order's own address and is not to be freed.
  const TAddresses& addresses = Client.Order->OrderInfo().Addresses();
  if (addresses.Count() == 0 || addresses.Items(0)->StreetLine().empty()) return nullptr;
  return addresses.Items(0);
}

std::u16string Wide(const std::string& Text) { return text::AnsiToWide(Text); }

}  // namespace

const char TfraSearchManager::kMapServiceBase[] = "https://maps.google.com";

// The value is URL-encoded before it is widened, while the name goes in as given, so names must be
// plain identifiers.
void TfraSearchManager::AddRequestParameter(TXMLDataRequest& Request, const std::string& Name,
                                            const std::string& Value) {
  auto item = Request.Add();
  item->Set_sName(Wide(Name));
  item->SetNodeValue(Wide(UrlEncode(Value)));
}

// Builds a TAX request from the county and the order, sends its XML through the data collector and
// returns the answer as HTML. Without a usable address the result is empty and no service is
// asked; a missing county or answer throws.
std::string TfraSearchManager::LoadTaxReport() {
  const TAddress* address = PropertyAddress(*client_);
  if (!address) return {};
  auto request = NewDataRequest();
  request->Set_sRequestType(u"TAX");
  {
    std::unique_ptr<TCounty> county = client_->GetCountyInfo(client_->County);
    if (!county) throw Exception("The service sent no county information.");
    // The codes go out twice: as integers on the request, which cannot keep leading zeros, and as
    // text parameters holding the strings the county gave.
    request->Set_iCountyFIPS(StrToIntLoose(county->FipsCounty()));
    request->Set_iStateFIPS(StrToIntLoose(county->FipsState()));
    AddRequestParameter(*request, "COUNTY_FIPS", county->FipsCounty());
    AddRequestParameter(*request, "STATE_FIPS", county->FipsState());
  }
  const std::pair<const char*, std::string> parameters[] = {
      {"STREET_NUMBER_1", address->StreetNo()},
      {"STREET_DIR", address->StreetDir()},
      {"STREET_1", address->StreetName()},
      {"STREET_TYPE", address->StreetType()},
      {"CITY", address->City()},
      {"ZIP", address->Zip()},
      {"ID_1", client_->Order->OrderInfo().OrderID()},
      {"NAME", client_->Order->UserInfo().UserName()},
  };
  // The parameters are added in the order of the list, after the two county codes.
  for (const auto& [name, value] : parameters) AddRequestParameter(*request, name, value);
  // Runs after the last parameter is added and before XML() is read below.
  request->Normalize();

  auto proxy = CreateDataCollectorProxy(false, Setting("VelmorDataCollector"));
  TVelmorDataExchange exchange;
  exchange.sRequestId = Wide(TimeToText(rtl::Now()));
  exchange.sRequestData = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + request->XML();
  std::unique_ptr<TVelmorDataExchange> answer = proxy->getData(exchange);
  // No answer at all is an error for the caller. An answer with a result other than 200 is not:
  // its message becomes the page.
  if (!answer) throw Exception("The data collector sent no answer.");
  // Anything but success is shown in place of the report.
  return web::HtmlFromWide(answer->iRequestResult == 200 ? answer->sResultData
                                                         : answer->sRequestResultMessage);
}

// The street parts are encoded one by one and joined with a bare "+", which stands for a space in
// a query. An empty part leaves its "+" behind: "12", "", "Main", "St" gives "12++Main+St".
std::string TfraSearchManager::PropertyViewerURL() {
  const TAddress* a = PropertyAddress(*client_);
  if (!a) return "about:blank";
  return Setting("ImageLinkURL") + "?group=" + Setting("GlobExplorerUser") +
         "&address=" + UrlEncode(a->StreetNo()) + "+" + UrlEncode(a->StreetDir()) + "+" +
         UrlEncode(a->StreetName()) + "+" + UrlEncode(a->StreetType()) +
         "&city=" + UrlEncode(a->City()) + "&state=" + UrlEncode(a->State()) +
         "&zip=" + UrlEncode(a->Zip()) + "&zoom_level=10";
}

// Screens the parties of the first index only, grantors before grantees, with one service request
// for each party, and joins the pages in that order. The result is empty when there is no party or
// no report is long enough to show.
std::string TfraSearchManager::BuildPatriotReport(const TCriteria& Criteria) {
  std::string html;
  if (Criteria.Indexes().Count() == 0) return html;
  const TIndex& first = *Criteria.Indexes().Items(0);
  if (first.Grantors().Count() == 0 && first.Grantees().Count() == 0) return html;
  // Takes the last name first, whereas Search below is given the first name first; keep the two
  // orders apart when changing either. Pages are appended to html through the captured reference.
  auto screenParty = [this, &html](const std::string& Last, const std::string& First) {
    auto proxy = CreateSearchProxy(false, Setting("PatriotURL"));
    std::unique_ptr<Matches> matches =
        proxy->Search(Wide(First), Wide(Last), u"", SearchScope::BOTH);
    const std::u16string report = BuildIdentityReport(matches.get())->XML();
    // A report of 100 characters or less holds nothing to show.
    if (report.size() > 100) html += PatriotReportPage(report);
  };
  for (int i = 0; i < first.Grantors().Count(); ++i)
    screenParty(first.Grantors().Items(i)->Last(), first.Grantors().Items(i)->First());
  for (int i = 0; i < first.Grantees().Count(); ++i)
    screenParty(first.Grantees().Items(i)->Last(), first.Grantees().Items(i)->First());
  return html;
}

// Does nothing unless the selected node's set has criteria. Otherwise it adds a child under the
// "Patriot" root, named after the search, and shows the screening pages there.
void TfraSearchManager::SearchPatriotDatabase1Click() {
  TSearchNode* selected = NodeObject(tvSearches_->Selected());
  TSearchSet* set = selected ? selected->GetSearchSet() : nullptr;
  if (!set || !set->Criteria()) return;
  try {
    // The root is made once and reused. IsWebNode and PatriotReportHtml recognise a screening by
    // its place directly under this node.
    if (!PatriotNode) PatriotNode = tvSearches_->AddRoot("Patriot");
    ui::TTreeNode* node = tvSearches_->AddChild(PatriotNode, set->Criteria()->Describe());
    node->SetSelectedIndex(1);
    auto* object = new TSearchNode(*this, node, panResults_);
    // Data is set before the node is selected below, so whatever reacts to the selection finds the
    // object in place.
    node->Data = object;
    const std::string html = BuildPatriotReport(*set->Criteria());
    tvSearches_->SetSelected(node);
    object->Results->SetHtmlText(html);
    // With an empty html ShowReportHtml leaves the kept page alone and still brings the node's
    // page up.
    object->Results->ShowReportHtml(html);
  } catch (const std::exception& e) {
    ui::Ui().MessageDlg(std::string("Patriot Link Failed With Message: ") + e.what(),
                        ui::TMsgDlgType::mtError, ui::mbOK);
  }
}

// Uses the first address of the first index in the selected search's criteria, and does nothing
// when any link of that chain is missing.
void TfraSearchManager::SubmitAddresstoGoogleMaps1Click() {
  TSearchNode* selected = NodeObject(tvSearches_->Selected());
  TSearchSet* set = selected ? selected->GetSearchSet() : nullptr;
  TCriteria* criteria = set ? set->Criteria() : nullptr;
  if (!criteria || criteria->Indexes().Count() == 0) return;
  const TAddresses& addresses = criteria->Indexes().Items(0)->Addresses();
  if (addresses.Count() == 0) return;
  const TAddress& a = *addresses.Items(0);
  std::string query;
  for (const std::string* part : {&a.StreetNo(), &a.StreetDir(), &a.StreetName(), &a.StreetType(),
                                  &a.City(), &a.State(), &a.Zip()}) {
    // Compares addresses of the strings, not their text, so just the first part goes without a "+"
    // even if another part has the same value. Seven parts give, for example,
    // "12+N+Main+St+Reno+NV+89501".
    if (part != &a.StreetNo()) query += "+";
    query += UrlEncode(*part);
  }
  web::OpenUrl(
      std::string(kMapServiceBase) +
      "/maps?oe=utf-8&rls=org.mozilla:en-US:official&client=firefox-a&um=1&ie=UTF-8&q=" + query);
}

// True for the tax node, the property viewer node and the direct children of the Patriot node, but
// not for the Patriot node itself. PatriotNode is tested first because a node without a parent
// would otherwise match while PatriotNode is still null.
bool TfraSearchManager::IsWebNode(const ui::TTreeNode* Node) const {
  if (!Node || !NodeObject(Node)) return false;
  return Node == TaxNode || Node == PropertyViewerNode ||
         (PatriotNode && Node->Parent() == PatriotNode);
}

// The result tells actPrintExecute whether the selection was handled here; false leaves the
// printing to the results grid.
bool TfraSearchManager::PrintWebPage() {
  ui::TTreeNode* node = tvSearches_->Selected();
  if (!IsWebNode(node)) return false;
  // The title is set before the print starts, so the job carries the text of the node.
  print::Printer().SetTitle(node->Text());
  web::PrintWithPrompt(WebBrowser(), print::Printer(), {});
  return true;
}

}  // namespace corvinel
