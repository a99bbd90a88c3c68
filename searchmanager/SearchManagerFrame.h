#pragma once
// The working surface of the SearchManager control: one order's searches as a tree on the left,
// the selected node's results (or a web pane) on the right, the tool bar below.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

class QLabel;
class QLineEdit;
class QSplitter;
class QAction;

namespace corvinel {

class TSearchManagerClient;
class TAnalysisManager;
class TLayout;
class TSearchSet;
class TCriteria;
class TfraSMResults;
class TSearchNode;
class TXMLDataRequest;
class TPrintedSearches;

namespace web {
class TWebPane;
}

namespace ui {
class TUiTree;
class TTreeNode;
class TUiToolBar;
class TUiPopupMenu;
}  // namespace ui

using TViewImageRequest =
    std::function<void(QObject* Sender, int32_t ImageID, const std::string& Pages)>;
using TViewHTMLRequest = std::function<void(QObject* Sender, const std::string& Link)>;

class TfraSearchManager : public QWidget {
  Q_OBJECT

 public:
  explicit TfraSearchManager(QWidget* Parent = nullptr);
  ~TfraSearchManager() override;

  // ---- state ----
  std::string OrderNo;
  std::unique_ptr<TAnalysisManager> AnalysisManager;
  std::string SearchStatus;
  TLayout* Layout = nullptr;  // owned by the client
  ui::TTreeNode* AllNode = nullptr;
  ui::TTreeNode* PartiesNode = nullptr;
  ui::TTreeNode* PropertiesNode = nullptr;
  ui::TTreeNode* OtherNode = nullptr;
  ui::TTreeNode* TaxNode = nullptr;
  ui::TTreeNode* PatriotNode = nullptr;
  ui::TTreeNode* PropertyViewerNode = nullptr;
  std::string BuyerName;
  TViewImageRequest OnViewImage;
  TViewHTMLRequest OnViewHTML;
  std::string InitialFromDate;
  std::string InitialToDate;
  // "TRUE" while a Refresh searches, "FALSE" for every other search; the client marks the
  // answer's usage events by it.
  std::string RefreshFlag = "FALSE";

  // The order's client (never null after the first SetClient).
  TSearchManagerClient* Client() const { return client_.get(); }
  // Makes Client the frame's client. The previous one stays alive while results frames of the
  // tree may still use it (until the next ClearTree), then it is freed.
  void SetClient(std::unique_ptr<TSearchManagerClient> Client);
  // True while a replaced client is kept for the nodes still showing its order.
  bool HoldsRetiredClient() const { return static_cast<bool>(retiredClient_); }

  void LoadOrder(const std::string& OrderNo);
  void InitOrder();
  void ClearTree();
  void ForwardViewImage(QObject* Sender, int32_t ImageID, const std::string& Pages);

  // Node objects and the search status.
  void AddSearchSet(TSearchSet& Set);
  void SetSearchStatus(const TSearchSet& Set);
  void InvalidateParents(ui::TTreeNode* Node);
  static TSearchNode* NodeObject(const ui::TTreeNode* Node);

  // ---- searches ----
  // The service's answer to Criteria, or null when it was refused (no proper answer, charges
  // declined, too many rows). Only an accepted answer sends its usage events.
  std::unique_ptr<TSearchSet> RunSearch(const TCriteria& Criteria);
  // Runs Criteria and adds an accepted answer to the order and the tree.
  void NewSearchSet(const TCriteria& Criteria);
  // A results frame's follow-up search; failures are shown, never thrown.
  void RunFollowUpSearch(TfraSMResults& Sender, TCriteria& Criteria);

  // ---- handlers ----
  void tvSearchesChange(ui::TTreeNode* Node);
  void tvSearchesMouseDown(Qt::MouseButton Button, const QPoint& Pos);
  void mnuSearchesPopup();
  void actSaveExecute();
  void actCancelExecute();
  void actUpdateExecute();
  void actRemoveSearchExecute();
  void actCutDuplicatesExecute();
  void actViewIndexExecute();
  // "Scan On Demand": a scan-and-index request for the selected book or document search when
  // its grid has no rows, else the current row's request.
  void tlbScanOnDemandClick();
  void RequestScanOnDemand();
  void actAddSearchExecute();
  void actDetailsExecute();
  // The filter button's menu: ticks the selected node's filter kind; an item sets it (Tag).
  void mnuFilterPopup();
  void mnuFilterClick(int Tag);
  // A tag changed in a results frame (Sender; null from the legal filter): every record with
  // that ID in every node takes it and each frame re-reads its boxes.
  void SyncTag(TfraSMResults* Sender, const std::string& Key, bool Selected);
  // ---- layout and mail (SearchManagerFrameMail.cpp) ----
  // The layout designer; afterwards, whatever it did, every grid is rebuilt on the client's
  // current layout.
  void actLayoutExecute();
  // The e-mail form for the selected node's results; the node's set is lent to the mail record.
  void actMailExecute();
  // The tax node's page ("" without a tax node or page) and the sanctions screenings' pages
  // (every child of the "Patriot" node that has one, in tree order, parted by a rule).
  std::string TaxReportHtml() const;
  std::string PatriotReportHtml() const;

  void actFilterExecute() {}  // the drop-down menu filters

  // ---- analysis and legal actions (SearchManagerFrameAnalysis.cpp) ----
  // Analyze: the stored analysis, the selected records of the whole order, the analysis window;
  // the analysis is stored only when the examiner saved it; the ANALYZE event in every case.
  void actAnalyzeExecute();
  void actLegalViewExecute();
  void actLegalIndexViewExecute();
  // Deselects, in every node, each record whose legal matches the order's legal too little.
  void actLegalFilterExecute();
  // "All Documents" / "Tagged Documents": the pages of the selected node's records downloaded
  // into a temporary folder and printed as one job from the printer's defaults; the folder goes
  // afterwards. Messages are processed after each page; a second run meanwhile is refused, and
  // when the node or the frame goes the run ends with the pages it has.
  void mnuPrintDocsClick(bool TaggedOnly);
  bool PrintingDocuments() const { return printingDocs_; }
  // A page file's name: "<county>_<image id, 8 hex>_<page, 4 hex>.tif", the county made safe
  // to stay inside the folder.
  static std::string PageFileName(const std::string& County, int32_t ImageID, int32_t Page);
  // The analysis window's View Index: the record's complete indexing from the order's records.
  void ShowAnalysisRecord(int32_t RecordID);
  std::string AFWLinkHost;
  int32_t AFWLinkPort = 0;
  bool AFWLinkEnabled = false;
  std::string AFWLinkEntity;
  std::string CriteriaUseAlternatePrinter;
  std::string AlternatePrintDriver;
  std::string AlternatePrintLabel;
  void lblHitsClick() {}

  // ---- outside links (SearchManagerFrameWeb.cpp) ----
  // The tax report of the order's first address from the data collector: its page, or the
  // collector's message when it had none; empty (nothing sent) without a street line.
  std::string LoadTaxReport();
  // One parameter of a collector request, its value form-encoded.
  static void AddRequestParameter(TXMLDataRequest& Request, const std::string& Name,
                                  const std::string& Value);
  // The aerial-image page of the order's first address ("about:blank" without one).
  std::string PropertyViewerURL();
  // Screens the selected search's parties against the sanctions lists: a new "Patriot" child
  // with the report page; a failure is shown, the nodes added stay.
  void SearchPatriotDatabase1Click();
  // The report pages of the first criteria record's grantors, then its grantees, one sanctions
  // search per name.
  std::string BuildPatriotReport(const TCriteria& Criteria);
  // The public map search of the selected address search, handed to the desktop's URL opener.
  void SubmitAddresstoGoogleMaps1Click();
  static const char kMapServiceBase[];
  // True for the tax, property-viewer and screening nodes (those with a node object).
  bool IsWebNode(const ui::TTreeNode* Node) const;
  // Prints the selected report node's page after the print dialog; false (nothing done) when
  // the selected node shows no page.
  bool PrintWebPage();
  // Shows the report page that Node holds in the web pane (put off while the tree is built).
  void ShowReportPage(TSearchNode& Node);
  // The web pane (made on first use, so frames that never show a page start no browser).
  web::TWebPane& WebBrowser();
  bool HasWebBrowser() const { return WebBrowser_ != nullptr; }

  // ---- printing the results (SearchManagerFramePrint.cpp) ----
  // "Print": the selected node's results through the print and export dialog, then the
  // "PRINTSCANLIST" usage event.
  void actPrintExecute();
  // The tree as the results frames' printing sees it (given to every frame the nodes make).
  TPrintedSearches& PrintedSearches();

  // ---- components ----
  ui::TUiTree& tvSearches() const { return *tvSearches_; }
  ui::TUiToolBar& ToolBar1() const { return *ToolBar1_; }
  ui::TUiPopupMenu& mnuSearches() const { return *mnuSearches_; }
  ui::TUiPopupMenu& mnuPrintDocs() const { return *mnuPrintDocs_; }
  ui::TUiPopupMenu& mnuFilter() const { return *mnuFilter_; }
  ui::TUiPopupMenu& mnuLegals() const { return *mnuLegals_; }
  QWidget& panLeft() const { return *panLeft_; }
  QSplitter& Splitter() const { return *splitter_; }
  QWidget& panRight() const { return *panRight_; }
  QLabel& lblOrderNo() const { return *lblOrderNo_; }
  QLabel& lblEffDate() const { return *lblEffDate_; }
  QLabel& lblHits() const { return *lblHits_; }
  QLineEdit& memSearchText() const { return *memSearchText_; }
  QAction* Action(const std::string& Name) const;

 private:
  // While the tree is built, each added search is selected in turn: the right pane is brought
  // up to date once, for the node selected at the end (no results frame or page for the
  // nodes passed on the way). What a selection writes into the data is still done at once.
  class TPutOffShowing;
  // Brings the pane up to date with what was put off: the selected node, then a report page
  // shown after it.
  void ShowPutOff();
  // tvSearchesChange's work on the pane, the header and the actions.
  void ShowSelection(ui::TTreeNode* Node);
  void ShowReportNow(const TSearchNode& Node);
  // The current client's order loaded again and the tree rebuilt from it.
  void ReloadOrder();
  void BuildForm();
  void BuildActions();
  void BuildToolBar();
  void BuildMenus();
  ui::TTreeNode* AddFixedNode(ui::TTreeNode* Parent, const std::string& Caption);
  void ApplyToolBarSettings();
  void UpdateHeader(ui::TTreeNode* Node);
  std::string NodeCaption(TSearchSet& Set) const;
  std::string Setting(const std::string& Name) const;
  // A follow-up name search on the Conveyances filter: the period in which the searched party
  // held title, from the ticked conveyances of the whole order.
  void NarrowToTitlePeriod(TCriteria& Criteria);

  std::unique_ptr<TSearchManagerClient> client_;
  std::unique_ptr<TSearchManagerClient> retiredClient_;
  TSearchManagerClient* treeClient_ = nullptr;  // the client whose order the tree shows
  ui::TUiTree* tvSearches_ = nullptr;
  ui::TUiToolBar* ToolBar1_ = nullptr;
  ui::TUiPopupMenu* mnuSearches_ = nullptr;
  ui::TUiPopupMenu* mnuPrintDocs_ = nullptr;
  ui::TUiPopupMenu* mnuFilter_ = nullptr;
  ui::TUiPopupMenu* mnuLegals_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* panLeft_ = nullptr;
  QWidget* panRight_ = nullptr;
  QWidget* panResults_ = nullptr;
  web::TWebPane* WebBrowser_ = nullptr;
  int putOffShowing_ = 0;                // > 0 while the pane waits (TPutOffShowing)
  bool selectionPutOff_ = false;         // the tree's selection changed meanwhile
  TSearchNode* reportPutOff_ = nullptr;  // a report node whose page waits for the pane
  QLabel* lblOrderNo_ = nullptr;
  QLabel* lblEffDate_ = nullptr;
  QLabel* lblHits_ = nullptr;
  QLineEdit* memSearchText_ = nullptr;
  std::unique_ptr<TPrintedSearches> printedSearches_;  // made when first asked for
  bool printingDocs_ = false;                          // mnuPrintDocsClick is running

  friend class TSearchNode;
};

}  // namespace corvinel
