/*
 * Runs the search manager: a tree of searches on the left and, on the right, either the selected
 * node's grid or one web pane that the report nodes share. A client has to be set before an order
 * is loaded; loading then rebuilds the tree from the order's search sets. Nodes point into those
 * sets, so the tree is cleared before the sets are replaced or their client is freed. New searches
 * run through the client, pass the limit checks, and are then added to the order and the tree.
 * While the tree is filled, showing is put off and caught up afterwards.
 */
#include "searchmanager/SearchManagerFrame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "analysis/Analysis.h"
#include "analysis/ExceptionTemplates.h"
#include "client/DebugLog.h"
#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "imaging/output/RequestImageForm.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Tree.h"
#include "platform/ui/UiServices.h"
#include "platform/web/WebPane.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/criteria/CriteriaFrame.h"
#include "searchmanager/criteria/SearchWindow.h"
#include "searchmanager/results/PrintedSearches.h"
#include "searchmanager/results/ResultMenus.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

namespace {

// The caller passes the horizontal alignment only; vertical centring is added here.
QLabel* MakeLabel(QWidget* parent, const char* name, const std::string& caption,
                  Qt::Alignment alignment, bool red) {
  auto* label = new QLabel(ui::ToQString(caption), parent);
  label->setObjectName(name);
  label->setAlignment(alignment | Qt::AlignVCenter);
  if (red) {
    // A palette rather than a style sheet: a sheet puts the label under the style-sheet style,
    // which costs a polish and every paint for the same red text.
    QPalette palette = label->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      palette.setBrush(role, Qt::red);
    label->setPalette(palette);
  }
  return label;
}

}  // namespace

// Holds back the right-hand side for as long as one of these is open. Openings are counted, so
// with two nested ones the inner End takes the count from 2 to 1 and shows nothing, and the outer
// one takes it to 0 and shows what was put off.
class TfraSearchManager::TPutOffShowing {
 public:
  explicit TPutOffShowing(TfraSearchManager& Frame) : frame_(Frame) { ++frame_.putOffShowing_; }
  ~TPutOffShowing() {
    if (ended_) return;
    // Left by an exception, which goes on: what was built so far is shown, as it would have been.
    try {
      // An exception leaving a destructor during unwinding would end the program, so an error in
      // showing is dropped here and the first exception carries on.
      End();
    } catch (const std::exception&) {
    }
  }
  TPutOffShowing(const TPutOffShowing&) = delete;
  TPutOffShowing& operator=(const TPutOffShowing&) = delete;

  // Called by hand on the normal path, so that errors in showing reach the caller. The flag is set
  // first: if ShowPutOff throws, the destructor must not count down a second time.
  void End() {
    ended_ = true;
    if (--frame_.putOffShowing_ == 0) frame_.ShowPutOff();
  }

 private:
  TfraSearchManager& frame_;
  bool ended_ = false;
};

// The order matters. Menus and tool bar look up their actions by name, the tool bar widget is made
// in BuildForm, and the bar's drop-downs need the menus to exist.
TfraSearchManager::TfraSearchManager(QWidget* Parent) : QWidget(Parent) {
  setObjectName("fraSearchManager");
  resize(1085, 302);
  BuildActions();
  BuildForm();
  BuildMenus();
  BuildToolBar();
}

TfraSearchManager::~TfraSearchManager() {
  // The node objects are deleted by hand there, which has to happen while the tree and the clients
  // they point to are still alive.
  ClearTree();
  // Results frames are gone now; the clients and the analysis follow.
  client_.reset();
  retiredClient_.reset();
  AnalysisManager.reset();
}

void TfraSearchManager::BuildActions() {
  struct TDef {
    const char* name;
    const char* caption;
    const char* hint;
    std::function<void()> run;
  };
  const TDef defs[] = {
      {"actAddSearch", "New Search", "Add a new search.", [this] { actAddSearchExecute(); }},
      {"actRemoveSearch", "Remove Search", "Delete selected search.",
       [this] { actRemoveSearchExecute(); }},
      {"actDetails", "Criteria", "View search criteria.", [this] { actDetailsExecute(); }},
      {"actFilter", "All", "Filter search results.", [this] { actFilterExecute(); }},
      {"actPrint", "Print", "Print selected search results.", [this] { actPrintExecute(); }},
      {"actUpdate", "Refresh", "Update selected search(es).", [this] { actUpdateExecute(); }},
      {"actSave", "Save", "Save searches.", [this] { actSaveExecute(); }},
      {"actCancel", "Cancel", "Discard changes.", [this] { actCancelExecute(); }},
      {"actAnalyze", "Analyze", "Perform Search Analysis.", [this] { actAnalyzeExecute(); }},
      {"actMail", "Mail", "", [this] { actMailExecute(); }},
      {"actCutDuplicates", "Cut", "", [this] { actCutDuplicatesExecute(); }},
      {"actLegalIndexView", "View Index Legal", "", [this] { actLegalIndexViewExecute(); }},
      {"actLegalView", "View Order Legal", "", [this] { actLegalViewExecute(); }},
      {"actLegalFilter", "Filter Legals", "", [this] { actLegalFilterExecute(); }},
      {"actLayout", "Layout", "", [this] { actLayoutExecute(); }},
      {"actViewIndex", "View Index", "", [this] { actViewIndexExecute(); }},
  };
  // The name given here is the key Action() searches by, so the menus, the tool bar and the code
  // that enables actions must spell it the same way.
  for (const TDef& d : defs) ui::MakeAction(this, d.name, d.caption, d.hint, d.run);
}

// Only direct children are searched, so an action of the same name deeper in the form is not
// picked up. An unknown name gives null, and callers use the result untested, so pass only names
// from BuildActions.
QAction* TfraSearchManager::Action(const std::string& Name) const {
  return findChild<QAction*>(ui::ToQString(Name), Qt::FindDirectChildrenOnly);
}

void TfraSearchManager::BuildForm() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The search tree and the results share the width; the examiner drags the splitter to read
  // long search captions.
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("Splitter1");
  splitter_->setHandleWidth(3);
  splitter_->setChildrenCollapsible(false);
  outer->addWidget(splitter_, 1);
  QSplitter* top = splitter_;

  // Both panes go into the splitter empty and get their widths there: the splitter measures
  // its panes at each of these steps, which costs nothing while they are empty.
  panLeft_ = new QWidget(this);
  panLeft_->setObjectName("panLeft");
  panLeft_->setMinimumWidth(60);
  top->addWidget(panLeft_);
  panRight_ = new QWidget;
  panRight_->setObjectName("panRight");
  top->addWidget(panRight_);
  // Extra width on a resize goes to the results; the tree keeps the width the examiner gave it.
  top->setStretchFactor(0, 0);
  top->setStretchFactor(1, 1);
  // With the constructor's width of 1085 and the handle's 3, the results start at 1085 - 143 - 3 =
  // 939.
  top->setSizes({143, width() - 143 - top->handleWidth()});

  auto* left = new QVBoxLayout(panLeft_);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  auto* searches = MakeLabel(panLeft_, "Label1", "Searches", Qt::AlignHCenter, false);
  searches->setFixedHeight(19);
  left->addWidget(searches);
  tvSearches_ = new ui::TUiTree(panLeft_);
  tvSearches_->setObjectName("tvSearches");
  tvSearches_->setRootIsDecorated(false);
  tvSearches_->setIndentation(20);
  tvSearches_->setMouseTracking(true);  // hot tracking
  tvSearches_->RightClickSelect = true;
  tvSearches_->OnChange = [this](ui::TTreeNode* node) { tvSearchesChange(node); };
  tvSearches_->OnMouseDown = [this](Qt::MouseButton b, const QPoint& p) {
    tvSearchesMouseDown(b, p);
  };
  left->addWidget(tvSearches_, 1);

  // A plain child widget does not paint its own background, so the white palette below would not
  // show without this.
  panRight_->setAutoFillBackground(true);
  // White behind the header and the results. A palette, not a style sheet: a sheet here would
  // put the whole results side under the style-sheet style (its polish and paint cost much).
  QPalette white = panRight_->palette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    white.setBrush(role, Qt::white);
  panRight_->setPalette(white);
  // The header and the results have always shown in the application's font, not the form's.
  QFont font = QApplication::font();
  // Marks every font property as set explicitly. Otherwise Qt would fill the unset ones from the
  // parent, and the pane would follow the form's font.
  font.setResolveMask(QFont::AllPropertiesResolved);
  panRight_->setFont(font);
  auto* right = new QVBoxLayout(panRight_);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  auto* header = new QWidget(panRight_);
  header->setObjectName("PanTopRight");
  header->setFixedHeight(19);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(2, 0, 2, 0);
  lblOrderNo_ = MakeLabel(header, "lblOrderNo", "", Qt::AlignLeft, true);
  lblEffDate_ = MakeLabel(header, "lblEffDate", "Effective Date:", Qt::AlignHCenter, true);
  lblHits_ = MakeLabel(header, "lblHits", "", Qt::AlignRight, true);
  headerRow->addWidget(lblOrderNo_, 1);
  headerRow->addWidget(lblEffDate_, 1);
  headerRow->addWidget(lblHits_, 1);
  right->addWidget(header);
  // The web pane goes between the header and the results when first used (WebBrowser()).
  panResults_ = new QWidget(panRight_);
  panResults_->setObjectName("panResults");
  auto* results = new QVBoxLayout(panResults_);
  results->setContentsMargins(0, 0, 0, 0);
  right->addWidget(panResults_, 1);

  memSearchText_ = new QLineEdit(this);
  memSearchText_->setObjectName("memSearchText");
  memSearchText_->setReadOnly(true);
  memSearchText_->hide();
  outer->addWidget(memSearchText_);

  auto* bottom = new QWidget(this);
  bottom->setObjectName("panBottom");
  auto* bottomRow = new QHBoxLayout(bottom);
  bottomRow->setContentsMargins(0, 0, 0, 0);
  ToolBar1_ = new ui::TUiToolBar(bottom);
  ToolBar1_->setObjectName("ToolBar1");
  ToolBar1_->SetButtonSize(115, 30);
  bottomRow->addWidget(ToolBar1_);
  outer->addWidget(bottom);
}

void TfraSearchManager::BuildMenus() {
  mnuSearches_ = new ui::TUiPopupMenu("mnuSearches", this);
  mnuSearches_->AddItem(Action("actAddSearch"));
  mnuSearches_->AddItem(Action("actRemoveSearch"));
  mnuSearches_->AddItem(Action("actUpdate"));
  mnuSearches_->AddItem(Action("actPrint"));
  mnuSearches_->AddItem(Action("actDetails"));
  // Hidden until mnuSearchesPopup finds that the selected node qualifies.
  mnuSearches_
      ->AddItem("SearchPatriotDatabase1", "Search Patriot Database",
                [this] { SearchPatriotDatabase1Click(); })
      ->setVisible(false);
  mnuSearches_->AddItem("SubmitAddresstoGoogleMaps1", "Submit Address to Google Maps",
                        [this] { SubmitAddresstoGoogleMaps1Click(); });
  mnuSearches_->OnPopup = [this] { mnuSearchesPopup(); };

  mnuFilter_ = new ui::TUiPopupMenu("mnuFilter", this);
  const char* filters[] = {"All", "Selected", "Conveyances", "Encumbrances", "Special", "Other"};
  // The position in the list is the tag, and mnuFilterClick stores the tag as the filter's Kind:
  // "All" is 0, "Conveyances" is 2, "Other" is 5. Reordering the names would change what the kinds
  // tested elsewhere mean.
  for (int tag = 0; tag < 6; ++tag)
    mnuFilter_->AddRadioItem(std::string("mnuFilter") + filters[tag], filters[tag], tag, tag == 0,
                             [this, tag] { mnuFilterClick(tag); });
  // The tool button shows the menu itself: its tick follows the node at every showing.
  ui::Connect(mnuFilter_, &QMenu::aboutToShow, this, [this] { mnuFilterPopup(); });

  // The run lets messages through between its pages, where the order may be closed: it starts
  // from the event loop, not inside the menu's click, so no menu handling a click goes with it.
  auto printDocuments = [this](bool TaggedOnly) {
    QMetaObject::invokeMethod(
        qApp,
        [frame = QPointer<TfraSearchManager>(this), TaggedOnly] {
          // The frame may be destroyed between the click and this queued call; the QPointer is
          // then null and nothing runs.
          if (frame) frame->mnuPrintDocsClick(TaggedOnly);
        },
        Qt::QueuedConnection);
  };
  mnuPrintDocs_ = new ui::TUiPopupMenu("mnuPrintDocs", this);
  mnuPrintDocs_->AddItem("mnuPrintAllDocs", "All Documents",
                         [printDocuments] { printDocuments(false); });
  mnuPrintDocs_->AddItem("mnuPrintTagDocs", "Tagged Documents",
                         [printDocuments] { printDocuments(true); });

  mnuLegals_ = new ui::TUiPopupMenu("mnuLegals", this);
  mnuLegals_->AddItem(Action("actLegalIndexView"));
  mnuLegals_->AddItem(Action("actLegalView"));
  mnuLegals_->AddItem(Action("actLegalFilter"));
}

void TfraSearchManager::BuildToolBar() {
  ui::TUiToolBar& bar = *ToolBar1_;
  bar.AddButton(Action("actSave"), "ToolButton1");
  bar.AddButton(Action("actCancel"), "ToolButton2");
  bar.AddSeparator("ToolButton3");
  bar.AddButton(Action("actAddSearch"), "ToolButton4");
  bar.AddSeparator("ToolButton5");
  bar.AddButton(Action("actUpdate"), "ToolButton7");
  bar.AddButton(Action("actDetails"), "ToolButton6");
  bar.AddSeparator("ToolButton8");
  bar.AddButton(Action("actFilter"), "ToolButton9");
  bar.SetDropDown("ToolButton9", mnuFilter_, true);
  bar.AddButton(Action("actCutDuplicates"), "ToolButton11");
  bar.AddButton(Action("actPrint"), "ToolButton12");
  // A click prints the results; the arrow opens the documents menu.
  bar.SetDropDown("ToolButton12", mnuPrintDocs_, false);
  bar.AddSeparator("ToolButton14");
  bar.AddButton(Action("actMail"), "ToolButton13");
  bar.AddButton(Action("actAnalyze"), "ToolButton10");
  bar.AddSeparator("tbLegalSep");
  bar.AddButton(Action("actLegalIndexView"), "tbLegal");
  // Has to follow AddButton. The button gets a short text while the action keeps its full caption
  // for the menu.
  bar.Button("tbLegal")->setText("Legal");
  bar.SetDropDown("tbLegal", mnuLegals_, false);
  bar.AddButton(Action("actLayout"), "tbLayout");
  bar.AddButton(Action("actViewIndex"), "tbViewIndex");
  // Off by default; ApplyToolBarSettings turns it on when the client's settings ask for it.
  bar.SetButtonVisible("tbViewIndex", false);
  bar.AddSeparator("ToolButton15");
  bar.AddButton("tlbScanOnDemand", "Scan On Demand", "", [this] { tlbScanOnDemandClick(); });
  bar.SetButtonVisible("tlbScanOnDemand", false);
  bar.AddSeparator("ToolButton16");
}

void TfraSearchManager::SetClient(std::unique_ptr<TSearchManagerClient> Client) {
  // Results frames keep a pointer to the client that made them: the old client may be freed
  // only once the tree no longer holds such frames.
  if (client_ && client_.get() == treeClient_ && tvSearches_->NodeCount() > 0) {
    // Only the tree's own client is ever retired. If A's tree is showing and B and then C are set,
    // A is kept here, and B is freed when C arrives because treeClient_ still names A. ClearTree
    // frees A.
    retiredClient_ = std::move(client_);
  }
  // A client that no node uses (its order never loaded) goes at once.
  client_ = std::move(Client);
}

// Uses the client without a test, so it may be called only once a client is set.
std::string TfraSearchManager::Setting(const std::string& Name) const {
  return client_->GetSettings().Values(Name);
}

// Sets up the order's identity and then hands over to ReloadOrder. A missing client is refused at
// the top, before anything is changed.
void TfraSearchManager::LoadOrder(const std::string& OrderNumber) {
  if (!client_) throw Exception("The search manager has no client.");
  ui::TBusyCursor busy;
  OrderNo = OrderNumber;
  tvSearches_->setFrameShape(QFrame::NoFrame);
  TOrderInfo& info = client_->Order->OrderInfo();
  // The client's LoadOrder takes no arguments, so the number and the dates have to be in place
  // before it is called.
  info.OrderID() = OrderNumber;
  info.sInitialFromDate() = InitialFromDate;
  info.sInitialToDate() = InitialToDate;
  client_->InitialFromDate = InitialFromDate;
  client_->InitialToDate = InitialToDate;
  ReloadOrder();
}

// Also serves Cancel. When the tree still belongs to an earlier client, it is left alone until
// InitOrder, so a failed load of the new order leaves the old tree and its retired client intact.
void TfraSearchManager::ReloadOrder() {
  // Loading replaces the order's search sets, which the tree's nodes and grids point into when
  // it shows this client's order: the tree goes first, so that a load or an InitOrder that
  // fails half-way leaves no node on a freed set.
  if (client_.get() == treeClient_) ClearTree();
  client_->LoadOrder();
  InitOrder();
}

// A null parent makes a root node. No search set is attached here, unlike in AddSearchSet.
ui::TTreeNode* TfraSearchManager::AddFixedNode(ui::TTreeNode* Parent, const std::string& Caption) {
  ui::TTreeNode* node =
      Parent ? tvSearches_->AddChild(Parent, Caption) : tvSearches_->AddRoot(Caption);
  node->SetSelectedIndex(1);
  // Owned through the node's Data pointer; ClearTree deletes it.
  node->Data = new TSearchNode(*this, node, panResults_);
  return node;
}

// Rebuilds everything shown for the order the client has just loaded: analysis, fixed nodes,
// report pages, tool bar, one node for each search set, and last the header.
void TfraSearchManager::InitOrder() {
  ui::TBusyCursor busy;
  // Frees the old analysis before the new one is made, so the two do not exist side by side.
  AnalysisManager.reset();
  AnalysisManager = std::make_unique<TAnalysisManager>();
  std::string analysisSettings;
  client_->SASettingsLoad(analysisSettings);
  AnalysisManager->LoadSettings(analysisSettings);

  Layout = client_->GetLayout();
  // Does nothing new after a reload of the same client, but when the client has changed this is
  // where the old client's tree goes.
  ClearTree();
  // Must come after ClearTree, which resets it to null. SetClient relies on it to know whose order
  // the nodes point into.
  treeClient_ = client_.get();
  // The hits shown were the old tree's; a node selected below shows its own again.
  lblHits_->clear();

  // AddSearchSet hangs its nodes under these, so they must exist before the loop over the sets.
  AllNode = AddFixedNode(nullptr, "All");
  PartiesNode = AddFixedNode(AllNode, "Parties");
  PropertiesNode = AddFixedNode(AllNode, "Properties");
  OtherNode = AddFixedNode(AllNode, "Other");

  // Each set added below selects its own node. Put off, five sets lead to one showing at the end
  // instead of five, unless duplicates are removed on the way, which forces a showing for each
  // set.
  TPutOffShowing putOff(*this);
  if (TextToBool(Setting("ShowTaxLink"))) {
    // A failing tax link is reported and passed over, so the order's searches still load. The
    // property viewer below is treated the same way.
    try {
      TaxNode = AddFixedNode(nullptr, "Tax Report");
      const TAddresses& addresses = client_->Order->OrderInfo().Addresses();
      std::string street = addresses.Count() > 0 ? addresses.Items(0)->StreetLine() : "";
      std::string html;
      // The report is fetched only when there is a street; otherwise the page is empty and the
      // node's text says why.
      if (!street.empty()) {
        html = LoadTaxReport();
        TaxNode->SetText("Tax Status:" + CapitalizeWords(street));
      } else {
        TaxNode->SetText("Tax Status (No Address specified)");
      }
      NodeObject(TaxNode)->ShowReportHtml(html);
    } catch (const std::exception& e) {
      ui::Ui().MessageDlg(std::string("Tax Link Failed With Message: ") + e.what(),
                          ui::TMsgDlgType::mtError, ui::mbOK);
    }
  }
  if (TextToBool(Setting("ShowImageLink"))) {
    try {
      PropertyViewerNode = AddFixedNode(nullptr, "Property Viewer");
      NodeObject(PropertyViewerNode)->Results->ShowPropertyViewer(PropertyViewerURL());
    } catch (const std::exception& e) {
      ui::Ui().MessageDlg(std::string("Image Link Failed With Message: ") + e.what(),
                          ui::TMsgDlgType::mtError, ui::mbOK);
    }
  }

  ApplyToolBarSettings();

  TSearchSets& sets = client_->Order->SearchSets();
  for (int i = 0; i < sets.Count(); ++i) {
    // Runs for every set, so SearchStatus ends up holding the last set's status.
    SetSearchStatus(*sets.Items(i));
    AddSearchSet(*sets.Items(i));
  }
  // Ended here rather than left to the destructor, so that errors in showing are not swallowed.
  putOff.End();

  lblEffDate_->setText(ui::ToQString("Effective Date: " + Setting("EffectiveDate")));
  std::string orderText;
  // The ten blanks set the county apart. When there is no county, the final Trim takes them off
  // again.
  if (!OrderNo.empty()) orderText += "Order No: " + OrderNo + std::string(10, ' ');
  std::string county = text::Trim(client_->County);
  if (!county.empty()) orderText += "County: " + county;
  lblOrderNo_->setText(ui::ToQString(text::Trim(orderText)));

  const bool legals = AnalysisManager->Analysis && AnalysisManager->Analysis->EnableLegals;
  // Set both ways on each load, so the legal buttons come back when a later order's analysis
  // enables them.
  ToolBar1_->SetButtonVisible("tbLegalSep", legals);
  Action("actLegalIndexView")->setVisible(legals);
  ToolBar1_->SetButtonVisible("tbLegal", legals);

  if (Setting("UseCriteriaBar") != "TRUE") memSearchText_->hide();
  resize(width() + 10, height());
}

void TfraSearchManager::ApplyToolBarSettings() {
  ui::TUiToolBar& bar = *ToolBar1_;
  // Only the word FALSE, in any letter case, switches something off; an empty setting changes
  // nothing.
  auto isFalse = [this](const char* key) { return text::UpperCase(Setting(key)) == "FALSE"; };
  // Null in place of the menu leaves the button without its documents menu.
  bar.SetDropDown("ToolButton12", isFalse("ShowPrintAllMenu") ? nullptr : mnuPrintDocs_, false);
  if (isFalse("ShowMailButton")) bar.SetButtonVisible("ToolButton13", false);
  if (isFalse("ShowASAButton")) bar.SetButtonVisible("ToolButton10", false);
  if (isFalse("ShowLayoutButton")) bar.SetButtonVisible("tbLayout", false);
  if (TextToBool(Setting("EnableIndexViewer"))) bar.SetButtonVisible("tbViewIndex", true);
  if (TextToBool(Setting("EnableScanOnDemand"))) bar.SetButtonVisible("tlbScanOnDemand", true);
}

// Leaves an empty tree with nothing pointing into the order. It can be called on an empty tree,
// and both the destructor and every load rely on it.
void TfraSearchManager::ClearTree() {
  // A page still loading must not call back into a results frame about to go.
  if (WebBrowser_) WebBrowser_->OnDocumentComplete = nullptr;
  for (ui::TTreeNode* node : tvSearches_->Nodes()) {
    delete NodeObject(node);
    // Nulled before the tree is cleared, so that a selection change fired by Clear finds no object
    // instead of a freed one.
    node->Data = nullptr;
  }
  tvSearches_->Clear();
  // What was put off refers to the nodes just deleted and must not be shown later.
  selectionPutOff_ = false;
  reportPutOff_ = nullptr;
  // Other methods compare nodes with these pointers, so none may keep the address of a node that
  // is gone.
  AllNode = PartiesNode = PropertiesNode = OtherNode = nullptr;
  TaxNode = PatriotNode = PropertyViewerNode = nullptr;
  // No results frame of an earlier client is left.
  retiredClient_.reset();
  treeClient_ = nullptr;
}

// Gives the one web pane, made at first use. Asking for it may also show a page, because a report
// that was put off is put in before the pane is returned.
web::TWebPane& TfraSearchManager::WebBrowser() {
  if (!WebBrowser_) {
    WebBrowser_ = new web::TWebPane(panRight_);
    WebBrowser_->setObjectName("WebBrowser");
    WebBrowser_->hide();
    // Index 0 is the header, so index 1 puts the pane above the results. The cast relies on
    // BuildForm having given panRight_ a QVBoxLayout.
    static_cast<QVBoxLayout*>(panRight_->layout())->insertWidget(1, WebBrowser_, 1);
  }
  // A page put off goes in first: whatever uses the pane now comes after it, as it did.
  if (TSearchNode* report = std::exchange(reportPutOff_, nullptr)) ShowReportNow(*report);
  return *WebBrowser_;
}

// There is a single slot for a page put off: when two nodes ask while showing is held back, the
// later one wins.
void TfraSearchManager::ShowReportPage(TSearchNode& Node) {
  if (putOffShowing_ > 0) {
    reportPutOff_ = &Node;
    return;
  }
  ShowReportNow(Node);
}

// Calls WebBrowser(), which calls back here for a page put off. That ends because the slot is
// emptied by the exchange before the inner call.
void TfraSearchManager::ShowReportNow(const TSearchNode& Node) {
  web::TWebPane& browser = WebBrowser();
  browser.ShowHtml(Node.ReportHtml());
  browser.show();
  browser.raise();
}

// Also called by AddSearchSet while showing is still held back. It therefore goes straight to
// ShowSelection, since tvSearchesChange would only put the selection off again.
void TfraSearchManager::ShowPutOff() {
  // Taken out first, so that showing the selection does not use it up through WebBrowser(). A
  // report still waiting here was asked for after the last change of selection, so it is shown
  // last, on top.
  TSearchNode* report = std::exchange(reportPutOff_, nullptr);
  if (std::exchange(selectionPutOff_, false)) ShowSelection(tvSearches_->Selected());
  if (report) ShowReportNow(*report);
}

// Null for no node and for a node whose object has been deleted, so callers need only one test.
TSearchNode* TfraSearchManager::NodeObject(const ui::TTreeNode* Node) {
  return Node ? static_cast<TSearchNode*>(Node->Data) : nullptr;
}

// Listeners receive this frame as the sender, not the object that raised the event.
void TfraSearchManager::ForwardViewImage(QObject* Sender, int32_t ImageID,
                                         const std::string& Pages) {
  if (OnViewImage) OnViewImage(this, ImageID, Pages);
}

// Builds "description: run time (from - to)". An empty from date is replaced by "..." in the set
// itself, not just in the caption, so the set is changed by the call.
std::string TfraSearchManager::NodeCaption(TSearchSet& Set) const {
  if (Set.MDYEffectiveDateFrom().empty()) Set.MDYEffectiveDateFrom() = "...";
  std::string describe = Set.Criteria() ? Set.Criteria()->Describe() : std::string();
  return describe + ": " + UTCTextToLocalText(Set.DateRun()) + " (" + Set.MDYEffectiveDateFrom() +
         " - " + Set.MDYEffectiveDateTo() + ")";
}

// The node keeps a pointer to the set and not a copy, so the set must already belong to the order
// and stay there for as long as the node exists.
void TfraSearchManager::AddSearchSet(TSearchSet& Set) {
  const std::string type = Set.Criteria() ? Set.Criteria()->SearchType() : std::string();
  // Everything that is not a name, address or legal search goes under Other, as does a set without
  // criteria.
  ui::TTreeNode* parent = OtherNode;
  if (type == "NAME") parent = PartiesNode;
  else if (type == "ADDRESS" || type == "LEGAL") parent = PropertiesNode;

  const std::string caption = NodeCaption(Set);
  ui::TTreeNode* node = tvSearches_->AddChild(parent, caption);
  auto* object = new TSearchNode(*this, node, panResults_);
  node->Data = object;
  object->SearchSet = &Set;
  node->SetSelectedIndex(1);
  // Selecting fires the change handler, which works on the node's object, so Data and SearchSet
  // have to be filled in before this.
  tvSearches_->SetSelected(node);

  if (TextToBool(Setting("Order Search Options_Defaults_RemoveDuplicates"))) {
    ShowPutOff();  // the duplicates go from the frame that shows the node
    if (TSearchNode* shown = NodeObject(tvSearches_->Selected()))
      shown->Results->RemoveDuplicates();
    if (Set.Criteria()) Set.Criteria()->DuplicatesRemoved = true;
  }
  // The parents' results take in their children's, so what they show is out of date once a set is
  // added.
  InvalidateParents(node);
}

// Turns a set's warnings into the text kept in SearchStatus. Each recognised warning overwrites
// the one before, so the last one decides; if none is recognised, the "Not Available" text set
// first stays.
void TfraSearchManager::SetSearchStatus(const TSearchSet& Set) {
  if (Set.Indexes().Count() > 0) {
    SearchStatus = "No matches found.";
    return;
  }
  const TWarnings& warnings = Set.Warnings();
  SearchStatus = warnings.Count() > 0
                     ? "Data Currently Not Available.  Try Again Later or Contact Customer "
                       "Support."
                     : "No matches found.";
  const TCriteria* criteria = Set.Criteria();
  for (int i = 0; i < warnings.Count(); ++i) {
    const std::string& value = warnings.Items(i)->Value();
    // A value shorter than four characters is not a problem: substr from position 0 gives what
    // there is.
    const std::string head = value.substr(0, 4);
    if (value == "SEARCH RESULTS LIMIT EXCEEDED") {
      const bool landSearch = criteria && criteria->Indexes().Count() > 0 &&
                              criteria->Indexes().Items(0)->Lands().Count() > 0;
      const bool legal = criteria && criteria->SearchType() == "LEGAL";
      // A search with lands that is not of type LEGAL gets no message for this warning and keeps
      // the status it had. Without criteria both tests are false, so the message is shown.
      if (!legal && landSearch) continue;
      ui::Ui().MessageDlg("Too many records.  Please Narrow your search.", ui::TMsgDlgType::mtError,
                          ui::mbOK);
      SearchStatus = "Too many records.";
    } else if (value == "NO PLANT DATA FOUND SATISFYING PARAMETERS" || head == "RS26") {
      SearchStatus = "No matches found.";
    } else if (head == "ME05") {
      SearchStatus =
          "Invalid Search. Please Review Your Search Request or Contact Customer Support";
    } else if (value == "Data Trace cross reference failed") {
      SearchStatus =
          "Unsuccessful cross reference.  APN or Address match to title search not available. "
          "Search subject property by legal description.";
    }
  }
}

// Walks from the parent up to the root and leaves the node itself alone. A null node does nothing.
void TfraSearchManager::InvalidateParents(ui::TTreeNode* Node) {
  for (ui::TTreeNode* p = Node ? Node->Parent() : nullptr; p; p = p->Parent())
    if (TSearchNode* object = NodeObject(p)) object->HideResults();
}

void TfraSearchManager::tvSearchesChange(ui::TTreeNode* Node) {
  if (putOffShowing_ > 0) {
    // Only the fact is noted, not the node: ShowPutOff asks the tree for its selection when the
    // time comes, so just the final one is shown.
    selectionPutOff_ = true;
    reportPutOff_ = nullptr;  // the selected node decides what the pane shows
    if (TSearchNode* object = NodeObject(Node)) object->TakeSelection();
    return;
  }
  ShowSelection(Node);
}

// Brings the right-hand side in line with the selected node. With no node, only the tool tip is
// cleared and the rest stays as it was.
void TfraSearchManager::ShowSelection(ui::TTreeNode* Node) {
  if (!Node) {
    tvSearches_->setToolTip(QString());
    return;
  }
  tvSearches_->setToolTip(ui::ToQString(Node->Text()));
  memSearchText_->setText(ui::ToQString(Node->Text()));
  const bool isReport = IsWebNode(Node);
  // The web pane shows the report nodes' pages; every other node shows its grid.
  for (ui::TTreeNode* node : tvSearches_->Nodes())
    if (TSearchNode* object = NodeObject(node)) object->ShowResults(node == Node);
  panResults_->setVisible(!isReport);
  // The empty text makes the frame use the page or URL it already keeps, so the report is not
  // fetched again on selection.
  if (Node == TaxNode && isReport) NodeObject(Node)->Results->ShowReportHtml("");
  else if (Node == PropertyViewerNode && isReport)
    NodeObject(Node)->Results->ShowPropertyViewer("");
  else if (isReport) NodeObject(Node)->Results->ShowReportHtml(NodeObject(Node)->Results->HtmlText);
  else if (WebBrowser_) WebBrowser_->hide();

  TSearchNode* selected = NodeObject(Node);
  // A node that owns its set does not stand for one of the order's stored searches, so there is
  // nothing to remove or edit. The two actions repeat the test themselves.
  const bool removable = selected && !selected->OwnsSearchSet;
  Action("actRemoveSearch")->setEnabled(removable);
  Action("actDetails")->setEnabled(removable);
  if (selected) UpdateHeader(Node);
}

// The node must have an object. The count comes from the grid and not from the set, so it follows
// the filter and the removal of duplicates.
void TfraSearchManager::UpdateHeader(ui::TTreeNode* Node) {
  TSearchNode* object = NodeObject(Node);
  ui::SetActionCaption(*Action("actFilter"), object->Results->Filter.KindName());
  // One row is the grid's heading: 26 rows read "25 Hits", and a grid with the heading alone reads
  // "0 Hits".
  std::string hits = std::to_string(object->Results->grdResults().Grid().RowCount() - 1) + " Hits";
  TSearchSet* set = object->GetSearchSet();
  if (set && set->Criteria() && set->Criteria()->DuplicatesRemoved)
    hits = "(Duplicates Removed)  " + hits;
  lblHits_->setText(ui::ToQString(hits));
}

void TfraSearchManager::tvSearchesMouseDown(Qt::MouseButton Button, const QPoint& Pos) {
  if (Button != Qt::RightButton) return;
  ui::TTreeNode* selected = tvSearches_->Selected();
  // PatriotNode is tested first because a root node's parent is null; with no Patriot node, the
  // comparison would match and root nodes would lose their menu.
  if (PatriotNode && selected && (selected == PatriotNode || selected->Parent() == PatriotNode))
    return;
  mnuSearches_->Popup(tvSearches_->viewport()->mapToGlobal(Pos));
}

void TfraSearchManager::mnuSearchesPopup() {
  ui::TTreeNode* selected = tvSearches_->Selected();
  // PartiesNode is tested for the same null-parent reason. With nothing selected the test stops
  // early, so Setting() is not asked before there is a client.
  mnuSearches_->Item("SearchPatriotDatabase1")
      ->setVisible(selected && PartiesNode && selected->Parent() == PartiesNode &&
                   TextToBool(Setting("ShowPatriotLink")));
  TSearchNode* object = NodeObject(selected);
  TSearchSet* set = object ? object->GetSearchSet() : nullptr;
  mnuSearches_->Item("SubmitAddresstoGoogleMaps1")
      ->setVisible(set && set->Criteria() && set->Criteria()->SearchType() == "ADDRESS");
}

void TfraSearchManager::actSaveExecute() {
  if (!client_) return;  // no order yet
  ui::TBusyCursor busy;
  client_->SaveOrder();
}

// Discards changes by loading the order again, which replaces its search sets and rebuilds the
// tree.
void TfraSearchManager::actCancelExecute() {
  if (client_) ReloadOrder();
}

void TfraSearchManager::actUpdateExecute() {
  ui::TTreeNode* node = tvSearches_->Selected();
  TSearchNode* object = NodeObject(node);
  if (!object) return;
  // RunSearch copies this flag into the client, so each command sets it before it starts a search;
  // the other search commands set "FALSE".
  RefreshFlag = "TRUE";
  object->Refresh();
  tvSearches_->SetSelected(node);
}

// Takes everything that points at the set out of use first, and frees the set last.
void TfraSearchManager::actRemoveSearchExecute() {
  ui::TTreeNode* node = tvSearches_->Selected();
  TSearchNode* object = NodeObject(node);
  if (!object || object->OwnsSearchSet || !object->SearchSet) return;
  // Kept in a local because the node's object is deleted before the set is.
  TSearchSet* set = object->SearchSet;
  // The frame stops showing the set before the order frees it.
  object->HideResults();
  delete object;
  // The selection change below goes through all nodes, this one included, and must not find the
  // deleted object.
  node->Data = nullptr;
  InvalidateParents(node);
  // The parent's results show next (the tree itself would leave nothing selected).
  tvSearches_->SetSelected(node->Parent());
  tvSearches_->Delete(node);
  TSearchSets& sets = client_->Order->SearchSets();
  // Comes last, when neither the node nor its parents show the set any more.
  if (sets.IndexOf(set) >= 0) sets.Delete(sets.IndexOf(set));
}

void TfraSearchManager::tlbScanOnDemandClick() {
  TSearchNode* object = NodeObject(tvSearches_->Selected());
  if (!object) return;
  // One row or fewer means no hits, only the heading. The request is then built from the search's
  // criteria instead of from a result row.
  if (object->Results->grdResults().Grid().RowCount() <= 1) RequestScanOnDemand();
  else object->Results->ScanonDemand1Click();
}

void TfraSearchManager::RequestScanOnDemand() {
  TSearchNode* object = NodeObject(tvSearches_->Selected());
  TSearchSet* set = object ? object->GetSearchSet() : nullptr;
  TCriteria* criteria = set ? set->Criteria() : nullptr;
  // The request is filled from the first index of the criteria, so there has to be one.
  if (!client_ || !criteria || criteria->Indexes().Count() == 0) return;
  // Other kinds of search are passed over silently.
  if (criteria->SearchType() != "BOOK" && criteria->SearchType() != "DOC") return;
  TfrmRequestImage form;
  FillScanOnDemandRequest(form, 1, *client_, *criteria->Indexes().Items(0));
  form.CompanyName = client_->Order->OrderInfo().Company();
  const std::string& orderUser = client_->Order->UserInfo().UserName();
  // The order's own user comes first; the client's user stands in when the order names none.
  form.UserName = orderUser.empty() ? client_->UserID : orderUser;
  ui::ShowModal(form);
}

void TfraSearchManager::actViewIndexExecute() {
  if (TSearchNode* object = NodeObject(tvSearches_->Selected()))
    object->Results->grdResultsDblClick();
}

void TfraSearchManager::actCutDuplicatesExecute() {
  ui::TTreeNode* node = tvSearches_->Selected();
  TSearchNode* object = NodeObject(node);
  if (!object) return;
  object->Results->RemoveDuplicates();
  TSearchSet* set = object->GetSearchSet();
  if (set && set->Criteria()) set->Criteria()->DuplicatesRemoved = true;
  // Called after the flag is set, because UpdateHeader reads it to put "(Duplicates Removed)"
  // before the hits.
  tvSearchesChange(node);
}

// ---------------------------------------------------------------------------------------------
// Running searches

namespace {

// The analysis's conveyance types; an analysis that failed to load has none.
const rtl::TStringList& ConveyanceTypesOf(const TAnalysisManager* manager) {
  // Static, since callers keep a pointer to the returned list after this function ends.
  static const rtl::TStringList kNone;
  return manager && manager->Analysis ? manager->Analysis->Conveyances : kNone;
}

}  // namespace

// Prepares criteria from the client's settings and then takes one of two ways: the dialog when
// BuyerName is empty, or a name search for the buyer without showing it. Both end in NewSearchSet.
void TfraSearchManager::actAddSearchExecute() {
  if (!client_) return;  // no order yet
  RefreshFlag = "FALSE";
  TDebuggingModule log;
  log.Enabled = TextToBool(Setting("IsInDebug"));
  log.Log("Entering TfraSearchManager.actAddSearchExecute");
  // The criteria the dialog edits; unused (and freed) when the dialog is cancelled or the
  // buyer's search runs instead.
  auto criteria = std::make_unique<TCriteria>(&client_->Order->SearchSets());
  log.Log("Created Criteria");
  log.Log("Entering InitCriteria");
  client_->ApplySettingsToCriteria(*criteria);
  log.Log("Exiting InitCriteria");
  TSearchOptions& options = *criteria->SearchOptions();
  const TOrderInfo& info = client_->Order->OrderInfo();
  // The order's dates only fill gaps; dates that came with the settings are kept.
  if (options.DateFrom().empty()) options.DateFrom() = info.sInitialFromDate();
  if (options.DateTo().empty()) options.DateTo() = info.sInitialToDate();

  log.Log("Loading LFOptions");
  std::unique_ptr<TLFOptions> lfOptions = client_->GetLFOptions();
  log.Log("Exiting LFOptions");
  // New Search offers the release types among the encumbrances as well.
  rtl::TStringList encumbranceTypes;
  if (AnalysisManager && AnalysisManager->Analysis)
    encumbranceTypes = AnalysisManager->Analysis->GetEncumbranceDocTypes();
  std::unique_ptr<TCriteria> buyer;
  // Declared last, so it goes before the lists and criteria its frame points to.
  auto dialog = std::make_unique<TfrmSearch>();
  TfraCriteria& frame = dialog->fraCriteria();
  frame.ConveyanceTypes = &ConveyanceTypesOf(AnalysisManager.get());
  frame.EncumbranceTypes = &encumbranceTypes;

  if (BuyerName.empty()) {
    if (dialog->ShowSearch(*criteria, lfOptions.get(), *client_)) NewSearchSet(*criteria);
    return;
  }
  // The buyer's search skips the dialog: a name search with the controls' initial options.
  buyer = std::make_unique<TCriteria>();
  // The dialog is never shown on this path. The buyer's criteria are lent to its frame just long
  // enough for Retrieve to copy the controls' options into them, then detached.
  frame.Criteria = buyer.get();
  frame.Client = client_.get();
  frame.Retrieve();
  frame.Criteria = nullptr;
  // Drops the index entries Retrieve may have made, so that the buyer is the only party searched.
  buyer->Indexes().Clear();
  // The first grantor of the first index is also where NarrowToTitlePeriod looks for the party
  // searched.
  TParty* party = buyer->Indexes().NewItem()->Grantors().NewItem();
  party->Full() = BuyerName;
  party->Normalize();
  const TSearchOptions* buyerOptions = buyer->SearchOptions();
  log.Log("ExactLegal: " + (buyerOptions ? buyerOptions->ExactLegal() : std::string()));
  NewSearchSet(*buyer);
}

// Works only on a stored search that has criteria; fixed nodes and nodes with a set of their own
// are left alone.
void TfraSearchManager::actDetailsExecute() {
  if (!client_) return;
  RefreshFlag = "FALSE";
  ui::TTreeNode* node = tvSearches_->Selected();
  TSearchNode* object = NodeObject(node);
  if (!object || object->OwnsSearchSet || !object->SearchSet || !object->SearchSet->Criteria())
    return;
  std::unique_ptr<TLFOptions> lfOptions = client_->GetLFOptions();
  // The dialog edits a copy: the stored search keeps describing its results until a re-run of
  // the edited criteria is accepted.
  TCriteria edited;
  edited.Assign(*object->SearchSet->Criteria());
  auto dialog = std::make_unique<TfrmSearch>();
  TfraCriteria& frame = dialog->fraCriteria();
  frame.ConveyanceTypes = &ConveyanceTypesOf(AnalysisManager.get());
  // Comes straight from the analysis, without the release types that New Search adds.
  frame.EncumbranceTypes = AnalysisManager && AnalysisManager->Analysis
                               ? &AnalysisManager->Analysis->Assignments.NameList()
                               : nullptr;
  if (dialog->ShowSearch(edited, lfOptions.get(), *client_)) object->Refresh(&edited);
}

// Gives the answer only when it may be used. Null means an incomplete answer, declined charges or
// too many rows; the user has been told or asked by then, and the order is unchanged.
std::unique_ptr<TSearchSet> TfraSearchManager::RunSearch(const TCriteria& Criteria) {
  client_->RefreshFlag = RefreshFlag;
  std::unique_ptr<TSearchSet> answer = client_->Search(Criteria);
  const TSearchOptions* options =
      answer && answer->Criteria() ? answer->Criteria()->SearchOptions() : nullptr;
  // An answer without a row limit is taken as a failed search, even if it holds records.
  if (!options || options->MaxRows().empty()) {
    ui::Ui().ShowMessage("Search Manager did not return correctly");
    return nullptr;
  }
  const TSearchOptions& o = *options;
  const int32_t rows = StrToIntLoose(o.RowsInTempTable());
  // A limit of "0" means no limit, and reaching a limit counts as exceeding it. With a hit limit
  // of 100, 99 hits pass and 100 ask for consent.
  if (TextToBool(o.EnableHitLimit())) {
    // The charge test; the row limit is not tested when hits are charged.
    if (o.HitLimit() != "0" && StrToIntLoose(o.Hits()) >= StrToIntLoose(o.HitLimit())) {
      const int answered = ui::Ui().MessageDlg(
          "The following search will return " + o.Hits() + " Hits. Your limit is " + o.HitLimit() +
              " Click OK to continue and accept charges to your account, or Cancel to quit.",
          ui::TMsgDlgType::mtWarning, ui::mbOKCancel);
      if (answered != ui::mrOK) return nullptr;
    }
  } else if (o.MaxRows() != "0" && rows >= StrToIntLoose(o.MaxRows())) {
    // Unlike the hit limit, this one cannot be accepted: with a maximum of 500, an answer of 500
    // rows is refused and 499 is let through.
    ui::Ui().ShowMessage(
        "This search returned too many rows.  Please narrow your search criteria and try "
        "again.\r\nMax Rows is set at " +
        o.MaxRows());
    return nullptr;
  }
  // Done only for an accepted answer, so a refused search leaves no events through this path.
  client_->StampAndLogEvents(answer->Events());
  SetSearchStatus(*answer);
  return answer;
}

// Nothing is added when RunSearch gives null, so a refused search leaves the tree and the order as
// they were.
void TfraSearchManager::NewSearchSet(const TCriteria& Criteria) {
  ui::TBusyCursor busy;
  std::unique_ptr<TSearchSet> answer = RunSearch(Criteria);
  if (!answer) return;
  TSearchSets& sets = client_->Order->SearchSets();
  TSearchSet& set = *answer;
  set.SetOwner(&sets);
  // Ownership passes to the order here. The reference taken above stays valid, and the node made
  // next may point to the set.
  sets.Add(answer.release());
  AddSearchSet(set);
}

// Runs a search started from a results frame. Errors end here as a message, so the frame that
// asked does not have to handle them.
void TfraSearchManager::RunFollowUpSearch(TfraSMResults& Sender, TCriteria& Criteria) {
  try {
    RefreshFlag = "FALSE";
    client_->ApplySettingsToCriteria(Criteria);
    TSearchOptions& options = *Criteria.SearchOptions();
    const bool nameSearch = Criteria.SearchType() == "NAME";
    if (nameSearch) {
      options.UseLegacy() = "TRUE";
      options.UseInitial() = "TRUE";
      options.UseNickName() = "TRUE";
    }
    // Kind 2 is the "Conveyances" filter. Comes after the settings are applied, so that the
    // narrowed types and dates replace them.
    if (nameSearch && Sender.Filter.Kind == 2) NarrowToTitlePeriod(Criteria);
    NewSearchSet(Criteria);
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

// Limits a name search to conveyances, and to the time between the party's purchase and sale as
// far as the ticked records show them. A date that cannot be worked out is left as it was.
void TfraSearchManager::NarrowToTitlePeriod(TCriteria& Criteria) {
  TSearchOptions& options = *Criteria.SearchOptions();
  const rtl::TStringList& conveyances = ConveyanceTypesOf(AnalysisManager.get());
  options.DocTypes() = "CONVEYANCES";
  options.DocTypeList() = text::StringReplace(conveyances.Text(), "\r\n", ",");

  // The conveyances the examiner ticked among all the order's results, by filing date.
  TSearchSet* all = AllNode && NodeObject(AllNode) ? NodeObject(AllNode)->GetSearchSet() : nullptr;
  // The keys are written yyyymmdd, so sorting them as text sorts by date: "20190305" comes before
  // "20200101". The records are only pointed to and stay with their set.
  rtl::TStringList byDate;
  for (int i = 0; all && i < all->Indexes().Count(); ++i) {
    // A record whose date cannot be read is left out after a message with its position; the others
    // still count.
    try {
      TIndex* record = all->Indexes().Items(i);
      int at = 0;
      if (record->Selected && conveyances.Find(record->DocType(), at))
        byDate.AddObject(rtl::FormatDateTime("yyyymmdd", TextToDate(record->FiledDate())), record);
    } catch (const std::exception&) {
      ui::Ui().ShowMessage(std::to_string(i));
    }
  }
  // Must come before the scan below, which takes "first" and "last" from the position in the list.
  byDate.Sort();

  // P: the party's first purchase; Q: its last sale.
  const TIndexes& searched = Criteria.Indexes();
  const TParty* party = searched.Count() > 0 && searched.Items(0)->Grantors().Count() > 0
                            ? searched.Items(0)->Grantors().Items(0)
                            : nullptr;
  auto recordAt = [&byDate](int i) { return static_cast<TIndex*>(byDate.Objects(i)); };
  int p = -1;
  int q = -1;
  // Without a party the loop does not run, both positions stay -1 and the dates are untouched.
  for (int i = 0; party && i < byDate.Count(); ++i) {
    if (p == -1 && recordAt(i)->Grantees().Contains(*party)) p = i;
    if (recordAt(i)->Grantors().Contains(*party)) q = i;
  }
  // When only one end is found, its neighbour stands in for the other. A sale at 3 with no
  // purchase gives p = 2, and a purchase at 2 of 5 records gives q = 3. A sale at 0 or a purchase
  // at the last position has no neighbour, so that end stays open.
  if (p == -1 && q >= 0) p = q - 1;
  else if (q == -1 && p >= 0 && p < byDate.Count() - 1) q = p + 1;
  if (p >= 0 && rtl::IsValidDate(recordAt(p)->FiledDate()))
    options.DateFrom() = recordAt(p)->FiledDate();
  if (q >= 0 && rtl::IsValidDate(recordAt(q)->FiledDate()))
    options.DateTo() = recordAt(q)->FiledDate();
}

void TfraSearchManager::mnuFilterPopup() {
  TSearchNode* object = NodeObject(tvSearches_->Selected());
  if (!object) return;
  // Ticks the item whose tag equals the selected node's Kind, since one menu serves all nodes
  // while each has its own filter.
  for (QAction* item : mnuFilter_->actions())
    if (item->isCheckable() && ui::TUiPopupMenu::Tag(*item) == object->Results->Filter.Kind)
      item->setChecked(true);
}

// The tag becomes the filter's Kind. The rows are then filled again and the header is brought up
// to date.
void TfraSearchManager::mnuFilterClick(int Tag) {
  ui::TTreeNode* node = tvSearches_->Selected();
  TSearchNode* object = NodeObject(node);
  if (!object) return;
  TfraSMResults& results = *object->Results;
  // "Other" asks for its document types before Kind is changed, so cancelling leaves the filter as
  // it was.
  if (Tag == 5 && !results.Filter.ChooseDocTypes()) {
    mnuFilterPopup();  // the radio item moved on its own: back to the kind in force
    return;
  }
  results.Filter.Kind = static_cast<uint8_t>(Tag);
  ui::SetActionCaption(*Action("actFilter"), results.Filter.KindName());
  results.FillRows();
  TSearchSet* set = object->GetSearchSet();
  // Filling the rows again brings the duplicates back, so the header must stop saying they were
  // removed.
  if (set && set->Criteria()) set->Criteria()->DuplicatesRemoved = false;
  tvSearchesChange(node);
}

// Every frame follows, the sender's own included: under "Selected" it refills.
void TfraSearchManager::SyncTag(TfraSMResults* Sender, const std::string& Key, bool Selected) {
  // Sets can hold records of the same document, for instance a search and the All node above it,
  // so a tick made in one grid has to reach the others.
  for (ui::TTreeNode* node : tvSearches_->Nodes()) {
    if (node == PatriotNode) continue;
    TSearchNode* object = NodeObject(node);
    if (!object) continue;
    TSearchSet* set = object->GetSearchSet();
    bool found = false;
    for (int i = 0; set && i < set->Indexes().Count(); ++i) {
      TIndex& record = *set->Indexes().Items(i);
      // The loop goes on after a match, so every record with this ID in the set gets the tag.
      if (record.ID() != Key) continue;
      record.Selected = Selected;
      found = true;
    }
    // A frame not made yet shows the records' tags when it is.
    if (found && object->Results.Made()) object->Results->RefreshTags(Key);
  }
}

}  // namespace corvinel
