/*
 * Builds the tabbed window in which one TAnalysis is corrected, and runs its modal loop, its
 * re-runs and its printing. BuildForm creates the tabs and the named frames; Fill finds the frames
 * by those names and points them at lists inside the caller's analysis, so edits act on that
 * object directly. The frames report through OnChange to Reanalyze, which either refreshes the
 * requirement and exception lists with the score or rebuilds the analysis through Rerun. Rerun
 * ends in ShowAnalysis, which notices that the window is already showing and only refills it. The
 * grids work on plain pointers to records, so the old records must outlive that refill. Orders,
 * settings and sends are reached through Client, which can return null.
 */
#include "searchmanager/analysiswindow/AnalysisWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

#include "analysis/ExceptionTemplates.h"
#include "client/SearchManagerClient.h"
#include "client/UsageEvent.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "imaging/frame/AboutBox.h"
#include "platform/form/FormControl.h"
#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/analysiswindow/AnalysisDialogs.h"
#include "searchmanager/analysiswindow/AnalysisFrames.h"
#include "searchmanager/analysiswindow/AnalysisPrint.h"
#include "searchmanager/analysiswindow/MemoText.h"

namespace corvinel {

namespace {

// The record grids with their list, in the order the window fills them.
struct TGridDef {
  const char* name;
  const char* title;
  // Being a pointer to member, the entry names a list without tying it to one analysis; Fill
  // applies it to the current one. It is null for fraFull as well, and Fill then picks the list by
  // the grid's name.
  TAnalysisIndexRefs TAnalysisResults::*list;  // null: the Changes lists
};

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QWidget* Page(QTabWidget* tabs, const char* name, const char* caption) {
  auto* page = new QWidget(tabs);
  page->setObjectName(name);
  tabs->addTab(page, caption);
  return page;
}

QVBoxLayout* Column(QWidget* page) { return StackLayout(*page, 2); }

// A caption over a frame, as one widget for a splitter.
QWidget* Captioned(QWidget* parent, const char* caption, QWidget* frame) {
  auto* box = new QWidget(parent);
  auto* layout = Column(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(caption, box));
  // The frame was created under another parent. Inside the box it is shown and destroyed with the
  // box, and findChild on the window still reaches it because that search goes through all depths.
  frame->setParent(box);
  layout->addWidget(frame, 1);
  return box;
}

}  // namespace

TfrmSearchAnalysis::TfrmSearchAnalysis(QWidget* Parent) : QDialog(Parent) {
  ui::ShapeForm(*this, {"frmSearchAnalysis", "Search Analysis", 1000, 640, 13});
  // setWindowFlags replaces the whole set of flags, so the title, system menu and close button
  // have to be named again beside the minimize and maximize buttons.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  BuildForm();
}

// Defined here and not in the header because destroying printOptions_ needs the complete
// TfrmPrintOptions, which the header only forward-declares.
TfrmSearchAnalysis::~TfrmSearchAnalysis() = default;

void TfrmSearchAnalysis::BuildForm() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  tabMain_ = new QTabWidget(this);
  tabMain_->setObjectName("tabMain");
  // Qt's tab bar keeps one row: on a screen too narrow for every tab, its arrows reach the rest.
  tabMain_->setUsesScrollButtons(true);
  tabMain_->tabBar()->setExpanding(false);
  outer->addWidget(tabMain_, 1);

  auto grid = [](QWidget* page, const char* name) { return new TfraAnalysisGrid(page, name); };
  // Tab can find the page only once Page has created it. The order holds within one statement
  // because C++17 evaluates the expression left of the arrow before the arguments of the call.
  Column(Page(tabMain_, "tsFull", "Full Analysis"))->addWidget(grid(&Tab("tsFull"), "fraFull"));

  // A double ampersand is shown as a single one; a lone ampersand would mark a keyboard shortcut
  // instead.
  QWidget* owner = Page(tabMain_, "tsOwner", "Owner && Encumbrances");
  auto* ownerLayout = Column(owner);
  lblOwner_ = MakeLabel(owner, "lblOwner", "Current Owner(s): ");
  lblOwner_->setWordWrap(true);
  ownerLayout->addWidget(lblOwner_);
  ownerLayout->addWidget(MakeLabel(owner, "lblEncumbrances", "Encumbrances"));
  ownerLayout->addWidget(grid(owner, "fraEncumbrances"), 1);

  QWidget* chain = Page(tabMain_, "tsChain", "Conveyances");
  auto* chainLayout = Column(chain);
  auto* parties = new QHBoxLayout;
  QPushButton* buyers = MakeButton(chain, "btnBuyers", "Buyer(s):");
  lblBuyers_ = MakeLabel(chain, "lblBuyers", "");
  QPushButton* others = MakeButton(chain, "btnOthers", "Other(s):");
  lblOthers_ = MakeLabel(chain, "lblOthers", "");
  parties->addWidget(buyers);
  parties->addWidget(lblBuyers_, 1);
  parties->addWidget(others);
  parties->addWidget(lblOthers_, 1);
  chainLayout->addLayout(parties);
  chainLayout->addWidget(grid(chain, "fraChain"), 1);
  ui::Connect(buyers, &QPushButton::clicked, this, [this] { EditBuyers(); });
  ui::Connect(others, &QPushButton::clicked, this, [this] { EditOthers(); });

  Column(Page(tabMain_, "tsLiens", "Encumbrances(V)"))
      ->addWidget(grid(&Tab("tsLiens"), "fraLeins"));
  Column(Page(tabMain_, "tsJudgements", "Encumbrances(I)"))
      ->addWidget(grid(&Tab("tsJudgements"), "fraJudgements"));
  Column(Page(tabMain_, "tsGeneral", "General"))->addWidget(grid(&Tab("tsGeneral"), "fraSpecials"));
  Column(Page(tabMain_, "tsMisc", "Misc"))->addWidget(grid(&Tab("tsMisc"), "fraMisc"));

  QWidget* re = Page(tabMain_, "tsRE", "Req && Exc");
  auto* reSplit = new QSplitter(Qt::Vertical, re);
  fraREExceptions_ = new TfraRE(re, "fraREExceptions");
  fraRERequirements_ = new TfraRE(re, "fraRERequirements");
  reSplit->addWidget(Captioned(reSplit, "Exceptions", fraREExceptions_));
  reSplit->addWidget(Captioned(reSplit, "Requirements", fraRERequirements_));
  Column(re)->addWidget(reSplit);

  Column(Page(tabMain_, "tsRules", "Rules"))
      ->addWidget(new TfraRuleGrid(&Tab("tsRules"), "fraRules"));

  QWidget* changes = Page(tabMain_, "tsChanges", "Changes");
  tabChanges_ = new QTabWidget(changes);
  tabChanges_->setObjectName("tabChanges");
  Column(changes)->addWidget(tabChanges_);
  QWidget* indexes = Page(tabChanges_, "tsChangedIndexes", "Indexes");
  auto* indexSplit = new QSplitter(Qt::Vertical, indexes);
  indexSplit->addWidget(Captioned(indexSplit, "New Exceptions and New/Changed Indexes",
                                  grid(indexes, "fraIndexesNew")));
  indexSplit->addWidget(Captioned(indexSplit, "Resolved Exceptions and Missing/Changed Indexes",
                                  grid(indexes, "fraIndexesOld")));
  Column(indexes)->addWidget(indexSplit);
  QWidget* rules = Page(tabChanges_, "tsChangedRules", "Rules");
  auto* ruleSplit = new QSplitter(Qt::Vertical, rules);
  ruleSplit->addWidget(
      Captioned(ruleSplit, "New Rule Violations", new TfraRuleGrid(rules, "fraRulesNew")));
  ruleSplit->addWidget(
      Captioned(ruleSplit, "Resolved Rule Violations", new TfraRuleGrid(rules, "fraRulesOld")));
  Column(rules)->addWidget(ruleSplit);

  Column(Page(tabMain_, "tsPriors", "Priors"))->addWidget(grid(&Tab("tsPriors"), "fraPriors"));
  Column(Page(tabMain_, "tsHidden", "Not Applicable"))
      ->addWidget(grid(&Tab("tsHidden"), "fraHidden"));
  Column(Page(tabMain_, "tsNotes", "Notes"))
      ->addWidget(fraNotes_ = new TfraNotes(&Tab("tsNotes"), "fraNotes"));

  QWidget* legal = Page(tabMain_, "tsLegal", "Legal");
  auto* legalLayout = Column(legal);
  memLegal_ = new QPlainTextEdit(legal);
  memLegal_->setObjectName("memLegal");
  legalLayout->addWidget(memLegal_, 1);
  QPushButton* filter = MakeButton(legal, "btnFilterLegal", "Filter By Legal");
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(filter);
  filterRow->addStretch();
  legalLayout->addLayout(filterRow);
  ui::Connect(filter, &QPushButton::clicked, this, [this] { FilterByLegal(); });
  ui::Connect(memLegal_, &QPlainTextEdit::textChanged, this, [this] {
    // Setting the text from code fires textChanged too. While Fill loads the memo, filling_ keeps
    // that text from being written back to the order it has just come from.
    if (TSearchManagerClient* client = Client(); client && !filling_)
      client->Order->OrderInfo().Legal() = FromMemo(memLegal_->toPlainText());
  });

  // The bottom panel: score, Sort By Date and the centred buttons.
  panBottom_ = new QWidget(this);
  panBottom_->setObjectName("panBottom");
  panBottom_->setFixedHeight(40);
  lblScore_ = MakeLabel(panBottom_, "lblScore", "Score: ");
  QFont bold = lblScore_->font();
  bold.setBold(true);
  lblScore_->setFont(bold);
  // panBottom_ has no layout, so its children are placed by hand: FillScore moves the check box
  // behind the score, and resizeEvent centres the buttons.
  lblScore_->move(8, 12);
  chkSortByDate_ = new QCheckBox("Sort By Date", panBottom_);
  chkSortByDate_->setObjectName("chkSortByDate");
  chkSortByDate_->move(110, 11);
  chkSortByDate_->hide();
  ui::Connect(chkSortByDate_, &QCheckBox::toggled, this, [this] { SortByDateClick(); });
  panButtons_ = new QWidget(panBottom_);
  panButtons_->setObjectName("panButtons");
  auto* row = new QHBoxLayout(panButtons_);
  row->setContentsMargins(0, 4, 0, 4);
  QPushButton* print = MakeButton(panButtons_, "btnPrint", "&Print");
  QPushButton* cancel = MakeButton(panButtons_, "btnCancel", "&Cancel");
  QPushButton* save = MakeButton(panButtons_, "btnSave", "&Save");
  QPushButton* lien = MakeButton(panButtons_, "btnLienSearch", "&Lien Search");
  QPushButton* afw = MakeButton(panButtons_, "btnAFW", "&AFW");
  QPushButton* alternate = MakeButton(panButtons_, "btnAltPrint", "");
  ui::Connect(print, &QPushButton::clicked, this, [this] { PrintLists(false); });
  ui::Connect(alternate, &QPushButton::clicked, this, [this] { PrintLists(true); });
  for (QPushButton* b : {print, cancel, save, lien, afw, alternate}) row->addWidget(b);
  ui::Connect(cancel, &QPushButton::clicked, this, [this] {
    // Calling done directly bypasses reject and its question. ShowAnalysis returns true for mrOK
    // alone, so mrAbort counts as not saved.
    closing_ = true;
    done(ui::mrAbort);
  });
  ui::Connect(save, &QPushButton::clicked, this, [this] {
    closing_ = true;
    done(ui::mrOK);
  });
  ui::Connect(lien, &QPushButton::clicked, this, [this] { LienSearch(); });
  mnuAFW_ = new QMenu(this);
  mnuAFW_->setObjectName("mnuAFW");
  // The tags are bits that AFWSend tests: 1 for requirements, 2 for exceptions, 4 for the legal.
  // Send All is 1 + 2 + 4 = 7, so a new kind of send needs the next free bit and a new total here.
  const std::pair<const char*, int> sends[] = {
      {"Send All", 7}, {"Send Requirements", 1}, {"Send Exceptions", 2}, {"Send Legal", 4}};
  for (const auto& [caption, tag] : sends) {
    QAction* item = mnuAFW_->addAction(caption);
    item->setData(tag);
    // The tag is copied through an initializer because C++17 does not let a lambda capture a
    // structured binding by its name alone.
    ui::Connect(item, &QAction::triggered, this, [this, tag = tag] { AFWSend(tag); });
  }
  ui::Connect(afw, &QPushButton::clicked, this, [this] { mnuAFW_->popup(QCursor::pos()); });
  outer->addWidget(panBottom_);

  // The check box sorts only the Conveyances grid, so it appears with that tab. The connection is
  // made after the tabs are added, so adding them does not trigger it, and the box starts out
  // hidden.
  ui::Connect(tabMain_, &QTabWidget::currentChanged, this,
              [this] { chkSortByDate_->setVisible(tabMain_->currentWidget() == &Tab("tsChain")); });
}

// Returns a reference to whatever findChild yields, so Name must be an object name given in
// BuildForm. The same holds for Grid, RuleGrid and Button, where the child must also have the
// requested type. Renaming a component means changing the string in each lookup.
QWidget& TfrmSearchAnalysis::Tab(const char* Name) const { return *findChild<QWidget*>(Name); }
TfraAnalysisGrid& TfrmSearchAnalysis::Grid(const char* Name) const {
  return *findChild<TfraAnalysisGrid*>(Name);
}
TfraRuleGrid& TfrmSearchAnalysis::RuleGrid(const char* Name) const {
  return *findChild<TfraRuleGrid*>(Name);
}
QPushButton& TfrmSearchAnalysis::Button(const char* Name) const {
  return *findChild<QPushButton*>(Name);
}

// Null before the first ShowAnalysis, and also when the analysis carries no client or one of
// another type; callers must test the result before using it.
TSearchManagerClient* TfrmSearchAnalysis::Client() const {
  return Analysis ? dynamic_cast<TSearchManagerClient*>(Analysis->SearchManagerClient) : nullptr;
}

std::string TfrmSearchAnalysis::GetVersionText() {
  // The static is set on the first call, so the module's version is read once and later refills
  // reuse the text.
  static const std::string version = TfrmAbout::VersionTextOf(TfrmAbout::GetModulePath());
  return version;
}

bool TfrmSearchAnalysis::ShowAnalysis(TAnalysis& Shown, TViewImageEvent ViewImage) {
  Analysis = &Shown;
  OnViewImage = std::move(ViewImage);
  if (!printOptions_) printOptions_ = std::make_unique<TfrmPrintOptions>(this);
  Fill();
  // Rerun arrives here from inside the open modal loop. The refill above is all it needs; going on
  // would start a second loop on the same dialog.
  if (showing_) return true;
  // Done on opening only: the texts in the two lists take the buyers in name case, while
  // Analysis->Buyers itself stays as it was passed in. With no buyers the texts are left alone.
  if (!Analysis->Buyers.empty()) RetextBuyers(ApplyNameCase(Analysis->Buyers));
  showing_ = true;
  // Save, Cancel or a confirmed close left this set in an earlier showing; without the reset, the
  // close box would no longer ask.
  closing_ = false;
  int result = ui::mrCancel;
  try {
    result = ui::ShowModal(*this);
  } catch (...) {
    // Both ways out clear showing_, otherwise the next ShowAnalysis would merely refill a hidden
    // window and report true. The print options go too, so their check marks do not carry over to
    // another showing.
    showing_ = false;
    printOptions_.reset();
    throw;
  }
  showing_ = false;
  printOptions_.reset();
  return result == ui::mrOK;
}

// Runs on opening and again after each re-run, when the records are new objects. Items, callbacks
// and flags are therefore set afresh on the grids before they are filled.
void TfrmSearchAnalysis::Fill() {
  TAnalysis& a = *Analysis;
  filling_ = true;
  Button("btnAFW").setVisible(a.AFWLinkEnabled);
  QPushButton& alternate = Button("btnAltPrint");
  alternate.setVisible(TextToBool(a.CriteriaUseAlternatePrinter));
  alternate.setText(ui::ToQString(a.AlternatePrintLabel));
  setWindowTitle(ui::ToQString("Search Analysis  v" + GetVersionText()));

  TSearchManagerClient* client = Client();
  const bool indexViewer =
      client && rtl::StrToBool(client->GetSettings().Values("EnableIndexViewer"));
  const TGridDef grids[] = {
      {"fraFull", "FULL ANALYSIS", nullptr},
      {"fraChain", "CONVEYANCES", &TAnalysisResults::Chain},
      {"fraLeins", "ENCUMBRANCES(V)", &TAnalysisResults::Liens},
      {"fraJudgements", "ENCUMBRANCES(I)", &TAnalysisResults::Judgements},
      {"fraMisc", "MISC", &TAnalysisResults::MiscIndexes},
      {"fraEncumbrances", "OWNER & ENCUMBRANCES", &TAnalysisResults::OpenEncumbrances},
      {"fraIndexesNew", "NEW EXCEPTIONS AND NEW/CHANGED INDEXES", nullptr},
      {"fraIndexesOld", "RESOLVED EXCEPTIONS AND MISSING/CHANGED INDEXES", nullptr},
      {"fraPriors", "PRIORS", &TAnalysisResults::PriorIndexes},
      {"fraHidden", "NOT APPLICABLE", &TAnalysisResults::HiddenIndexes},
      {"fraSpecials", "GENERAL", &TAnalysisResults::SpecialIndexes},
  };
  // The full list is every record; the grids of the first row of connections take every
  // window method, the changes and priors fewer.
  fullList_.clear();
  // These are non-owning pointers into a.Indexes; the list has to be rebuilt whenever the records
  // are replaced, or fraFull would point at destroyed ones.
  for (const auto& r : a.Indexes) fullList_.push_back(r.get());
  auto change = [this](int32_t mode) { Reanalyze(mode); };
  for (const TGridDef& def : grids) {
    TfraAnalysisGrid& g = Grid(def.name);
    const std::string name = def.name;
    const bool full = name != "fraIndexesNew" && name != "fraIndexesOld" && name != "fraPriors";
    g.Title = def.title;
    g.Analysis = &a;
    // Grids with a list in the table use it. Of the three without one, fraFull takes every record,
    // fraIndexesNew the new indexes, and the last branch is left for fraIndexesOld. A further null
    // entry in the table would also land there, so it needs its own branch.
    g.Items = def.list                  ? &(a.*def.list)
              : name == "fraFull"       ? &fullList_
              : name == "fraIndexesNew" ? &a.Changed->NewIndexes
                                        : &a.Changed->OldIndexes;
    // Overrides the list from the table, so a date order chosen before a re-run is still used by
    // the refilled grid.
    if (name == "fraChain" && a.SortByDate) g.Items = &a.ChainByDate;
    g.OnViewImage = OnViewImage;
    g.OnChange = name == "fraIndexesOld" ? TAnalysisChange() : TAnalysisChange(change);
    g.OnNamesEdited = full ? OnNamesEdited : TNamesEditedEvent();
    g.OnLegal =
        full ? TLegalChosen([this](const std::string& legal) { SetLegal(legal); }) : TLegalChosen();
    g.SetLegalVisible(full && a.EnableLegals);
    g.ShowHidden = name == "fraHidden";
    g.CheckBoxes = name == "fraPriors";
    g.EnableIndexViewer = indexViewer;
    g.OnViewIndex = OnViewIndex;
    g.OnPrintPage = [this](TfraAnalysisGrid& grid) { PrintPage(grid); };
    // fraSpecials gets its settings in this loop but is filled further down, after PrintEntries
    // and the owner label.
    if (name != "fraSpecials") g.Fill();
  }
  const std::pair<const char*, const char*> entries[] = {{"fraFull", "FullAnalysis"},
                                                         {"fraEncumbrances", "OandE"},
                                                         {"fraChain", "ChainOfTitle"},
                                                         {"fraLeins", "Encumberances"},
                                                         {"fraJudgements", "Judgments"},
                                                         {"fraSpecials", "General"},
                                                         {"fraMisc", "Misc"},
                                                         {"fraIndexesNew", "ChangesNew"},
                                                         {"fraIndexesOld", "ChangesOld"},
                                                         {"fraPriors", "Priors"},
                                                         {"fraHidden", "NotApplicable"}};
  // Fill can run many times in one showing, so the old entries go first. PreChecked is false for
  // NotApplicable alone: its box starts unticked even when the grid has rows.
  PrintEntries.clear();
  for (const auto& [grid, box] : entries)
    PrintEntries.push_back({&Grid(grid), box, std::string(box) != "NotApplicable"});
  lblOwner_->setText(ui::ToQString("Current Owner(s): " + a.Vesting));
  Grid("fraSpecials").Fill();

  const std::pair<const char*, TExceptRefs> rules[] = {{"fraRulesNew", a.Changed->NewExceptions},
                                                       {"fraRulesOld", a.Changed->OldExceptions},
                                                       {"fraRules", [&a] {
                                                          // The analysis owns its violated rules, while the
                                                          // grid takes plain pointers, so this function,
                                                          // called on the spot, collects them into a list of
                                                          // the type the other two entries already have.
                                                          TExceptRefs refs;
                                                          for (const auto& e : a.ViolatedRules)
                                                            refs.push_back(e.get());
                                                          return refs;
                                                        }()}};
  for (const auto& [name, items] : rules) {
    TfraRuleGrid& g = RuleGrid(name);
    g.Items = items;
    g.Filled = true;
    g.OnChange = std::string(name) == "fraRulesOld" ? TAnalysisChange() : TAnalysisChange(change);
    g.Fill();
  }
  for (TfraRE* list : {fraRERequirements_, fraREExceptions_}) {
    list->Analysis = &a;
    list->OnChange = change;
  }
  fraRERequirements_->Fill(a.GetRequirements());
  fraREExceptions_->Fill(a.GetExceptions());

  // The Changes tab needs an earlier analysis to compare with. LienSearch stores the text from
  // before the search as PriorAnalysis, while Reanalyze with -1 clears it before analyzing again.
  tabMain_->setTabVisible(tabMain_->indexOf(&Tab("tsChanges")), !a.PriorAnalysis.empty());
  fraNotes_->OnChange = [this] { NotesChanged(); };
  fraNotes_->SetNotes(a.Notes, client ? client->Order->UserInfo().UserName() : std::string());
  lblBuyers_->setText(ui::ToQString(a.Buyers));
  lblOthers_->setText(ui::ToQString(a.Others));
  FillScore();
  tabMain_->setTabVisible(tabMain_->indexOf(&Tab("tsLegal")), a.EnableLegals);
  if (client) memLegal_->setPlainText(ToMemo(client->Order->OrderInfo().Legal()));
  filling_ = false;
}

void TfrmSearchAnalysis::FillScore() {
  lblScore_->setText(ui::ToQString("Score: " + std::to_string(Analysis->GetScore())));
  lblScore_->setStyleSheet(Analysis->IsApproved() ? "" : "color: red;");
  // No layout sizes the label, so it must be fitted to its new text before its right edge is read.
  // With the edge at 95, the check box moves to 95 + 16 = 111.
  lblScore_->adjustSize();
  // Sort By Date follows the score, however wide it is.
  chkSortByDate_->move(lblScore_->geometry().right() + 16, chkSortByDate_->y());
}

void TfrmSearchAnalysis::RetextBuyers(const std::string& Buyers) {
  fraRERequirements_->RetextBuyers(Buyers);
  fraREExceptions_->RetextBuyers(Buyers);
}

void TfrmSearchAnalysis::Rerun(const std::function<void()>& Rebuild) {
  TAnalysis& a = *Analysis;
  TAnalysisResults saved;
  // Leaves the analysis with empty results and moves the old ones into saved. The frames still
  // point at those old records, which is why saved lives until the function returns, after the
  // refill.
  std::swap(static_cast<TAnalysisResults&>(a), saved);
  // What Clear keeps.
  a.Notes = saved.Notes;
  a.Buyers = saved.Buyers;
  a.Others = saved.Others;
  // Kept apart from the swapped results because Rebuild may change them: both callers assign
  // PriorAnalysis before they analyze.
  const std::string prior = a.PriorAnalysis;
  const bool sortByDate = a.SortByDate;
  try {
    Rebuild();
  } catch (...) {
    // Swapping back returns the very same record objects, not copies, so pointers held by the
    // frames and by FilterByLegal are still good after a failed rebuild.
    std::swap(static_cast<TAnalysisResults&>(a), saved);
    a.PriorAnalysis = prior;
    a.SortByDate = sortByDate;
    // LienSearch's callback refers to its local message window, so it must not stay in the
    // analysis once that function is left. On success LienSearch clears it itself.
    a.OnLienSearchProgress = nullptr;
    throw;
  }
  // Every frame takes the new records before the previous ones go.
  ShowAnalysis(a, OnViewImage);
  // Unticking a ticked box fires toggled, which runs SortByDateClick and fills the chain grid in
  // its normal order; an unticked box fires nothing.
  if (!a.SortByDate) chkSortByDate_->setChecked(false);
}

void TfrmSearchAnalysis::CopyRecordsFrom(const std::string& Text, bool SkipLienSearchRecords,
                                         bool CopyManuals) {
  // With no text there is nothing to load, and the analysis keeps the empty results Rerun gave it.
  if (Text.empty()) return;
  TAnalysis& a = *Analysis;
  TAnalysis scratch;
  scratch.LoadFromText(Text);
  for (const auto& record : scratch.Indexes) {
    if (SkipLienSearchRecords && record->IsAddedByLienSearch) continue;
    auto copy = std::make_unique<TAnalysisIndex>();
    copy->Assign(*record);
    copy->Buyers = record->Buyers;
    a.Indexes.push_back(std::move(copy));
  }
  if (!CopyManuals) return;
  for (const auto& item : scratch.AddedManually) {
    // The item must refer to the record now in a.Indexes, since the scratch analysis and its
    // records are gone on return. The records are searched for the same iRecordID and the first
    // match is taken; an id of 0 or below is not looked up. This relies on the records having been
    // copied first.
    if (item->iRecIdOfIndex > 0) {
      for (const auto& record : a.Indexes)
        if (record->iRecordID == item->iRecIdOfIndex) {
          item->SetIndex(record.get());
          break;
        }
    }
    auto copy = std::make_unique<TExcept>();
    copy->Assign(*item);
    copy->TypeUUid = item->TypeUUid;
    a.AddedManually.push_back(std::move(copy));
  }
}

void TfrmSearchAnalysis::Reanalyze(int32_t Mode) {
  // Any mode but -1 keeps the records and recomputes only what is derived from them: the
  // requirements, the exceptions and the score.
  if (Mode != -1) {
    fraRERequirements_->Fill(Analysis->GetRequirements());
    fraREExceptions_->Fill(Analysis->GetExceptions());
    FillScore();
    update();
    if (!Analysis->SortByDate) chkSortByDate_->setChecked(false);
    return;
  }
  // The text has to be taken before Rerun, which empties the results before it calls the function
  // below. That function then reloads all records, including those a lien search added, together
  // with the manual items.
  const std::string text = Analysis->SaveToText();
  Rerun([&] {
    Analysis->PriorAnalysis.clear();
    CopyRecordsFrom(text, false, true);
    Analysis->Analyze(false);
  });
}

void TfrmSearchAnalysis::LienSearch() {
  TAnalysis& a = *Analysis;
  const std::string text = a.SaveToText();
  // Declared outside the try block so that it outlives the progress callback holding a reference
  // to it and can still be hidden in the handler.
  TfrmMessage message(this);
  try {
    Rerun([&] {
      // The text from before the search serves twice: as the prior analysis and as the source of
      // the records. Records added by an earlier lien search are skipped so that they are not
      // there twice when the new search adds its own; manual items are not copied.
      a.PriorAnalysis = text;
      CopyRecordsFrom(text, true, false);
      a.OnLienSearchProgress = [&message](const std::string& t, const std::string& caption) {
        message.ShowText(t, caption);
      };
      a.Analyze(true);
      a.OnLienSearchProgress = nullptr;
    });
  } catch (const std::exception& e) {
    message.hide();
    ui::Ui().ShowMessage(e.what());
    return;
  }
  // Reached only after a successful search. If the box was ticked, this goes through
  // SortByDateClick, which clears SortByDate and puts the chain grid back on Chain.
  chkSortByDate_->setChecked(false);
}

void TfrmSearchAnalysis::FilterByLegal() {
  // The flags are noted before FilterLegals runs. Rerun restores the record objects but not values
  // changed in them earlier, so after a failed re-run the handler has to put IsHidden back itself.
  // After a successful one these pointers are stale and are not used.
  std::vector<std::pair<TAnalysisIndex*, bool>> hidden;
  for (const auto& r : Analysis->Indexes) hidden.emplace_back(r.get(), r->IsHidden);
  if (!Analysis->FilterLegals(FromMemo(memLegal_->toPlainText()))) return;
  try {
    Reanalyze(-1);
  } catch (const std::exception& e) {
    for (auto [record, flag] : hidden) record->IsHidden = flag;
    ui::Ui().ShowMessage(e.what());
  }
}

void TfrmSearchAnalysis::SetLegal(const std::string& Legal) {
  const std::string text = TrimTrailingCRLF(Legal);
  if (TSearchManagerClient* client = Client()) client->Order->OrderInfo().Legal() = text;
  // filling_ is off here, so with a client the textChanged handler stores the legal in the order
  // once more, this time as read back from the memo.
  memLegal_->setPlainText(ToMemo(text));
  tabMain_->setCurrentWidget(&Tab("tsLegal"));
}

void TfrmSearchAnalysis::NotesChanged() {
  if (Analysis) Analysis->Notes = fraNotes_->Notes();
}

void TfrmSearchAnalysis::EditBuyers() {
  TfrmBuyers dialog(this);
  // The dialog shows upper case. Its answer is lowered first, so ApplyNameCase works from uniform
  // text however the names were typed.
  dialog.Text = text::AnsiUpperCase(Analysis->Buyers);
  dialog.Execute();
  const std::string buyers = ApplyNameCase(text::AnsiLowerCase(dialog.Text));
  lblBuyers_->setText(ui::ToQString(buyers));
  Analysis->Buyers = buyers;
  // An emptied field is stored and shown, but the requirement and exception texts keep the names
  // they had.
  if (!buyers.empty()) RetextBuyers(buyers);
}

void TfrmSearchAnalysis::EditOthers() {
  TfrmBuyers dialog(this, "Other(s)");
  dialog.Text = text::AnsiUpperCase(Analysis->Others);
  dialog.Execute();
  const std::string others = ApplyNameCase(text::AnsiLowerCase(dialog.Text));
  lblOthers_->setText(ui::ToQString(others));
  Analysis->Others = others;
}

void TfrmSearchAnalysis::SortByDateClick() {
  // The box can be toggled before an analysis has been given to the window.
  if (!Analysis) return;
  Analysis->SortByDate = chkSortByDate_->isChecked();
  TfraAnalysisGrid& chain = Grid("fraChain");
  if (Analysis->SortByDate) {
    // The dated list is built before the grid is pointed at it. Unticking needs no sorting,
    // because Chain is a separate list.
    Analysis->SortChainByDate();
    chain.Items = &Analysis->ChainByDate;
  } else {
    chain.Items = &Analysis->Chain;
  }
  chain.Fill();
}

void TfrmSearchAnalysis::AFWSend(int Tag) {
  TSearchManagerClient* client = Client();
  // Sends are made for an order, so without a client or an order ID nothing happens.
  if (!client || client->Order->OrderInfo().OrderID().empty()) return;
  try {
    // The parts go out one after another. If one throws, those after it are not sent, while those
    // before it have already gone. A tag of 2 sends the exceptions alone.
    if (Tag & 1) client->AFWSendReq(Analysis->GetRequirementsText());
    if (Tag & 2) client->AFWSendExcept(Analysis->GetExceptionsText());
    if (Tag & 4) client->AFWSendLegal(client->Order->OrderInfo().Legal());
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

void TfrmSearchAnalysis::SetPrintHeader(TPrintGrid& Printer, TfraAnalysisGrid* Grid) const {
  TSearchManagerClient* client = Client();
  // Null is passed for the notes, which have no grid; ListView and Title then keep their former
  // values, and PrintLists sets the title itself.
  if (Grid) {
    Printer.ListView = &Grid->lvMain();
    Printer.Title = Grid->Title;
  }
  Printer.Landscape = true;
  if (!client) return;
  Printer.EffectiveDate = client->GetSettings().Values("EffectiveDate");
  Printer.OrderNo = client->Order->OrderInfo().OrderID();
  Printer.UserName = client->Order->UserInfo().UserName();
  Printer.County = client->County;
  std::string criteria;
  TSearchSets& sets = client->Order->SearchSets();
  for (int i = 0; i < sets.Count(); ++i) {
    const TCriteria* c = sets.Items(i)->Criteria();
    if (!c) continue;
    const std::string type = text::AnsiUpperCase(c->SearchType());
    // Only searches by legal description go into the header, compared in upper case so that "Lot"
    // counts as "LOT". For a lot, a name and a section search, the result is the first and third
    // descriptions joined by "; ".
    if (type != "LOT" && type != "SECTION" && type != "LEGAL") continue;
    if (!criteria.empty()) criteria += "; ";
    criteria += c->Describe();
  }
  Printer.SearchCriteria = criteria;
}

void TfrmSearchAnalysis::PrintLists(bool Alternate) {
  // printOptions_ exists only during a showing, so this must be called while the window is open.
  // The loop below ticks the boxes afresh on each call: a list with no rows starts unticked, and
  // ticks from the previous print are overwritten.
  TfrmPrintOptions& options = *printOptions_;
  for (const TPrintEntry& entry : PrintEntries)
    options.Box(entry.Box).setChecked(entry.PreChecked && entry.Grid->RowCount() > 0);
  if (ui::ShowModal(options) != ui::mrOK) return;
  try {
    TPrintGrid printer;
    // Read before the print dialog opens, so the start time sent with the usage event lies before
    // the time spent in that dialog.
    const rtl::TDateTime start = rtl::Now();
    print::TPrintDialogRequest request;
    if (!print::ExecutePrintDialog(print::Printer(), request)) return;
    TSearchManagerClient* client = Client();
    if (Alternate)
      printer.PrinterName = client && TextToBool(Analysis->CriteriaUseAlternatePrinter)
                                ? client->GetSettings().Values("AlternatePrintDriver")
                                : std::string();
    // Holds the criteria of the last list printed. If only the notes are chosen it stays empty,
    // and the notes are then printed with empty criteria even though SetPrintHeader has just
    // filled them in.
    std::string criteria;
    for (const TPrintEntry& entry : PrintEntries) {
      if (!options.Box(entry.Box).isChecked()) continue;
      SetPrintHeader(printer, entry.Grid);
      criteria = printer.SearchCriteria;
      printer.Print();
    }
    if (options.Box("Notes").isChecked()) {
      SetPrintHeader(printer, nullptr);
      printer.Title = "NOTES";
      printer.SearchCriteria = criteria;  // the last printed list's
      printer.PrintText(Analysis->Notes);
    }
    // The event needs a client. It is sent after the last job, so cancelling either dialog or an
    // error while printing means no event.
    if (!client) return;
    SendUsageEvent(*client,
                   {"PRINTSCANLIST", client->Order->OrderInfo().OrderID(), "11", "", start});
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

void TfrmSearchAnalysis::PrintPage(TfraAnalysisGrid& Grid) {
  try {
    // The printer object is new for each call, so its PrinterName is empty here, whatever the
    // alternate button used before.
    TPrintGrid printer;
    print::TPrintDialogRequest request;
    if (!print::ExecutePrintDialog(print::Printer(), request)) return;
    SetPrintHeader(printer, &Grid);
    printer.Print();
  } catch (const std::exception& e) {
    ui::Ui().ShowMessage(e.what());
  }
}

void TfrmSearchAnalysis::reject() {
  // The close box and Escape: only Save and Cancel close without asking.
  if (!closing_ &&
      ui::Ui().MessageBox("Cancel and lose changes?", "Cancel Analysis", ui::mbYesNo) != ui::mrYes)
    return;
  // Reached when a close was already agreed or the user answered Yes; the flag stops a further
  // reject from asking again. mrCancel makes ShowAnalysis return false.
  closing_ = true;
  done(ui::mrCancel);
}

void TfrmSearchAnalysis::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  // Fill shows, hides and relabels buttons, so the row is measured again before it is centred.
  // With a panel 900 wide and buttons 500 wide, the row starts at (900 - 500) / 2 = 200.
  panButtons_->adjustSize();
  panButtons_->move((panBottom_->width() - panButtons_->width()) / 2, 0);
}

}  // namespace corvinel
